// The file-system operations only the setup uses: resource modules, shell links and the
// checks of the paths it installs to and removes.
#include "corelib/CFileSystem.h"
#include "corelib/StringUtils.h"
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

BOOL CFileSystem::IsPlainAbsolutePath(const CString& strPath) {
  const BOOL bDrive = strPath.GetLength() >= 3 && strPath[1] == ':' && strPath[2] == '\\';
  const BOOL bServer = strPath.Left(2) == "\\\\";
  if (!bDrive && !bServer) return FALSE;
  if (strPath.FindOneOf("*?/\"<>|") >= 0 || strPath.Find(':', 2) >= 0) return FALSE;
  const CString parts = strPath + "\\";
  return parts.Find("\\.\\") < 0 && parts.Find("\\..\\") < 0 && parts.Find("\\..") < 0;
}

BOOL CFileSystem::IsPlainRelativePath(const CString& strPath) {
  if (strPath.IsEmpty() || strPath[0] == '\\' || strPath.Find(':') >= 0) return FALSE;
  // Windows drops the dots and blanks that end a name, so ". ." or "... " would climb too.
  CStringArray parts;
  SplitString(strPath, "\\", parts);
  for (INT_PTR i = 0; i < parts.GetSize(); i++) {
    if (!parts[i].IsEmpty() && parts[i].SpanIncluding(". ") == parts[i]) return FALSE;
  }
  return IsPlainAbsolutePath("C:\\" + strPath);
}
