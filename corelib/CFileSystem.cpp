// File, folder, drive and text-file operations with their failure texts and the questions
// that let the user retry.
#include "corelib/CFileSystem.h"

#include <cstring>
#include <vector>

#include "corelib/CDateTimeFormat.h"
#include "corelib/CFileChooserDlg.h"
#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinNetwork.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinTime.h"
#include "platform/win/WinVersion.h"
#include "platform/win/WinWindows.h"

namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// How long an append waits for another writer of the file to let go of it.
const DWORD kAppendWaitMillis = 2000;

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

BOOL CFileSystem::WriteLinesOnce(const CString& strPath, const CStringArray& lines, BOOL bOverwrite,
                                 const DWORD* pdwLogLimit) {
  UINT nFlags = CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeText;
  if (!bOverwrite) nFlags |= CFile::modeNoTruncate;
  CStdioFile file;
  CFileException error;
  // Writers appending to one log (the extension's sender thread, the add-in, the tray program)
  // each hold it only while they add their lines: an append meeting another one waits its turn
  // instead of losing its lines. A file held for longer fails as before.
  const DWORD dwStart = ::GetTickCount();
  for (int nTry = 1; !file.Open(strPath, nFlags, &error); ++nTry) {
    if (bOverwrite || error.m_lOsError != ERROR_SHARING_VIOLATION || ::GetTickCount() - dwStart >= kAppendWaitMillis)
      return FileFailure("Could not write to the file '" + strPath + "'", error.m_lOsError);
    // Mostly a turn of the other writer; on a busy machine a while longer.
    ::Sleep(nTry < 1000 ? 0 : 1);
  }
  try {
    if (pdwLogLimit) StartLogAfreshWhenDue(file, *pdwLogLimit);
    if (!bOverwrite) file.SeekToEnd();
    // By length, not as a C string: a line read with a NUL byte in it is written back whole.
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
      const CString line = lines[i] + "\n";
      file.Write(LPCTSTR(line), UINT(line.GetLength()));
    }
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
                              BOOL bPendingCopy, BOOL* pbPending) {
  CString strDestination = pszDestination;
  if (pbPending != NULL) *pbPending = FALSE;
  for (;;) {
    if (CopyFileA(pszSource, strDestination, FALSE)) {
      if (pbPending != NULL) *pbPending = strDestination != pszDestination;
      return TRUE;
    }
    DWORD dwError = GetLastError();
    if (dwError == ERROR_SHARING_VIOLATION && bPendingCopy) {
      // The destination is in use: leave the copy beside it for its owner to swap in.
      CString strPending = GetPendingCopyName(pszDestination);
      if (strDestination != strPending) {
        strDestination = strPending;
        if (CopyFileA(pszSource, strDestination, FALSE)) {
          if (pbPending != NULL) *pbPending = TRUE;
          return TRUE;
        }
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

// ---- Programs and the shell ------------------------------------------------------------------

namespace {

enum InstallOutcome { kInstalled, kCurrent, kPending, kIgnored };

BOOL IsAbsolutePath(const CString& strPath) {
  return (strPath.GetLength() >= 2 && strPath[1] == ':') || strPath.Left(2) == "\\\\";
}

BOOL PathExists(const CString& strPath) {
  return !strPath.IsEmpty() && GetFileAttributesA(strPath) != INVALID_FILE_ATTRIBUTES;
}

// Arguments that as a whole name an existing file or folder are quoted, so that blanks in
// the path do not split it into several arguments.
CString QuoteExistingPath(const CString& strArguments) {
  if (strArguments.Find(' ') < 0 || strArguments.Left(1) == "\"" || !PathExists(strArguments)) return strArguments;
  return CFileSystem::QuotePath(strArguments);
}

// The short (8.3) form of a path, or the path itself when it has none.
CString ShortPathOf(const CString& strPath) {
  char szShort[MAX_PATH + 1] = {0};
  DWORD dwLength = GetShortPathNameA(strPath, szShort, MAX_PATH);
  if (dwLength == 0 || dwLength > MAX_PATH) return strPath;
  return CString(szShort);
}

}  // namespace

CString CFileSystem::QuotePath(const CString& strPath) {
  if (strPath.GetLength() >= 2 && strPath.Left(1) == "\"" && strPath.Right(1) == "\"") return strPath;
  return "\"" + strPath + "\"";
}

// A program named without a folder is taken from the Windows folder, else the system folder,
// so that a file of that name in the current folder is never run in its place.
CString CFileSystem::FindBareProgram(const CString& strProgram) {
  char szFolder[MAX_PATH + 1] = {0};
  if (GetWindowsDirectoryA(szFolder, MAX_PATH) > 0) {
    CString strPath = WithTrailingBackslash(szFolder) + strProgram;
    if (PathExists(strPath)) return strPath;
  }
  if (GetSystemDirectoryA(szFolder, MAX_PATH) > 0) {
    CString strPath = WithTrailingBackslash(szFolder) + strProgram;
    if (PathExists(strPath)) return strPath;
  }
  return strProgram;
}

BOOL CFileSystem::RunProgram(LPCTSTR pszFolder, LPCTSTR pszProgram, LPCTSTR pszArguments, DWORD dwCreationFlags,
                             BOOL bShow, DWORD* pdwProcessId) {
  CString strFolder = pszFolder != NULL ? pszFolder : "";
  if (!strFolder.IsEmpty()) AddTrailingBackslash(strFolder);
  CString strProgram = pszProgram != NULL ? pszProgram : "";
  CString strArguments = pszArguments != NULL ? pszArguments : "";
  const CString strNamed = strFolder + strProgram;

  CString strProgramPath = strNamed;
  if (strProgramPath.IsEmpty()) {
    // The arguments are the whole command line; a bare program name at its start is still
    // taken from the Windows folder.
    int nBlank = strArguments.Find(' ');
    CString strFirst = nBlank < 0 ? strArguments : strArguments.Left(nBlank);
    if (!strFirst.IsEmpty() && strFirst.Find('\\') < 0 && strFirst.Find('"') < 0 &&
        FindBareProgram(strFirst) != strFirst) {
      strProgramPath = FindBareProgram(strFirst);
      strArguments = nBlank < 0 ? CString() : strArguments.Mid(nBlank + 1);
    }
  } else if (strFolder.IsEmpty() && strProgram.Find('\\') < 0) {
    strProgramPath = FindBareProgram(strProgram);
  }

  CString strCommandLine;
  if (strProgramPath.IsEmpty()) {
    strCommandLine = strArguments;
  } else {
    strCommandLine = QuotePath(strProgramPath);
    strArguments = QuoteExistingPath(strArguments);
    if (!strArguments.IsEmpty()) strCommandLine += " " + strArguments;
  }

  STARTUPINFOA startup;
  memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  if (bShow) {
    dwCreationFlags |= CREATE_NEW_CONSOLE;
    startup.wShowWindow = SW_SHOWNORMAL;
  } else {
    startup.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION info;
  memset(&info, 0, sizeof(info));
  CString strApplication = IsAbsolutePath(strProgramPath) ? strProgramPath : CString();
  char* pszCommandLine = strCommandLine.GetBuffer(strCommandLine.GetLength() + 1);
  BOOL bStarted = CreateProcessA(strApplication.IsEmpty() ? NULL : (LPCSTR)strApplication, pszCommandLine, NULL,
                                 NULL, FALSE, dwCreationFlags, NULL,
                                 strFolder.IsEmpty() ? NULL : (LPCSTR)strFolder, &startup, &info);
  DWORD dwError = GetLastError();
  strCommandLine.ReleaseBuffer();
  if (!bStarted) {
    m_Status.SetText("Could not run the file '" + strNamed + "'");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  // The program is not watched: its handles are not needed.
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  if (pdwProcessId != NULL) *pdwProcessId = info.dwProcessId;
  return TRUE;
}

BOOL CFileSystem::OpenWithShell(LPCTSTR pszCommandKey, LPCTSTR pszArgument, DWORD* pdwProcessId) {
  CRegistryKey key;
  CString strCommand;
  if (!key.Open(HKEY_CLASSES_ROOT, pszCommandKey, KEY_READ, FALSE) || !key.GetStringValue("", strCommand, "", TRUE)) {
    key.m_Status.ShowError();
    m_Status.SetText(key.GetStatusText());
    return FALSE;
  }
  if (strCommand.IsEmpty()) return TRUE;

  // The argument takes the place of the command's "%1" (or "%L"), quoted unless the command
  // quotes it already; a command without one gets it appended.
  const CString strArgument = pszArgument;
  const char* const kPlaceholders[] = {"%1", "%L", "%l"};
  BOOL bPlaced = FALSE;
  for (const char* pszPlaceholder : kPlaceholders) {
    int nAt = strCommand.Find(pszPlaceholder);
    if (nAt < 0) continue;
    BOOL bQuoted = nAt > 0 && strCommand[nAt - 1] == '"' && strCommand.Mid(nAt + 2, 1) == "\"";
    strCommand = strCommand.Left(nAt) + (bQuoted ? strArgument : QuotePath(strArgument)) + strCommand.Mid(nAt + 2);
    bPlaced = TRUE;
    break;
  }
  if (!bPlaced) strCommand += " " + QuotePath(strArgument);
  return RunProgram("", "", strCommand, NORMAL_PRIORITY_CLASS, TRUE, pdwProcessId);
}

BOOL CFileSystem::OpenUrl(LPCTSTR pszUrl) { return OpenWithShell("http\\shell\\open\\command", pszUrl, NULL); }

BOOL CFileSystem::OpenHtmlFile(LPCTSTR pszPath, DWORD* pdwProcessId) {
  return OpenWithShell("htmlfile\\shell\\open\\command", pszPath, pdwProcessId);
}

// ---- File dialogs ----------------------------------------------------------------------------

BOOL CFileSystem::ShowFileDialog(BOOL bOpen, CString& strPath, LPCTSTR pszDefaultExt, LPCTSTR pszFilter,
                                 CWnd* pParent, BOOL& bCancelled, CString* pstrFileName, CString* pstrFolder) {
  const DWORD dwFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_CREATEPROMPT | OFN_LONGNAMES;
  CFileDialog dialog(bOpen, pszDefaultExt, strPath, dwFlags, pszFilter, pParent);
  bCancelled = dialog.DoModal() != IDOK;
  if (bCancelled) {
    DWORD dwError = CommDlgExtendedError();
    if (dwError == 0) return TRUE;
    CString strCode;
    strCode.Format(" (%x)", dwError);
    m_Status.SetText("Could not display the file dialog." + strCode);
    return FALSE;
  }
  strPath = dialog.GetPathName();
  if (pstrFileName != NULL) *pstrFileName = dialog.GetFileName();
  if (pstrFolder != NULL) *pstrFolder = dialog.GetFolderPath();
  return TRUE;
}

BOOL CFileSystem::ShowOpenFileDialog(CString& strPath, LPCTSTR pszDefaultExt, LPCTSTR pszFilter, CWnd* pParent,
                                     BOOL& bCancelled, CString* pstrFileName, CString* pstrFolder) {
  return ShowFileDialog(TRUE, strPath, pszDefaultExt, pszFilter, pParent, bCancelled, pstrFileName, pstrFolder);
}

BOOL CFileSystem::ShowSaveFileDialog(CString& strPath, LPCTSTR pszDefaultExt, LPCTSTR pszFilter, CWnd* pParent,
                                     BOOL& bCancelled, CString* pstrFileName, CString* pstrFolder) {
  return ShowFileDialog(FALSE, strPath, pszDefaultExt, pszFilter, pParent, bCancelled, pstrFileName, pstrFolder);
}

// ---- File types and choosing a file ----------------------------------------------------------

BOOL CFileSystem::LoadFileTypes(BOOL bForce) {
  if (m_FileTypes.GetSize() > 0 && !bForce) return TRUE;
  m_ExtensionMap.RemoveAll();
  m_TypeIndexMap.RemoveAll();
  m_FileTypes.RemoveAll();

  CRegistryKey classes;
  CStringArray names;
  if (!classes.Open(HKEY_CLASSES_ROOT, "", KEY_READ, FALSE) || !classes.EnumSubKeys(names, ".")) {
    m_Status.SetText(classes.GetStatusText());
    return FALSE;
  }
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    CRegistryKey extensionKey;
    CRegistryKey classKey;
    CString strClass;
    CString strDescription;
    if (!extensionKey.Open(HKEY_CLASSES_ROOT, names[i], KEY_READ, FALSE) ||
        !extensionKey.GetStringValue("", strClass, "", TRUE) || strClass.IsEmpty() ||
        !classKey.Open(HKEY_CLASSES_ROOT, strClass, KEY_READ, FALSE) ||
        !classKey.GetStringValue("", strDescription, "", TRUE) || strDescription.IsEmpty()) {
      continue;
    }
    CString strExtension = names[i].Mid(1);
    strExtension.MakeUpper();
    m_ExtensionMap.SetAt(strExtension, strDescription);
    void* pIndex = NULL;
    if (!m_TypeIndexMap.Lookup(strDescription, pIndex)) {
      pIndex = reinterpret_cast<void*>(m_FileTypes.GetSize());
      m_FileTypes.Add(CStringArray());
      m_TypeIndexMap.SetAt(strDescription, pIndex);
    }
    m_FileTypes[reinterpret_cast<INT_PTR>(pIndex)].Add(strExtension);
  }
  return TRUE;
}

BOOL CFileSystem::ChooseFileInFolder(CString& strChosen, LPCTSTR pszFolder, const CStringArray& extensions,
                                     BOOL& bCancelled, UINT nTemplateId, UINT nListId, CWnd* pParent) {
  CStringArray entries;
  if (!ListFolderEntries(pszFolder, entries)) return FALSE;
  CStringArray offered;
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
    CString strType = entries[i];
    strType.MakeUpper();
    int nDot = strType.ReverseFind('.');
    if (nDot >= 0) strType = strType.Mid(nDot + 1);
    for (INT_PTR j = 0; j < extensions.GetSize(); ++j) {
      if (strType.CompareNoCase(extensions[j]) == 0) {
        offered.Add(entries[i]);
        break;
      }
    }
  }
  if (offered.GetSize() == 0) {
    m_Status.SetText(CString("There currently are no files in the folder '") + pszFolder +
                     "' that you can select for this operation.\n\nYou must create a new file of type: " +
                     JoinStrings(extensions, "; ") + " first.");
    return FALSE;
  }
  CFileChooserDlg dialog(nTemplateId, nListId, offered, strChosen, pParent);
  INT_PTR nResult = dialog.DoModal();
  if (nResult == -1) {
    // The dialog never opened: no choice was offered, so this is no cancel.
    DWORD dwError = GetLastError();
    m_Status.SetText("Could not display the list of files.");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  bCancelled = nResult != IDOK;
  return TRUE;
}

// ---- Installation ----------------------------------------------------------------------------

void CFileSystem::LogFileLine(LPCTSTR pszLogPath, const CString& strMark, const CString& strPath) {
  if (pszLogPath == NULL || *pszLogPath == '\0') return;
  CFileSystem reader;
  CTime time;
  if (!reader.QueryFileTime(strPath, time)) return;
  // The log is a record for later removal; a line that cannot be written does not stop the
  // install.
  reader.WriteLine(pszLogPath, strMark + "(" + FormatDateTime(time) + ") " + strPath, FALSE, FALSE);
}

BOOL CFileSystem::InstallByVersion(const CString& strSourcePath, const CString& strTargetPath,
                                   const CString& strShortSource, const CString& strShortTarget, BOOL bAsk,
                                   BOOL bPendingCopy, BOOL& bCurrent, BOOL& bPending) {
  const CString strSourceFolder = strShortSource.Left(strShortSource.ReverseFind('\\') + 1);
  const CString strTargetFolder = strShortTarget.Left(strShortTarget.ReverseFind('\\') + 1);
  for (;;) {
    char szTemp[MAX_PATH + 1] = {0};
    UINT cchTemp = MAX_PATH;
    DWORD dwResult = VerInstallFileA(0, GetFileNamePart(strShortSource), GetFileNamePart(strShortTarget),
                                     strSourceFolder, strTargetFolder, NULL, szTemp, &cchTemp);
    // A copy left beside the target is of no use once the outcome is known.
    if ((dwResult & VIF_TEMPFILE) && szTemp[0] != '\0') DeleteFileA(strTargetFolder + szTemp);
    if (dwResult == 0) return TRUE;
    if (dwResult & VIF_SRCOLD) {
      bCurrent = TRUE;
      return TRUE;
    }
    if ((dwResult & VIF_FILEINUSE) && bPendingCopy) {
      bPending = TRUE;
      return CopyOneFile(strSourcePath, GetPendingCopyName(strTargetPath), bAsk, TRUE, FALSE);
    }
    m_Status.SetText("Could not copy the file: " + strSourcePath + "\nto: " + strTargetPath);
    m_Status.AddVerInstallError(dwResult);
    if (!bAsk) return FALSE;
    int nAnswer = m_Status.AskAbortRetryIgnore();
    if (nAnswer == IDIGNORE) {
      // The user goes on without this file: nothing to register or log.
      bCurrent = TRUE;
      return TRUE;
    }
    if (nAnswer != IDRETRY) return FALSE;
  }
}

BOOL CFileSystem::IsInstalledCopyCurrent(const CTime& sourceTime, const CTime& targetTime) {
  return targetTime < CTime::GetCurrentTime() && sourceTime <= targetTime;
}

BOOL CFileSystem::InstallFile(LPCTSTR pszFileName, LPCTSTR pszTargetName, LPCTSTR pszSourceFolder,
                              LPCTSTR pszTargetFolder, BOOL bRegister, BOOL bVersionInstall, BOOL bAsk,
                              BOOL bPendingCopy, LPCTSTR pszLogPath) {
  m_Status.ClearText();
  CString strSourceFolder = pszSourceFolder;
  CString strTargetFolder = pszTargetFolder;
  if (!strSourceFolder.IsEmpty()) AddTrailingBackslash(strSourceFolder);
  if (!strTargetFolder.IsEmpty()) AddTrailingBackslash(strTargetFolder);
  const CString strSourcePath = strSourceFolder + pszFileName;
  const CString strTargetPath = strTargetFolder + pszTargetName;
  const CString strShortSource = WithTrailingBackslash(ShortPathOf(strSourceFolder)) +
                                 GetFileNamePart(ShortPathOf(strSourcePath));
  const CString strShortTargetFolder = WithTrailingBackslash(ShortPathOf(strTargetFolder));
  const CString strShortTarget = strShortTargetFolder + GetFileNamePart(ShortPathOf(strTargetPath));

  SetFileAttributesA(strTargetPath, FILE_ATTRIBUTE_NORMAL);

  BOOL bCurrent = FALSE;
  BOOL bPending = FALSE;
  CFileSystem logger;
  BOOL bLog = pszLogPath != NULL && *pszLogPath != '\0';
  CTime sourceTime;
  CTime targetTime;
  if (logger.QueryFileTime(strSourcePath, sourceTime)) {
    if (bLog) logger.WriteLine(pszLogPath, "Source (" + FormatDateTime(sourceTime) + ") " + strSourcePath, FALSE);
    if (logger.QueryFileTime(strTargetPath, targetTime)) {
      if (bLog) logger.WriteLine(pszLogPath, "- Dest (" + FormatDateTime(targetTime) + ") " + strTargetPath, FALSE);
      bCurrent = IsInstalledCopyCurrent(sourceTime, targetTime);
    }
  }

  if (!bCurrent) {
    if (bVersionInstall) {
      if (!InstallByVersion(strSourcePath, strTargetPath, strShortSource, strShortTarget, bAsk, bPendingCopy,
                            bCurrent, bPending)) {
        return FALSE;
      }
    } else if (!CopyOneFile(strSourcePath, strTargetPath, bAsk, TRUE, bPendingCopy, &bPending)) {
      return FALSE;
    }
  }
  if (bCurrent) {
    LogFileLine(pszLogPath, "o ", strTargetPath);
    return TRUE;
  }
  if (bPending) {
    // The target stays as it is until its owner swaps the pending copy in.
    LogFileLine(pszLogPath, "* ", GetPendingCopyName(strTargetPath));
    return TRUE;
  }

  SetFileAttributesA(strTargetPath, FILE_ATTRIBUTE_NORMAL);
  if (bRegister) {
    HMODULE hLibrary = LoadLibraryA(strShortTarget);
    if (hLibrary != NULL) {
      typedef HRESULT(WINAPI * RegisterServerProc)();
      RegisterServerProc pRegister = reinterpret_cast<RegisterServerProc>(GetProcAddress(hLibrary, "DllRegisterServer"));
      if (pRegister != NULL) pRegister();
    }
    CRegistryKey shared;
    shared.AddSharedDllReference(strShortTarget);
  }
  LogFileLine(pszLogPath, "* ", strTargetPath);
  m_Status.ClearText();
  return TRUE;
}

BOOL CFileSystem::GetFileVersion(LPCTSTR pszPath, CString& strVersion, WORD* pMajor, WORD* pMinor, WORD* pBuild,
                                 WORD* pRevision) {
  m_Status.SetText(CString("Could not retrieve information about '") + pszPath + "'.");
  DWORD dwHandle = 0;
  DWORD dwSize = ::GetFileVersionInfoSizeA(pszPath, &dwHandle);
  if (dwSize == 0) {
    m_Status.AddWin32Error(::GetLastError());
    return FALSE;
  }
  std::vector<BYTE> buffer(dwSize);
  VS_FIXEDFILEINFO* pInfo = NULL;
  UINT nLength = 0;
  if (!::GetFileVersionInfoA(pszPath, dwHandle, dwSize, buffer.data()) ||
      !::VerQueryValueA(buffer.data(), "\\", reinterpret_cast<LPVOID*>(&pInfo), &nLength) || !pInfo) {
    m_Status.AddWin32Error(::GetLastError());
    return FALSE;
  }
  WORD parts[4] = {HIWORD(pInfo->dwFileVersionMS), LOWORD(pInfo->dwFileVersionMS), HIWORD(pInfo->dwFileVersionLS),
                   LOWORD(pInfo->dwFileVersionLS)};
  strVersion.Format("%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
  if (pMajor) *pMajor = parts[0];
  if (pMinor) *pMinor = parts[1];
  if (pBuild) *pBuild = parts[2];
  if (pRevision) *pRevision = parts[3];
  return TRUE;
}

void CFileSystem::AppendLogLine(LPCTSTR pszPath, const CString& strLine, DWORD dwLimit) {
  // The check and the append are made under the one open that keeps other writers out, so that
  // no other program starts the log afresh between them and loses this line.
  CString strPath = pszPath;
  strPath.Trim(' ');
  if (strPath.IsEmpty()) return;
  CStringArray lines;
  lines.Add(strLine);
  WriteLinesOnce(strPath, lines, FALSE, &dwLimit);
}

void CFileSystem::StartLogAfreshWhenDue(CFile& file, DWORD dwLimit) {
  ULONGLONG nSize = file.GetLength();
  FILETIME written;
  BOOL bDue = nSize > dwLimit;
  if (!bDue && nSize > 0 && ::GetFileTime(file.m_hFile, NULL, NULL, &written))
    bDue = CTime(written).GetDay() != CTime::GetCurrentTime().GetDay();
  if (bDue) file.SetLength(0);
}
