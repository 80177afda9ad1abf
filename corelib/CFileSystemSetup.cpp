// The file-system operations only the setup uses: resource modules and shell links.
#include "corelib/CFileSystem.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinShell.h"

BOOL CFileSystem::LoadModule(LPCTSTR pszPath, HMODULE& hModule) {
  hModule = ::LoadLibraryA(pszPath);
  if (hModule != NULL) return TRUE;
  m_Status.SetText("Could not load the file '" + CString(pszPath) + "'.");
  m_Status.AddWin32Error(::GetLastError());
  return FALSE;
}

BOOL CFileSystem::CreateShortcut(LPCTSTR pszTarget, LPCTSTR pszLinkPath, LPCTSTR pszDescription) {
  if (platform::WriteShellLink(pszLinkPath, pszTarget, pszDescription)) return TRUE;
  m_Status.SetText("Could not create the shortcut '" + CString(pszLinkPath) + "'.");
  m_Status.AddWin32Error(::GetLastError());
  return FALSE;
}
