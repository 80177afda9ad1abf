// Folder search with one match of look-ahead.
#include "platform/mfc/CFileFind.h"

#include <cstring>

// Walks the files that match a pattern while staying one match ahead of the caller. FindFile opens
// the search and loads the first match into m_next; FindNextFile moves it to m_found and fetches
// the one after. The getters read m_found, so they give empty results or FALSE until FindNextFile
// has been called once.
IMPLEMENT_DYNAMIC(CFileFind, CObject)

CFileFind::CFileFind() : m_hContext(NULL), m_bFound(FALSE), m_bNext(FALSE) {
  std::memset(&m_found, 0, sizeof m_found);
  std::memset(&m_next, 0, sizeof m_next);
}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  if (m_hContext) ::FindClose(m_hContext);
  m_hContext = NULL;
  m_bFound = m_bNext = FALSE;
  m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
  Close();
  if (!pstrName) pstrName = "*.*";
  char full[MAX_PATH];
  LPSTR part = NULL;
  DWORD n = GetFullPathNameA(pstrName, MAX_PATH, full, &part);
  // A result of MAX_PATH or more is the buffer size needed, not a length, so full holds no usable
  // path then.
  if (n == 0 || n >= MAX_PATH) {
    if (n >= MAX_PATH) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  HANDLE h = ::FindFirstFileA(pstrName, &m_next);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  m_hContext = h;
  m_bNext = TRUE;
  // part points at the name inside full, so the root is what precedes it: "C:\data\*.dat" gives
  // "C:\data\". A path ending in "\" has no name part and is kept whole.
  m_strRoot = part ? CString(full, int(part - full)) : CString(full);
  return TRUE;
}

// With three matches the calls return TRUE, TRUE, FALSE, and each makes a match current. A loop
// must therefore handle the match before it tests the result.
BOOL CFileFind::FindNextFile() {
  if (!m_hContext || !m_bNext) return FALSE;
  m_found = m_next;
  m_bFound = TRUE;
  m_bNext = ::FindNextFileA(m_hContext, &m_next);
  return m_bNext;
}

CString CFileFind::GetFileName() const { return m_bFound ? CString(m_found.cFileName) : CString(); }

CString CFileFind::GetFilePath() const { return m_bFound ? m_strRoot + m_found.cFileName : CString(); }

CString CFileFind::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // A leading dot does not start an extension: ".cfg" stays whole, while "a.tar.gz" gives "a.tar".
  return dot <= 0 ? name : name.Left(dot);
}

ULONGLONG CFileFind::GetLength() const {
  // The high half is widened before the shift; a high part of 1 and a low part of 0 give
  // 4294967296.
  return m_bFound ? (ULONGLONG(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow : 0;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
  if (!m_bFound || !pTimeStamp) return FALSE;
  *pTimeStamp = m_found.ftLastWriteTime;
  return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const {
  if (!m_bFound) return FALSE;
  refTime = CTime(m_found.ftLastWriteTime);
  return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const {
  if (!m_bFound || !pTimeStamp) return FALSE;
  *pTimeStamp = m_found.ftCreationTime;
  return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const {
  if (!m_bFound || !pTimeStamp) return FALSE;
  *pTimeStamp = m_found.ftLastAccessTime;
  return TRUE;
}

BOOL CFileFind::IsDots() const {
  return m_bFound && IsDirectory() && (std::strcmp(m_found.cFileName, ".") == 0 || std::strcmp(m_found.cFileName, "..") == 0);
}

// One shared bit is enough; the mask need not match in full.
BOOL CFileFind::MatchesMask(DWORD dwMask) const { return m_bFound && (m_found.dwFileAttributes & dwMask) != 0; }
