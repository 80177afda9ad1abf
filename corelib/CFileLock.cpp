#include "corelib/CFileLock.h"

#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinTime.h"

BOOL CFileLock::Lock(LPCTSTR pszPath, DWORD dwMillis) {
  Unlock();
  m_bHeldElsewhere = FALSE;
  m_Status.ClearText();
  const DWORD dwStart = ::GetTickCount();
  for (;;) {
    m_hFile = ::CreateFileA(pszPath, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (m_hFile != INVALID_HANDLE_VALUE) return TRUE;
    const DWORD dwError = ::GetLastError();
    if (dwError == ERROR_SHARING_VIOLATION && ::GetTickCount() - dwStart < dwMillis) {
      ::Sleep(1);
      continue;
    }
    m_bHeldElsewhere = dwError == ERROR_SHARING_VIOLATION;
    m_Status.SetText(m_bHeldElsewhere ? "Another program or thread held the lock file '" + CString(pszPath) + "'."
                                      : "Could not open or make the lock file '" + CString(pszPath) + "'.");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
}

void CFileLock::Unlock() {
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
}
