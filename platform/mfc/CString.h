// The class library's 8-bit string. Lengths and positions count bytes: the stand-in's ANSI code
// page is single-byte, so a byte is a character. Case mapping and "no case" comparisons touch
// ASCII letters only, as in the C library's "C" locale.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/win/WinTypes.h"

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(LPCTSTR psz);  // NULL gives an empty string
  CString(std::nullptr_t) {}
  CString(LPCTSTR pch, int nLength);
  CString(const unsigned char* psz);
  explicit CString(char ch, int nRepeat = 1);
  ~CString() = default;

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCTSTR psz);
  CString& operator=(char ch);

  // ---- Size and access -------------------------------------------------------------------
  int GetLength() const { return int(m_str.size()); }
  BOOL IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  // Index 0 to GetLength(); the byte at GetLength() is the terminating 0, and so is any
  // index outside the string (nothing is read beyond the buffer).
  char GetAt(int nIndex) const;
  char operator[](int nIndex) const { return GetAt(nIndex); }
  // Ignored for an index outside 0 .. GetLength()-1.
  void SetAt(int nIndex, char ch);
  operator LPCTSTR() const { return m_str.c_str(); }
  LPCTSTR GetString() const { return m_str.c_str(); }

  // A writable buffer of at least nMinBufLength bytes plus a terminator; the content so far is
  // kept. ReleaseBuffer(-1) takes the length up to the first 0, else nNewLength bytes.
  LPTSTR GetBuffer(int nMinBufLength);
  LPTSTR GetBuffer() { return GetBuffer(0); }
  LPTSTR GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);
  void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
  void FreeExtra() { m_str.shrink_to_fit(); }
  void Preallocate(int nLength);
  LPTSTR LockBuffer() { return GetBuffer(0); }
  void UnlockBuffer() {}

  // ---- Concatenation ---------------------------------------------------------------------
  CString& operator+=(const CString& s);
  CString& operator+=(LPCTSTR psz);
  CString& operator+=(char ch);
  void Append(LPCTSTR psz) { *this += psz; }
  void Append(LPCTSTR pch, int nLength);
  void Append(const CString& s) { *this += s; }
  void AppendChar(char ch) { *this += ch; }

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCTSTR b);
  friend CString operator+(LPCTSTR a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  // ---- Comparison ------------------------------------------------------------------------
  // Byte comparison (unsigned), -1, 0 or 1; NoCase folds ASCII letters to lower case first.
  int Compare(LPCTSTR psz) const;
  int CompareNoCase(LPCTSTR psz) const;
  int Collate(LPCTSTR psz) const { return Compare(psz); }
  int CollateNoCase(LPCTSTR psz) const { return CompareNoCase(psz); }

  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
  friend bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, LPCTSTR b) { return !(a == b); }
  friend bool operator!=(LPCTSTR a, const CString& b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
  friend bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
  friend bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
  friend bool operator>(const CString& a, LPCTSTR b) { return a.Compare(b) > 0; }
  friend bool operator>(LPCTSTR a, const CString& b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
  friend bool operator<=(const CString& a, LPCTSTR b) { return a.Compare(b) <= 0; }
  friend bool operator<=(LPCTSTR a, const CString& b) { return b.Compare(a) >= 0; }
  friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
  friend bool operator>=(const CString& a, LPCTSTR b) { return a.Compare(b) >= 0; }
  friend bool operator>=(LPCTSTR a, const CString& b) { return b.Compare(a) <= 0; }

  // ---- Extraction (all clamp their arguments to the string) --------------------------------
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCTSTR pszCharSet) const;
  CString SpanExcluding(LPCTSTR pszCharSet) const;
  // The next token at or after iStart, skipping leading delimiters; iStart moves past the
  // token's delimiter, or becomes -1 (with an empty result) when no token is left.
  CString Tokenize(LPCTSTR pszTokens, int& iStart) const;

  // ---- Search: the byte index, or -1 --------------------------------------------------------
  // A start below 0 counts as 0; an empty substring is found at the start.
  int Find(char ch, int nStart = 0) const;
  int Find(LPCTSTR pszSub, int nStart = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCTSTR pszCharSet) const;

  // ---- Changes --------------------------------------------------------------------------
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  // Each returns the number of replacements / removals; an empty old text replaces nothing.
  int Replace(char chOld, char chNew);
  int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
  int Remove(char ch);
  // Insert and Delete clamp the index to the string and return the new length.
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, LPCTSTR psz);
  int Delete(int nIndex, int nCount = 1);
  CString& Trim();
  CString& Trim(char chTarget);
  CString& Trim(LPCTSTR pszTargets);
  CString& TrimLeft();
  CString& TrimLeft(char chTarget);
  CString& TrimLeft(LPCTSTR pszTargets);
  CString& TrimRight();
  CString& TrimRight(char chTarget);
  CString& TrimRight(LPCTSTR pszTargets);

  // ---- Formatting ------------------------------------------------------------------------
  // printf pictures as the Windows C library reads them: "l" on an integer means 32 bits
  // (LONG, DWORD), "I64" means 64 and "I32" 32. A CString argument may stand for "%s".
  template <typename... Args>
  void Format(LPCTSTR pszFormat, const Args&... args) {
    FormatRaw(pszFormat, PassArg(args)...);
  }
  template <typename... Args>
  void AppendFormat(LPCTSTR pszFormat, const Args&... args) {
    CString more;
    more.FormatRaw(pszFormat, PassArg(args)...);
    *this += more;
  }
  void FormatV(LPCTSTR pszFormat, va_list args);
  void AppendFormatV(LPCTSTR pszFormat, va_list args);

 private:
  // What a Format argument becomes in the variable argument list: a CString its characters,
  // everything else itself.
  static LPCTSTR PassArg(const CString& s) { return s.GetString(); }
  template <typename T>
  static const T& PassArg(const T& v) { return v; }
  void FormatRaw(LPCTSTR pszFormat, ...);

  std::string m_str;
};
