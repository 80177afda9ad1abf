// The one class through which the system touches files, folders and drives: existence tests,
// sizes and times, folder creation and listing, whole text files read and written line by
// line, copies with a pending copy beside a file in use, the standard folders, program starts,
// the shell's handlers, the file dialogs, the registered file types and file installation.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/CTime.h"
#include "platform/win/WinFiles.h"

class CFileSystem {
 public:
  CFileSystem();
  ~CFileSystem();
  CFileSystem(const CFileSystem&) = delete;
  CFileSystem& operator=(const CFileSystem&) = delete;

  // ---- Existence, size and time ----------------------------------------------------------
  // TRUE with bFound set when the test could be made; a missing file, folder, server or share
  // is "not found", not a failure. A search pattern is allowed.
  BOOL FileExists(LPCTSTR pszPath, BOOL& bFound);
  // Any file-system entry of that name counts as found.
  BOOL FolderExists(LPCTSTR pszFolder, BOOL& bFound);
  // The low 32 bits of the size of the first match.
  BOOL QueryFileSize(LPCTSTR pszPath, DWORD& dwSize);
  BOOL QueryFileTime(LPCTSTR pszPath, CTime& time);

  // ---- Standard folders (each kept with a trailing "\") ----------------------------------
  BOOL GetTempFolder();
  BOOL GetDesktopFolder();
  BOOL GetSystemFolder();
  // Common files, current, program files, system, temporary and Windows folders, in that
  // order; stops at the first that cannot be found.
  BOOL FetchStandardFolders();

  // ---- Paths and drives ------------------------------------------------------------------
  // A path on a mapped network drive becomes its UNC form; one trailing "\" is removed.
  static void ConvertToUncPath(CString& strPath);
  // "\\server\share" of a UNC path, else the first three characters ("C:\").
  static CString GetPathRoot(const CString& strPath, int& nLength);
  BOOL ListDrives(CStringArray& drives);
  // The drive's type and its volume label, or for a network drive "share on 'Server'".
  // Always TRUE.
  BOOL GetDriveDescription(LPCTSTR pszRoot, CString& strText, UINT& nDriveType);
  static CString GetFileNamePart(const CString& strPath);
  // Replaces the characters Windows forbids in file names and trims blanks at both ends.
  static void MakeSafeFileName(CString& strText, LPCTSTR pszReplacement);

  // ---- Folders ---------------------------------------------------------------------------
  // Creates the folder and its missing parents; an existing folder counts as created. With
  // bAsk a failure is offered for retry.
  BOOL MakeDirectory(LPCTSTR pszFolder, BOOL bAsk = FALSE);
  // Removes an empty folder; with bAsk a failure offers Abort, Retry and Ignore.
  BOOL RemoveDirectory(LPCTSTR pszFolder, BOOL bAsk = FALSE);
  // The names (not paths) in the folder that match the pattern, without "." and "..": every
  // entry with bAllEntries, else only sub-folders.
  BOOL FindFolderEntries(LPCTSTR pszFolder, CStringArray& names, BOOL bAllEntries, LPCTSTR pszPattern);
  // The same with the arguments in the order the windows use; bSubfoldersOnly is the
  // opposite of bAllEntries.
  BOOL FindFolderEntries(LPCTSTR pszFolder, LPCTSTR pszPattern, CStringArray& names, BOOL bSubfoldersOnly);
  BOOL ListFolderEntries(LPCTSTR pszFolder, CStringArray& names);

  // ---- Text files (CR LF lines, read and written whole) ----------------------------------
  // All lines, or at most nMaxLines when it is 1 or more. With bAsk a failure is offered
  // for retry.
  BOOL ReadLines(LPCTSTR pszPath, CStringArray& lines, BOOL bAsk = FALSE, int nMaxLines = 0);
  // The lines joined by "\n"; "" on failure.
  BOOL ReadTextFile(LPCTSTR pszPath, CString& strText);
  // Overwrites the file, or appends to it (creating it when missing).
  BOOL WriteLines(LPCTSTR pszPath, const CStringArray& lines, BOOL bOverwrite, BOOL bAsk = FALSE);
  BOOL WriteLine(LPCTSTR pszPath, LPCTSTR pszLine, BOOL bOverwrite, BOOL bAsk = FALSE);

  // ---- Files -----------------------------------------------------------------------------
  // A missing file counts as deleted. With bAsk (or bRetry) a failure offers Abort, Retry
  // and Ignore.
  BOOL RemoveFile(LPCTSTR pszPath, BOOL bAsk = FALSE, BOOL bRetry = FALSE);
  // Copies with overwriting. With bPendingCopy a destination in use gets its pending copy
  // (the last character of its name replaced by "_") instead. With bAsk a failure asks
  // Retry/Cancel, or Abort/Retry/Ignore with bAbortRetryIgnore.
  // *pbPending (when given) tells whether the pending copy was made.
  BOOL CopyOneFile(LPCTSTR pszSource, LPCTSTR pszDestination, BOOL bAsk = FALSE, BOOL bAbortRetryIgnore = FALSE,
                   BOOL bPendingCopy = FALSE, BOOL* pbPending = NULL);
  // Moves a file; a failure always asks Retry/Cancel.
  BOOL MoveOneFile(LPCTSTR pszSource, LPCTSTR pszDestination);
  BOOL RenameFile(LPCTSTR pszOldPath, LPCTSTR pszNewPath);
  BOOL ChangeFileAttributes(LPCTSTR pszPath, DWORD dwAttributes, BOOL bAsk = FALSE);

  // The name of the pending copy of a file: its last character replaced by "_".
  static CString GetPendingCopyName(const CString& strPath);

  // ---- Programs and the shell -----------------------------------------------------------
  // Starts folder + program with the arguments (only the arguments as the whole command line
  // when folder and program are empty), in the folder (or the caller's current directory);
  // hidden, or with bShow in a new console and shown. The program's path is quoted so that
  // blanks in it cannot start another program; a program named without a folder is taken
  // from the Windows folder, else the system folder, when it is there; arguments that name
  // an existing file are quoted. Nothing is waited for.
  BOOL RunProgram(LPCTSTR pszFolder, LPCTSTR pszProgram, LPCTSTR pszArguments, DWORD dwCreationFlags, BOOL bShow,
                  DWORD* pdwProcessId = NULL);
  // Run the shell's registered open command for web addresses or HTML files with the address
  // or path in place of its "%1" (or after it), quoted. A command that cannot be read is
  // reported in an error box; an empty one does nothing.
  BOOL OpenUrl(LPCTSTR pszUrl);
  BOOL OpenHtmlFile(LPCTSTR pszPath, DWORD* pdwProcessId = NULL);

  // ---- File dialogs ----------------------------------------------------------------------
  // Modal dialogs started at strPath; on OK strPath becomes the chosen full path, and the
  // optional outputs its name and its folder. bCancelled tells whether the user cancelled.
  BOOL ShowOpenFileDialog(CString& strPath, LPCTSTR pszDefaultExt, LPCTSTR pszFilter, CWnd* pParent,
                          BOOL& bCancelled, CString* pstrFileName = NULL, CString* pstrFolder = NULL);
  BOOL ShowSaveFileDialog(CString& strPath, LPCTSTR pszDefaultExt, LPCTSTR pszFilter, CWnd* pParent,
                          BOOL& bCancelled, CString* pstrFileName = NULL, CString* pstrFolder = NULL);

  // ---- File types and choosing a file ----------------------------------------------------
  // Fills the file-type tables from the extensions registered with the shell, when they are
  // empty or bForce is set.
  BOOL LoadFileTypes(BOOL bForce);
  // Offers the files of the folder with one of the extensions (any letter case) in the list
  // box nListId of dialog nTemplateId; the selected name goes to strChosen on OK. FALSE with
  // a text naming the extensions when the folder has no such file.
  BOOL ChooseFileInFolder(CString& strChosen, LPCTSTR pszFolder, const CStringArray& extensions, BOOL& bCancelled,
                          UINT nTemplateId, UINT nListId, CWnd* pParent = NULL);

  // ---- Installation ----------------------------------------------------------------------
  // Installs source folder + file name as target folder + target name unless the target is
  // current (not older than the source and not dated in the future); with bVersionInstall
  // through VerInstallFile, else by a plain copy. A target in use gets its pending copy with
  // bPendingCopy. With bRegister a library is registered and its shared reference counted.
  // With a log path the source, target and outcome lines are appended to that file.
  BOOL InstallFile(LPCTSTR pszFileName, LPCTSTR pszTargetName, LPCTSTR pszSourceFolder, LPCTSTR pszTargetFolder,
                   BOOL bRegister, BOOL bVersionInstall, BOOL bAsk, BOOL bPendingCopy, LPCTSTR pszLogPath = NULL);
  // Whether an installed file of that time is current beside a source of that time, as
  // InstallFile judges it: not dated in the future and not older than the source.
  static BOOL IsInstalledCopyCurrent(const CTime& sourceTime, const CTime& targetTime);

  // Appends one line to a log that starts anew when it is above dwLimit bytes or was last
  // written on another day of the month (only the day number is compared). The check and the
  // append hold the file against other writers, in any program. Never fails loudly.
  void AppendLogLine(LPCTSTR pszPath, const CString& strLine, DWORD dwLimit);
  // The file version of the file's version resource as "%d.%d.%d.%d", with its four parts
  // when asked for. The status keeps "Could not retrieve information about '<path>'." also
  // after a success. GetFileVersionText is the same reader under the name the setup uses.
  BOOL GetFileVersion(LPCTSTR pszPath, CString& strVersion, WORD* pMajor = NULL, WORD* pMinor = NULL,
                      WORD* pBuild = NULL, WORD* pRevision = NULL);
  BOOL GetFileVersionText(LPCTSTR pszPath, CString& strVersion) { return GetFileVersion(pszPath, strVersion); }

  // ---- Setup ----------------------------------------------------------------------------
  // Loads a library (or resource module) by path; NULL and FALSE when it cannot.
  BOOL LoadModule(LPCTSTR pszPath, HMODULE& hModule);
  // A shell link at the link path to the target with the description.
  BOOL CreateShortcut(LPCTSTR pszTarget, LPCTSTR pszLinkPath, LPCTSTR pszDescription);
  // A full path with a drive or server, no "." or ".." parts, no wildcards: what the removal
  // deletes.
  static BOOL IsPlainAbsolutePath(const CString& strPath);
  // A path that stays inside the folder it is put below: not empty, no drive, server or
  // leading "\", no part made of dots and blanks alone, and plain once put below a folder. The
  // install takes only such names, so that the removal can take back everything it made.
  static BOOL IsPlainRelativePath(const CString& strPath);

  // A path in double quotes (as it stands when it is quoted already).
  static CString QuotePath(const CString& strPath);

  CString GetStatusText() const { return m_Status.GetText(); }

  CStatusMessage m_Status;
  CString m_strTempFolder;
  CString m_strDesktopFolder;
  CString m_strCurrentFolder;  // the setup's source folder
  CString m_strSystemFolder;
  CString m_strProgramFilesFolder;
  CString m_strCommonFilesFolder;
  CString m_strWindowsFolder;

  // File types: upper-case extension without dot -> description, description -> index into
  // m_FileTypes, and per type its upper-case extensions.
  CMapStringToString m_ExtensionMap;
  CMapStringToPtr m_TypeIndexMap;
  CIndexedArray<CStringArray> m_FileTypes;

 private:
  BOOL MakeDirectoryOnce(const CString& strFolder);
  BOOL ReadLinesOnce(const CString& strPath, CStringArray& lines, int nMaxLines);
  // With a log limit, a log above it or last written on another day of the month is emptied
  // under the same open before the lines are appended.
  BOOL WriteLinesOnce(const CString& strPath, const CStringArray& lines, BOOL bOverwrite,
                      const DWORD* pdwLogLimit = NULL);
  static void StartLogAfreshWhenDue(CFile& file, DWORD dwLimit);
  BOOL FileFailure(const CString& strText, LONG lOsError);
  BOOL KeepFolder(DWORD dwLength, const char* pszFolder, LPCTSTR pszFailure, CString& strFolder);
  BOOL ReadFolderValue(HKEY hRoot, LPCTSTR pszKey, LPCTSTR pszValueName, LPCTSTR pszFailure, CString& strFolder);
  BOOL OpenWithShell(LPCTSTR pszCommandKey, LPCTSTR pszArgument, DWORD* pdwProcessId);
  BOOL ShowFileDialog(BOOL bOpen, CString& strPath, LPCTSTR pszDefaultExt, LPCTSTR pszFilter, CWnd* pParent,
                      BOOL& bCancelled, CString* pstrFileName, CString* pstrFolder);
  CString FindBareProgram(const CString& strProgram);
  BOOL InstallByVersion(const CString& strSourcePath, const CString& strTargetPath, const CString& strShortSource,
                        const CString& strShortTarget, BOOL bAsk, BOOL bPendingCopy, BOOL& bCurrent,
                        BOOL& bPending);
  void LogFileLine(LPCTSTR pszLogPath, const CString& strMark, const CString& strPath);
};
