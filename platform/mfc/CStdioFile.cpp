// Text-mode line reading and writing over CFile.
#include "platform/mfc/CStdioFile.h"

#include <cstring>

// Reads through a block buffer, m_ahead, from which NextChar hands out single characters and folds
// CR LF into LF in text mode. Both ReadString forms and Read build on it. The underlying file
// position therefore runs ahead of the reader, so Write and Seek first call DropReadAhead, and
// GetPosition subtracts the unread bytes.
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) CFileException::ThrowOsError(e.m_lOsError, e.m_strFileName);
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  m_ahead.clear();
  m_aheadPos = 0;
  m_bText = !(nOpenFlags & typeBinary);
  // The mode bits are handled in this class and removed before the base class opens the file.
  return CFile::Open(lpszFileName, nOpenFlags & ~UINT(typeText | typeBinary), pError);
}

void CStdioFile::Close() {
  m_ahead.clear();
  m_aheadPos = 0;
  CFile::Close();
}

void CStdioFile::Abort() {
  m_ahead.clear();
  m_aheadPos = 0;
  CFile::Abort();
}

bool CStdioFile::Fill() {
  if (m_aheadPos < m_ahead.size()) return true;
  char buf[4096];
  UINT n = CFile::Read(buf, sizeof buf);
  m_ahead.assign(buf, n);
  m_aheadPos = 0;
  return n > 0;
}

int CStdioFile::NextChar() {
  if (!Fill()) return -1;
  char c = m_ahead[m_aheadPos++];
  if (m_bText && c == '\r') {
    // The CR may be the last byte of a block, so Fill may load the next one to look for the LF. If
    // another character follows, it stays unread and the CR is returned as it is.
    if (Fill() && m_ahead[m_aheadPos] == '\n') {
      ++m_aheadPos;
      return '\n';
    }
  }
  return static_cast<unsigned char>(c);
}

void CStdioFile::DropReadAhead() {
  // After 100 bytes of a 4096-byte block were used, this moves back 3996 bytes.
  if (m_aheadPos < m_ahead.size()) CFile::Seek(-LONGLONG(m_ahead.size() - m_aheadPos), current);
  m_ahead.clear();
  m_aheadPos = 0;
}

BOOL CStdioFile::ReadString(CString& rString) {
  std::string line;
  int c = NextChar();
  // Only an end before the first character gives FALSE; an empty line gives TRUE, and so does a
  // last line without a line end.
  if (c < 0) {
    rString.Empty();
    return FALSE;
  }
  while (c >= 0 && c != '\n') {
    line += char(c);
    c = NextChar();
  }
  // A bare LF ends a line too. In binary mode the CR of a CR LF is dropped here; in text mode
  // CR LF is already one LF, so a CR still before it is the line's own ("a\r\r\n" is "a\r").
  if (!m_bText && !line.empty() && line.back() == '\r' && c == '\n') line.pop_back();
  rString = CString(line.data(), int(line.size()));
  return TRUE;
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
  if (!lpsz || nMax == 0) return NULL;
  UINT n = 0;
  // One place stays free for the terminator; with nMax 1 nothing is read and the result is NULL.
  while (n + 1 < nMax) {
    int c = NextChar();
    if (c < 0) break;
    lpsz[n++] = char(c);
    if (c == '\n') break;
  }
  lpsz[n] = 0;
  return n == 0 ? NULL : lpsz;
}

void CStdioFile::WriteString(LPCTSTR lpsz) { Write(lpsz, UINT(std::strlen(lpsz))); }

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
  char* out = static_cast<char*>(lpBuf);
  UINT n = 0;
  while (n < nCount) {
    int c = NextChar();
    if (c < 0) break;
    out[n++] = char(c);
  }
  return n;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
  DropReadAhead();
  if (!m_bText) {
    CFile::Write(lpBuf, nCount);
    return;
  }
  const char* in = static_cast<const char*>(lpBuf);
  std::string out;
  out.reserve(nCount + nCount / 8);
  for (UINT i = 0; i < nCount; ++i) {
    // Each LF gains a CR, so "a\n" is stored as three bytes; text already holding CR LF gets a
    // second CR.
    if (in[i] == '\n') out += '\r';
    out += in[i];
  }
  CFile::Write(out.data(), UINT(out.size()));
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
  DropReadAhead();
  return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const { return CFile::GetPosition() - (m_ahead.size() - m_aheadPos); }
