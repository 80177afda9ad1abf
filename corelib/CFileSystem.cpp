// File, folder, drive and text-file operations with their failure texts and the questions
// that let the user retry.
#include "corelib/CFileSystem.h"

#include <cstring>

#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"
#include "platform/win/WinNetwork.h"
#include "platform/win/WinWindows.h"

namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The codes a search or deletion gives when the file, its folder, server or share is not
// there.
BOOL IsNotThereCode(DWORD dwError) {
  return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND || dwError == ERROR_BAD_NETPATH ||
         dwError == ERROR_NETNAME_DELETED || dwError == ERROR_BAD_NET_NAME;
}

CString WithoutTrailingBackslash(LPCTSTR pszPath) {
  CString strPath = pszPath;
  RemoveTrailingBackslash(strPath);
  return strPath;
}

CString WithTrailingBackslash(LPCTSTR pszPath) {
  CString strPath = pszPath;
  AddTrailingBackslash(strPath);
  return strPath;
}

}  // namespace

CFileSystem::CFileSystem() {
  m_ExtensionMap.InitHashTable(17);
  m_TypeIndexMap.InitHashTable(17);
}

CFileSystem::~CFileSystem() { m_FileTypes.RemoveAll(); }

BOOL CFileSystem::FileExists(LPCTSTR pszPath, BOOL& bFound) {
  WIN32_FIND_DATAA data;
  HANDLE hFind = FindFirstFileA(pszPath, &data);
  if (hFind != INVALID_HANDLE_VALUE) {
    FindClose(hFind);
    bFound = TRUE;
    return TRUE;
  }
  DWORD dwError = GetLastError();
  if (IsNotThereCode(dwError)) {
    bFound = FALSE;
    return TRUE;
  }
  m_Status.SetText(CString("Could not search for the file: ") + pszPath);
  m_Status.AddWin32Error(dwError);
  return FALSE;
}

BOOL CFileSystem::FolderExists(LPCTSTR pszFolder, BOOL& bFound) {
  CString strFolder = WithoutTrailingBackslash(pszFolder);
  if (GetFileAttributesA(strFolder) != INVALID_FILE_ATTRIBUTES) {
    bFound = TRUE;
    return TRUE;
  }
  DWORD dwError = GetLastError();
  if (IsNotThereCode(dwError)) {
    bFound = FALSE;
    return TRUE;
  }
  m_Status.SetText("Could not search for the file folder: " + strFolder);
  m_Status.AddWin32Error(dwError);
  return FALSE;
}

BOOL CFileSystem::QueryFileSize(LPCTSTR pszPath, DWORD& dwSize) {
  WIN32_FIND_DATAA data;
  HANDLE hFind = FindFirstFileA(pszPath, &data);
  if (hFind == INVALID_HANDLE_VALUE) {
    DWORD dwError = GetLastError();
    m_Status.SetText(CString("Could not access the file '") + pszPath + "'.");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  FindClose(hFind);
  dwSize = data.nFileSizeLow;
  return TRUE;
}

BOOL CFileSystem::QueryFileTime(LPCTSTR pszPath, CTime& time) {
  CFileFind finder;
  if (!finder.FindFile(pszPath)) {
    DWORD dwError = GetLastError();
    m_Status.SetText(CString("Could not locate the file '") + pszPath + "'.");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  finder.FindNextFile();
  if (!finder.GetLastWriteTime(time)) {
    DWORD dwError = GetLastError();
    m_Status.SetText(CString("Could not access information about the file '") + pszPath + "'.");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  return TRUE;
}

// Keeps a folder that a system call put into a buffer of MAX_PATH characters, or reports the
// call's failure (a result of 0, or one larger than the buffer).
BOOL CFileSystem::KeepFolder(DWORD dwLength, const char* pszFolder, LPCTSTR pszFailure, CString& strFolder) {
  if (dwLength == 0 || dwLength > MAX_PATH) {
    DWORD dwError = dwLength == 0 ? GetLastError() : (DWORD)ERROR_INSUFFICIENT_BUFFER;
    m_Status.SetText(pszFailure);
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  strFolder = WithTrailingBackslash(pszFolder);
  return TRUE;
}

BOOL CFileSystem::GetTempFolder() {
  char szPath[MAX_PATH + 1] = {0};
  DWORD dwLength = GetTempPathA(MAX_PATH, szPath);
  return KeepFolder(dwLength, szPath, "Could not retrieve the location of the temporary directory.", m_strTempFolder);
}

BOOL CFileSystem::GetDesktopFolder() {
  return ReadFolderValue(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                         "Desktop", "Could not locate the path to the desktop.", m_strDesktopFolder);
}

BOOL CFileSystem::GetSystemFolder() {
  char szPath[MAX_PATH + 1] = {0};
  UINT nLength = GetSystemDirectoryA(szPath, MAX_PATH);
  return KeepFolder(nLength, szPath, "Could not retrieve the location of the system directory.", m_strSystemFolder);
}

// A folder path from a registry value; the failure text is followed by the registry's own.
BOOL CFileSystem::ReadFolderValue(HKEY hRoot, LPCTSTR pszKey, LPCTSTR pszValueName, LPCTSTR pszFailure,
                                  CString& strFolder) {
  CRegistryKey key;
  CString strValue;
  if (!key.Open(hRoot, pszKey, KEY_READ, FALSE) ||
      !key.GetStringValue(pszValueName, strValue, "", TRUE)) {
    m_Status.SetText(pszFailure);
    m_Status.AddLine(key.GetStatusText(), TRUE);
    return FALSE;
  }
  strFolder = WithTrailingBackslash(strValue);
  return TRUE;
}

BOOL CFileSystem::FetchStandardFolders() {
  if (!ReadFolderValue(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "CommonFilesDir",
                       "Could not locate the path of the common files folder.", m_strCommonFilesFolder)) {
    return FALSE;
  }

  char szPath[MAX_PATH + 1] = {0};
  DWORD dwLength = GetCurrentDirectoryA(MAX_PATH, szPath);
  if (!KeepFolder(dwLength, szPath, "Could not retrieve the current directory.", m_strCurrentFolder)) return FALSE;

  if (!ReadFolderValue(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir",
                       "Could not locate the path of default program files folder.", m_strProgramFilesFolder)) {
    return FALSE;
  }
  if (!GetSystemFolder()) return FALSE;
  if (!GetTempFolder()) return FALSE;

  char szWindows[MAX_PATH + 1] = {0};
  UINT nLength = GetWindowsDirectoryA(szWindows, MAX_PATH);
  return KeepFolder(nLength, szWindows, "Could not retrieve the location of the windows directory.",
                    m_strWindowsFolder);
}

void CFileSystem::ConvertToUncPath(CString& strPath) {
  RemoveTrailingBackslash(strPath);
  if (strPath.GetLength() < 2 || strPath[1] != ':') return;
  CString strDrive = strPath.Left(2);
  strDrive.MakeUpper();
  strPath = strDrive + strPath.Mid(2);
  if (strDrive[0] == 'A' || strDrive[0] == 'B') return;

  char szRemote[256] = {0};
  DWORD dwSize = sizeof(szRemote);
  if (WNetGetConnectionA(strDrive, szRemote, &dwSize) != NO_ERROR) return;
  CString strUnc = WithTrailingBackslash(szRemote);
  strPath = strUnc + strPath.Mid(3);
}

CString CFileSystem::GetPathRoot(const CString& strPath, int& nLength) {
  if (strPath.Left(2) == "\\\\") {
    int nServerEnd = strPath.Find('\\', 2);
    int nShareEnd = nServerEnd < 0 ? -1 : strPath.Find('\\', nServerEnd + 1);
    if (nShareEnd < 0) return CString();
    nLength = nShareEnd;
    return strPath.Left(nShareEnd);
  }
  nLength = 3;
  return strPath.Left(3);
}

BOOL CFileSystem::ListDrives(CStringArray& drives) {
  m_Status.ClearText();
  drives.RemoveAll();
  CString strBuffer;
  DWORD dwSize = 100;
  DWORD dwLength = 0;
  for (;;) {
    char* pBuffer = strBuffer.GetBufferSetLength((int)dwSize);
    memset(pBuffer, 0, dwSize);
    dwLength = GetLogicalDriveStringsA(dwSize, pBuffer);
    if (dwLength <= dwSize) break;
    // More drives than the buffer holds: ask again with the size given.
    dwSize = dwLength;
  }
  if (dwLength == 0) {
    m_Status.AddWin32Error(GetLastError());
    return FALSE;
  }
  const char* pBuffer = strBuffer.GetString();
  for (DWORD i = 0; i + 1 < dwLength; i += 4) drives.Add(CString(pBuffer + i));
  return TRUE;
}

BOOL CFileSystem::GetDriveDescription(LPCTSTR pszRoot, CString& strText, UINT& nDriveType) {
  strText.Empty();
  nDriveType = GetDriveTypeA(pszRoot);
  if (nDriveType == DRIVE_REMOVABLE) return TRUE;
  CString strRoot = pszRoot;
  if (nDriveType == DRIVE_REMOTE) {
    CString strUnc = strRoot;
    ConvertToUncPath(strUnc);
    if (strUnc != strRoot) {
      strUnc = strUnc.Mid(2);
      strUnc = strUnc.Left(strUnc.GetLength() - 1);
      int nSlash = strUnc.Find('\\');
      if (nSlash > 0) {
        CString strServer = strUnc.Left(nSlash);
        CapitalizeFirstLetter(strServer);
        strText = strUnc.Mid(nSlash + 1) + " on '" + strServer + "'";
      }
    }
    return TRUE;
  }
  char szLabel[MAX_PATH + 1] = {0};
  if (GetVolumeInformationA(pszRoot, szLabel, MAX_PATH, NULL, NULL, NULL, NULL, 0)) strText = szLabel;
  return TRUE;
}

CString CFileSystem::GetFileNamePart(const CString& strPath) { return strPath.Mid(strPath.ReverseFind('\\') + 1); }

void CFileSystem::MakeSafeFileName(CString& strText, LPCTSTR pszReplacement) {
  static const char kForbidden[] = "/\\:*?><|\"";
  CString strSafe;
  for (int i = 0; i < strText.GetLength(); ++i) {
    char ch = strText[i];
    if (strchr(kForbidden, ch) != NULL) {
      strSafe += pszReplacement;
    } else {
      strSafe += ch;
    }
  }
  strSafe.Trim(' ');
  strText = strSafe;
}

// Creates the parent first when the path has one below its root ("C:\a\b", or
// "\\server\share\a\b"), then the folder itself.
BOOL CFileSystem::MakeDirectoryOnce(const CString& strFolder) {
  int nSlashes = 0;
  for (int i = 0; i < strFolder.GetLength(); ++i) {
    if (strFolder[i] == '\\') ++nSlashes;
  }
  BOOL bUnc = strFolder.Left(2) == "\\\\";
  if ((bUnc && nSlashes > 4) || (!bUnc && nSlashes > 1)) {
    if (!MakeDirectoryOnce(strFolder.Left(strFolder.ReverseFind('\\')))) return FALSE;
  }
  if (CreateDirectoryA(strFolder, NULL)) return TRUE;
  DWORD dwError = GetLastError();
  if (dwError == ERROR_ALREADY_EXISTS) return TRUE;
  m_Status.SetText("Could not create the directory: " + strFolder);
  m_Status.AddWin32Error(dwError);
  return FALSE;
}

BOOL CFileSystem::MakeDirectory(LPCTSTR pszFolder, BOOL bAsk) {
  CString strFolder = WithoutTrailingBackslash(pszFolder);
  for (;;) {
    if (MakeDirectoryOnce(strFolder)) return TRUE;
    if (!bAsk || m_Status.AskRetryCancel() != IDRETRY) return FALSE;
  }
}

BOOL CFileSystem::RemoveDirectory(LPCTSTR pszFolder, BOOL bAsk) {
  CString strFolder = WithoutTrailingBackslash(pszFolder);
  for (;;) {
    if (::RemoveDirectoryA(strFolder)) return TRUE;
    DWORD dwError = GetLastError();
    m_Status.SetText("Could not remove the directory '" + strFolder + "'.");
    m_Status.AddWin32Error(dwError);
    if (!bAsk) return FALSE;
    int nAnswer = m_Status.AskAbortRetryIgnore();
    if (nAnswer == IDIGNORE) return TRUE;
    if (nAnswer != IDRETRY) return FALSE;
  }
}

BOOL CFileSystem::FindFolderEntries(LPCTSTR pszFolder, CStringArray& names, BOOL bAllEntries, LPCTSTR pszPattern) {
  m_Status.ClearText();
  names.RemoveAll();
  CString strFolder = WithTrailingBackslash(pszFolder);
  WIN32_FIND_DATAA data;
  HANDLE hFind = FindFirstFileA(strFolder + pszPattern, &data);
  if (hFind == INVALID_HANDLE_VALUE) {
    DWORD dwError = GetLastError();
    m_Status.SetText("Could not access '" + strFolder + "'.");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  BOOL bResult = TRUE;
  do {
    CString strName = data.cFileName;
    if (strName == "." || strName == "..") continue;
    if (bAllEntries || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) names.Add(strName);
  } while (FindNextFileA(hFind, &data));
  DWORD dwError = GetLastError();
  if (dwError != ERROR_NO_MORE_FILES) {
    m_Status.AddWin32Error(dwError);
    bResult = FALSE;
  }
  FindClose(hFind);
  return bResult;
}

BOOL CFileSystem::FindFolderEntries(LPCTSTR pszFolder, LPCTSTR pszPattern, CStringArray& names,
                                    BOOL bSubfoldersOnly) {
  return FindFolderEntries(pszFolder, names, !bSubfoldersOnly, pszPattern);
}

BOOL CFileSystem::ListFolderEntries(LPCTSTR pszFolder, CStringArray& names) {
  return FindFolderEntries(pszFolder, names, TRUE, "*.*");
}

BOOL CFileSystem::FileFailure(const CString& strText, LONG lOsError) {
  m_Status.SetText(strText);
  m_Status.AddWin32Error((DWORD)lOsError);
  return FALSE;
}

BOOL CFileSystem::ReadLinesOnce(const CString& strPath, CStringArray& lines, int nMaxLines) {
  lines.RemoveAll();
  CStdioFile file;
  CFileException error;
  if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeText, &error)) {
    return FileFailure("Could not locate or read the file '" + strPath + "'", error.m_lOsError);
  }
  try {
    CString strLine;
    while ((nMaxLines < 1 || lines.GetSize() < nMaxLines) && file.ReadString(strLine)) lines.Add(strLine);
    file.Close();
  } catch (CFileException* pError) {
    LONG lOsError = pError->m_lOsError;
    pError->Delete();
    file.Abort();
    return FileFailure("Could not locate or read the file '" + strPath + "'", lOsError);
  }
  return TRUE;
}

BOOL CFileSystem::ReadLines(LPCTSTR pszPath, CStringArray& lines, BOOL bAsk, int nMaxLines) {
  CString strPath = pszPath;
  for (;;) {
    if (ReadLinesOnce(strPath, lines, nMaxLines)) return TRUE;
    if (!bAsk || m_Status.AskRetryCancel() != IDRETRY) return FALSE;
  }
}

BOOL CFileSystem::ReadTextFile(LPCTSTR pszPath, CString& strText) {
  CStringArray lines;
  strText.Empty();
  if (!ReadLines(pszPath, lines, FALSE, 0)) return FALSE;
  strText = JoinStrings(lines, "\n");
  return TRUE;
}

BOOL CFileSystem::WriteLinesOnce(const CString& strPath, const CStringArray& lines, BOOL bOverwrite) {
  UINT nFlags = CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeText;
  if (!bOverwrite) nFlags |= CFile::modeNoTruncate;
  CStdioFile file;
  CFileException error;
  if (!file.Open(strPath, nFlags, &error)) {
    return FileFailure("Could not write to the file '" + strPath + "'", error.m_lOsError);
  }
  try {
    if (!bOverwrite) file.SeekToEnd();
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) file.WriteString(lines[i] + "\n");
    file.Close();
  } catch (CFileException* pError) {
    LONG lOsError = pError->m_lOsError;
    pError->Delete();
    file.Abort();
    return FileFailure("Could not write to the file '" + strPath + "'", lOsError);
  }
  return TRUE;
}

BOOL CFileSystem::WriteLines(LPCTSTR pszPath, const CStringArray& lines, BOOL bOverwrite, BOOL bAsk) {
  CString strPath = pszPath;
  strPath.Trim(' ');
  if (strPath.IsEmpty()) {
    m_Status.SetText("Could not write to a file, empty filename. ");
    m_Status.AddSupportLine();
    return FALSE;
  }
  for (;;) {
    if (WriteLinesOnce(strPath, lines, bOverwrite)) return TRUE;
    if (!bAsk || m_Status.AskRetryCancel() != IDRETRY) return FALSE;
  }
}

BOOL CFileSystem::WriteLine(LPCTSTR pszPath, LPCTSTR pszLine, BOOL bOverwrite, BOOL bAsk) {
  CStringArray lines;
  lines.Add(pszLine);
  return WriteLines(pszPath, lines, bOverwrite, bAsk);
}

BOOL CFileSystem::RemoveFile(LPCTSTR pszPath, BOOL bAsk, BOOL bRetry) {
  for (;;) {
    while (DeleteFileA(pszPath)) {
    }
    DWORD dwError = GetLastError();
    // The file is gone, or was never there (its folder, server or share included).
    if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND || dwError == ERROR_BAD_NET_NAME) {
      return TRUE;
    }
    m_Status.SetText(CString("Could not delete the file: ") + pszPath);
    m_Status.AddWin32Error(dwError);
    if (!bAsk && !bRetry) return FALSE;
    int nAnswer = m_Status.WarnAbortRetryIgnore(0);
    if (nAnswer == IDIGNORE) return TRUE;
    if (nAnswer != IDRETRY) return FALSE;
  }
}

CString CFileSystem::GetPendingCopyName(const CString& strPath) {
  if (strPath.IsEmpty()) return strPath;
  return strPath.Left(strPath.GetLength() - 1) + "_";
}

BOOL CFileSystem::CopyOneFile(LPCTSTR pszSource, LPCTSTR pszDestination, BOOL bAsk, BOOL bAbortRetryIgnore,
                              BOOL bPendingCopy) {
  CString strDestination = pszDestination;
  for (;;) {
    if (CopyFileA(pszSource, strDestination, FALSE)) return TRUE;
    DWORD dwError = GetLastError();
    if (dwError == ERROR_SHARING_VIOLATION && bPendingCopy) {
      // The destination is in use: leave the copy beside it for its owner to swap in.
      CString strPending = GetPendingCopyName(pszDestination);
      if (strDestination != strPending) {
        strDestination = strPending;
        if (CopyFileA(pszSource, strDestination, FALSE)) return TRUE;
        dwError = GetLastError();
      }
    }
    m_Status.SetText(CString("Could not copy the file: ") + pszSource + " to: " + strDestination);
    m_Status.AddWin32Error(dwError);
    if (!bAsk) return FALSE;
    int nAnswer = bAbortRetryIgnore ? m_Status.AskAbortRetryIgnore() : m_Status.AskRetryCancel();
    if (nAnswer == IDIGNORE) return TRUE;
    if (nAnswer != IDRETRY) return FALSE;
  }
}

BOOL CFileSystem::MoveOneFile(LPCTSTR pszSource, LPCTSTR pszDestination) {
  for (;;) {
    if (MoveFileA(pszSource, pszDestination)) return TRUE;
    DWORD dwError = GetLastError();
    m_Status.SetText(CString("Could not move the file '") + pszSource + "' to '" + pszDestination + "'.");
    m_Status.AddWin32Error(dwError);
    if (m_Status.AskRetryCancel() != IDRETRY) return FALSE;
  }
}

BOOL CFileSystem::RenameFile(LPCTSTR pszOldPath, LPCTSTR pszNewPath) {
  if (MoveFileA(pszOldPath, pszNewPath)) return TRUE;
  DWORD dwError = GetLastError();
  m_Status.SetText(CString("Could not rename the file '") + pszOldPath + "' to '" + pszNewPath + "'.");
  m_Status.AddWin32Error(dwError);
  return FALSE;
}

BOOL CFileSystem::ChangeFileAttributes(LPCTSTR pszPath, DWORD dwAttributes, BOOL bAsk) {
  for (;;) {
    if (SetFileAttributesA(pszPath, dwAttributes)) return TRUE;
    DWORD dwError = GetLastError();
    m_Status.SetText(CString("Could not set attributes on the file '") + pszPath + "'.");
    m_Status.AddWin32Error(dwError);
    if (!bAsk || m_Status.AskRetryCancel() != IDRETRY) return FALSE;
  }
}
