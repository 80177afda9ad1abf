#include "corelib/CFileLock.h"

#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinTime.h"

BOOL CFileLock::Lock(LPCTSTR pszPath, DWORD dwMillis) {
  Unlock();
  const DWORD dwStart = ::GetTickCount();
  for (;;) {
    m_hFile = ::CreateFileA(pszPath, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (m_hFile != INVALID_HANDLE_VALUE) return TRUE;
    if (::GetLastError() != ERROR_SHARING_VIOLATION || ::GetTickCount() - dwStart >= dwMillis) return FALSE;
    ::Sleep(1);
  }
}

void CFileLock::Unlock() {
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
}
