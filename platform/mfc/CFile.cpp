// Binary files over CreateFileA and its family.
#include "platform/mfc/CFile.h"

// Wraps one Win32 file handle, with hFileNull marking the closed state. Open translates the flag
// groups into CreateFileA arguments, and the other operations work on the handle it stores. Most
// failures become thrown CFileException pointers built from the last Win32 error and the stored
// name; Abort and the destructor stay silent.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) CFileException::ThrowOsError(e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
  // During destruction the virtual call runs CFile's own Abort, not a derived override.
  if (m_hFile != hFileNull) Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // Reopening silently closes the previous file, even if the new open then fails.
  if (m_hFile != hFileNull) Abort();
  m_strFileName = lpszFileName;
  DWORD access = 0;
  // The low two bits hold the access mode: modeCreate | modeWrite is 0x1001, which masks to 1 and
  // gives GENERIC_WRITE.
  switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
  }
  DWORD share = 0;
  switch (nOpenFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;  // compatibility mode is exclusive, as in the class library
  }
  DWORD disposition = OPEN_EXISTING;
  // modeNoTruncate matters only together with modeCreate; alone, the file must already exist.
  if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = CreateFileA(lpszFileName, access, share, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    // Read at once, before the string assignment below can disturb the thread's last error.
    DWORD err = GetLastError();
    if (pError) {
      pError->m_lOsError = LONG(err);
      pError->m_cause = CFileException::OsErrorToException(LONG(err));
      pError->m_strFileName = lpszFileName;
    }
    return FALSE;
  }
  m_hFile = h;
  return TRUE;
}

void CFile::ThrowLastError() const { CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName); }

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  HANDLE h = m_hFile;
  // Cleared before closing, so that if the close throws, the destructor does not close the handle
  // again.
  m_hFile = hFileNull;
  if (!CloseHandle(h)) ThrowLastError();
}

void CFile::Abort() {
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  DWORD done = 0;
  if (nCount == 0) return 0;
  if (!ReadFile(m_hFile, lpBuf, nCount, &done, NULL)) ThrowLastError();
  return UINT(done);
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  DWORD done = 0;
  if (nCount == 0) return;
  if (!WriteFile(m_hFile, lpBuf, nCount, &done, NULL)) ThrowLastError();
  // A write that succeeds but comes up short is reported as a full disk.
  if (done < nCount) CFileException::ThrowOsError(ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  // The offset is split into signed high and unsigned low halves: -1 becomes high -1 and low
  // 0xFFFFFFFF.
  LONG high = LONG(lOff >> 32);
  DWORD low = SetFilePointer(m_hFile, LONG(lOff & 0xFFFFFFFF), &high, nFrom);
  // 0xFFFFFFFF can also be the low half of a real position, so the last error decides whether the
  // call failed.
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) ThrowLastError();
  return (ULONGLONG(DWORD(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const {
  LONG high = 0;
  DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) ThrowLastError();
  return (ULONGLONG(DWORD(high)) << 32) | low;
}

ULONGLONG CFile::GetLength() const {
  DWORD high = 0;
  DWORD low = GetFileSize(m_hFile, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) ThrowLastError();
  return (ULONGLONG(high) << 32) | low;
}

void CFile::SetLength(ULONGLONG dwNewLen) {
  ULONGLONG pos = GetPosition();
  Seek(LONGLONG(dwNewLen), begin);
  if (!SetEndOfFile(m_hFile)) ThrowLastError();
  // The old position is restored only if it lies inside the new length: cutting to 40 bytes from
  // position 100 leaves the position at 40.
  if (pos < dwNewLen) Seek(LONGLONG(pos), begin);
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (!FlushFileBuffers(m_hFile)) ThrowLastError();
}

CString CFile::GetFileName() const {
  int slash = m_strFileName.ReverseFind('\\');
  int fwd = m_strFileName.ReverseFind('/');
  if (fwd > slash) slash = fwd;
  // The later of the two separators wins; with neither, slash is -1 and the whole name is
  // returned.
  return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // Only the last extension goes: "a.tar.gz" gives "a.tar".
  return dot < 0 ? name : name.Left(dot);
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
  if (!MoveFileA(lpszOldName, lpszNewName)) CFileException::ThrowOsError(LONG(GetLastError()), lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName) {
  if (!DeleteFileA(lpszFileName)) CFileException::ThrowOsError(LONG(GetLastError()), lpszFileName);
}
