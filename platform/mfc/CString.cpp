// The 8-bit string: byte-wise search, clamped extraction, and printf formatting with the
// Windows C library's reading of the size prefixes.
#include "platform/mfc/CString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Wraps a std::string behind int positions and NULL-tolerant pointers: arguments are clamped or
// rejected before they reach the std::string, and its npos comes back as -1. Extraction funnels
// through the two-argument Mid, and formatting ends in AppendFormatV, which rewrites the picture,
// then measures and prints the text in two passes. GetBuffer hands out the string's own storage,
// so ReleaseBuffer has to follow before the length counts again. The ASCII helpers leave bytes
// above 127 unchanged, whatever the locale.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A fixed list instead of isspace, which follows the locale and must not be given a negative char.
bool IsTrimSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Rewrites a Windows printf picture for glibc. On Windows "l" before an integer conversion is
// 32 bits, while glibc reads 64; the system passes only 32-bit LONG/DWORD there, so "l" goes.
// "I64" becomes "ll", "I32" and "I" (pointer-sized) drop or widen accordingly.
std::string TranslatePicture(const char* fmt) {
  std::string out;
  for (const char* p = fmt; *p != 0;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    out += *p++;
    // "%%" is copied as a pair, or its second percent sign would be read as the start of a
    // conversion.
    if (*p == '%') {
      out += *p++;
      continue;
    }
    // flags, width, precision
    while (*p != 0 && std::strchr("-+ #0123456789.*", *p) != nullptr) out += *p++;
    std::string size;
    // The longer prefixes are tested before the bare "I", which would match them too: "%I64d"
    // becomes "%lld", "%I32u" becomes "%u" and "%Iu" becomes "%zu".
    if (std::strncmp(p, "I64", 3) == 0) {
      size = "ll";
      p += 3;
    } else if (std::strncmp(p, "I32", 3) == 0) {
      p += 3;
    } else if (*p == 'I') {
      size = "z";
      ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
      size = "ll";
      p += 2;
    } else if (*p == 'l') {
      ++p;
      // "%ld" turns into "%d", but "%lf" keeps its "l". The end of the picture needs its own test
      // because strchr also finds the terminating 0.
      if (*p == 0 || std::strchr("diouxX", *p) == nullptr) size = "l";  // %lf, %ls ...
    } else if (*p == 'h' || *p == 'z' || *p == 'j' || *p == 't' || *p == 'L') {
      size = *p++;
      if (size == "h" && *p == 'h') size += *p++;
    }
    out += size;
    if (*p != 0) out += *p++;
  }
  return out;
}

}  // namespace

CString::CString(LPCTSTR psz) {
  if (psz != NULL) m_str = psz;
}

// Copies by count, so pch needs no terminator and 0 bytes inside the range are kept; Mid relies on
// this.
CString::CString(LPCTSTR pch, int nLength) {
  if (pch != NULL && nLength > 0) m_str.assign(pch, size_t(nLength));
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCTSTR>(psz)) {}

CString::CString(char ch, int nRepeat) {
  if (nRepeat > 0) m_str.assign(size_t(nRepeat), ch);
}

CString& CString::operator=(LPCTSTR psz) {
  if (psz == NULL)
    m_str.clear();
  else
    m_str = psz;  // std::string copes with psz pointing into itself
  return *this;
}

CString& CString::operator=(char ch) {
  m_str.assign(1, ch);
  return *this;
}

char CString::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetLength()) return 0;
  return m_str[size_t(nIndex)];
}

void CString::SetAt(int nIndex, char ch) {
  if (nIndex < 0 || nIndex >= GetLength()) return;
  m_str[size_t(nIndex)] = ch;
}

// The string is lengthened with zeros, so GetLength() reports the padded size until ReleaseBuffer:
// "abc" after GetBuffer(10) counts 10 bytes. A later change that reallocates invalidates the
// pointer.
LPTSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength > GetLength()) m_str.resize(size_t(nMinBufLength), '\0');
  return m_str.data();
}

LPTSTR CString::GetBufferSetLength(int nNewLength) {
  m_str.resize(size_t(std::max(nNewLength, 0)), '\0');
  return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength) {
  // The search for a 0 is bounded by the current size and an explicit length is cut to it, so
  // releasing can shorten the string but not lengthen it.
  size_t len = nNewLength < 0 ? ::strnlen(m_str.c_str(), m_str.size())
                              : std::min(size_t(nNewLength), m_str.size());
  m_str.resize(len);
}

void CString::Preallocate(int nLength) {
  if (nLength > 0) m_str.reserve(size_t(nLength));
}

CString& CString::operator+=(const CString& s) {
  m_str += s.m_str;
  return *this;
}

CString& CString::operator+=(LPCTSTR psz) {
  if (psz != NULL) m_str += psz;
  return *this;
}

CString& CString::operator+=(char ch) {
  m_str += ch;
  return *this;
}

void CString::Append(LPCTSTR pch, int nLength) {
  if (pch != NULL && nLength > 0) m_str.append(pch, size_t(nLength));
}

namespace {
template <typename A, typename B>
CString Concat(const A& a, const B& b) {
  // The parentheses matter: the constructor from a single char is explicit, so "CString r = a"
  // would not compile for the char overload.
  CString r(a);
  r += b;
  return r;
}
}  // namespace

CString operator+(const CString& a, const CString& b) { return Concat(a, b); }
CString operator+(const CString& a, LPCTSTR b) { return Concat(a, b); }
CString operator+(LPCTSTR a, const CString& b) { return Concat(a, b); }
CString operator+(const CString& a, char b) { return Concat(a, b); }
CString operator+(char a, const CString& b) { return Concat(a, b); }

int CString::Compare(LPCTSTR psz) const {
  return Sign(std::strcmp(m_str.c_str(), psz != NULL ? psz : ""));
}

int CString::CompareNoCase(LPCTSTR psz) const {
  // Bytes are compared unsigned so that those above 127 sort after ASCII. Folding to lower case
  // also sets the order against punctuation: "_" (95) comes before "Z", which is compared as 122.
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(psz != NULL ? psz : "");
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(AsciiLower(char(*a)));
    unsigned char cb = static_cast<unsigned char>(AsciiLower(char(*b)));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
  int len = GetLength();
  // nFirst is clamped first, which keeps the upper bound len - nFirst from going negative. With
  // "abcdef", Mid(4, 10) cuts the count to 2 and returns "ef".
  nFirst = std::clamp(nFirst, 0, len);
  nCount = std::clamp(nCount, 0, len - nFirst);
  return CString(m_str.data() + nFirst, nCount);
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
  nCount = std::clamp(nCount, 0, GetLength());
  return Mid(GetLength() - nCount, nCount);
}

// strspn counts the leading bytes found in the set and stops at a 0 byte. A NULL set gives an
// empty result here, and in SpanExcluding the text up to the first 0.
CString CString::SpanIncluding(LPCTSTR pszCharSet) const {
  return Left(int(std::strspn(m_str.c_str(), pszCharSet != NULL ? pszCharSet : "")));
}

CString CString::SpanExcluding(LPCTSTR pszCharSet) const {
  return Left(int(std::strcspn(m_str.c_str(), pszCharSet != NULL ? pszCharSet : "")));
}

CString CString::Tokenize(LPCTSTR pszTokens, int& iStart) const {
  int len = GetLength();
  if (iStart >= 0 && iStart < len) {
    if (pszTokens == NULL || *pszTokens == 0) {
      // No delimiters: the rest is the last token.
      CString rest = Mid(iStart);
      iStart = len + 1;
      return rest;
    }
    size_t from = m_str.find_first_not_of(pszTokens, size_t(iStart));
    if (from != std::string::npos) {
      size_t to = m_str.find_first_of(pszTokens, from);
      if (to == std::string::npos) to = m_str.size();
      // Steps past the delimiter that ended the token. With "a,,b" and ",", the calls return "a"
      // with iStart 2, then "b" with iStart 5; the third finds 5 beyond the length 4 and sets -1.
      iStart = int(to) + 1;
      return Mid(int(from), int(to - from));
    }
  }
  iStart = -1;
  return CString();
}

int CString::Find(char ch, int nStart) const {
  nStart = std::max(nStart, 0);
  if (nStart >= GetLength()) return -1;
  size_t at = m_str.find(ch, size_t(nStart));
  return at == std::string::npos ? -1 : int(at);
}

int CString::Find(LPCTSTR pszSub, int nStart) const {
  if (pszSub == NULL) return -1;
  nStart = std::max(nStart, 0);
  // Unlike the char search, a start equal to the length is allowed, because an empty substring is
  // found there.
  if (nStart > GetLength()) return -1;
  size_t at = m_str.find(pszSub, size_t(nStart));
  return at == std::string::npos ? -1 : int(at);
}

int CString::ReverseFind(char ch) const {
  size_t at = m_str.rfind(ch);
  return at == std::string::npos ? -1 : int(at);
}

int CString::FindOneOf(LPCTSTR pszCharSet) const {
  if (pszCharSet == NULL || *pszCharSet == 0) return -1;
  size_t at = m_str.find_first_of(pszCharSet);
  return at == std::string::npos ? -1 : int(at);
}

CString& CString::MakeUpper() {
  for (char& c : m_str) c = AsciiUpper(c);
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : m_str) c = AsciiLower(c);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

int CString::Replace(char chOld, char chNew) {
  int count = 0;
  for (char& c : m_str) {
    if (c == chOld) {
      c = chNew;
      ++count;
    }
  }
  return count;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew) {
  if (pszOld == NULL || *pszOld == 0) return 0;
  const std::string oldText(pszOld);
  const std::string newText(pszNew != NULL ? pszNew : "");
  std::string out;
  int count = 0;
  size_t pos = 0;
  // The search resumes after the matched text in the original, so inserted text is never scanned
  // again: replacing "aa" by "b" in "aaa" gives "ba" and a count of 1.
  for (size_t at; (at = m_str.find(oldText, pos)) != std::string::npos; pos = at + oldText.size()) {
    out.append(m_str, pos, at - pos);
    out += newText;
    ++count;
  }
  if (count == 0) return 0;
  out.append(m_str, pos, std::string::npos);
  m_str.swap(out);
  return count;
}

int CString::Remove(char ch) {
  size_t before = m_str.size();
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return int(before - m_str.size());
}

int CString::Insert(int nIndex, char ch) {
  nIndex = std::clamp(nIndex, 0, GetLength());
  m_str.insert(size_t(nIndex), 1, ch);
  return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz) {
  nIndex = std::clamp(nIndex, 0, GetLength());
  if (psz != NULL) m_str.insert(size_t(nIndex), std::string(psz));
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  // A negative index moves to 0 without reducing nCount: Delete(-2, 3) removes the first three
  // bytes.
  nIndex = std::max(nIndex, 0);
  if (nIndex < GetLength() && nCount > 0)
    m_str.erase(size_t(nIndex), size_t(std::min(nCount, GetLength() - nIndex)));
  return GetLength();
}

CString& CString::TrimLeft() {
  size_t n = 0;
  while (n < m_str.size() && IsTrimSpace(m_str[n])) ++n;
  m_str.erase(0, n);
  return *this;
}

CString& CString::TrimLeft(char chTarget) {
  size_t n = 0;
  while (n < m_str.size() && m_str[n] == chTarget) ++n;
  m_str.erase(0, n);
  return *this;
}

CString& CString::TrimLeft(LPCTSTR pszTargets) {
  if (pszTargets == NULL || *pszTargets == 0) return *this;
  size_t n = m_str.find_first_not_of(pszTargets);
  m_str.erase(0, n == std::string::npos ? m_str.size() : n);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = m_str.size();
  while (n > 0 && IsTrimSpace(m_str[n - 1])) --n;
  m_str.resize(n);
  return *this;
}

CString& CString::TrimRight(char chTarget) {
  size_t n = m_str.size();
  while (n > 0 && m_str[n - 1] == chTarget) --n;
  m_str.resize(n);
  return *this;
}

CString& CString::TrimRight(LPCTSTR pszTargets) {
  if (pszTargets == NULL || *pszTargets == 0) return *this;
  size_t n = m_str.find_last_not_of(pszTargets);
  m_str.resize(n == std::string::npos ? 0 : n + 1);
  return *this;
}

// Trimming the right end first leaves fewer bytes for TrimLeft to shift down.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(LPCTSTR pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

void CString::FormatV(LPCTSTR pszFormat, va_list args) {
  // Built aside: an argument may point into this string.
  CString result;
  result.AppendFormatV(pszFormat, args);
  m_str.swap(result.m_str);
}

void CString::AppendFormatV(LPCTSTR pszFormat, va_list args) {
  if (pszFormat == NULL) return;
  const std::string picture = TranslatePicture(pszFormat);
  va_list probe;
  // vsnprintf uses up its va_list, so the measuring pass runs on a copy and args stays fresh for
  // the printing pass.
  va_copy(probe, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int needed = std::vsnprintf(nullptr, 0, picture.c_str(), probe);
  va_end(probe);
  // A negative answer is a formatting error and 0 an empty result; either way the string stays as
  // it was.
  if (needed <= 0) return;
  std::string text(size_t(needed) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), picture.c_str(), args);
#pragma GCC diagnostic pop
  text.resize(size_t(needed));
  m_str += text;  // appended last: an argument may point into this string
}

// Format and AppendFormat arrive here with CString arguments already turned into character
// pointers by PassArg, so "%s" finds a plain pointer in the variable list.
void CString::FormatRaw(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}
