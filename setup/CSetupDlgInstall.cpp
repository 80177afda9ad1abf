// The install stages that change the machine: subfolders, the copy of the listed files, the
// components list, the registry entries, the Start-menu shortcuts, the copy of the file list,
// and the install and client logs that record them.
#include "corelib/CBinaryValue.h"
#include "corelib/CRegistryKey.h"
#include "corelib/CSystemInfo.h"
#include "corelib/StringUtils.h"
#include "platform/mfc/CTime.h"
#include "platform/win/WinShell.h"
#include "setup/CSetupDlg.h"

namespace {

const UINT kCopyTemplate = 297;
const int kCopyCancel = 1060;
const int kCopyAnimation = 1112;
const int kCopyBar = 1122;
const int kCopyAvi = 297;
const int kFromText = 1024;
const int kToText = 1023;

const char kExtensionsKey[] = "Software\\Microsoft\\Exchange\\Client\\Extensions";
const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

HKEY RootKey(int nRoot) {
  if (nRoot == CSetupRegRecord::ROOT_LM) return HKEY_LOCAL_MACHINE;
  if (nRoot == CSetupRegRecord::ROOT_CR) return HKEY_CLASSES_ROOT;
  return HKEY_CURRENT_USER;
}

const char* RootText(int nRoot) {
  if (nRoot == CSetupRegRecord::ROOT_LM) return "LM";
  if (nRoot == CSetupRegRecord::ROOT_CR) return "CR";
  return "CU";
}

}  // namespace

void ExpandCompressedName(CString& strName) {
  strName.Replace(".ex_", ".exe");
  strName.Replace(".da_", ".dat");
  strName.Replace(".hl_", ".hlp");
  strName.Replace(".tl_", ".tlb");
  strName.Replace(".md_", ".mdb");
  strName.Replace(".dl_", ".dll");
}

int CopyWorkCallback(CKLVProgressDlg* pProgress) { return CSetupDlg::GetSetupWindow()->CopyFiles(pProgress); }

BOOL CSetupDlg::IsExtraFile(const CString& strName) const {
  for (INT_PTR i = 0; i < m_ExtraFiles.GetSize(); i++) {
    if (m_ExtraFiles[i] == strName) return TRUE;
  }
  return FALSE;
}

BOOL CSetupDlg::LogLine(const CString& strLine) { return m_InstallLog.WriteLogLine(strLine, TRUE, TRUE); }

// ---- Install log --------------------------------------------------------------------------

BOOL CSetupDlg::OpenInstallLog() {
  m_InstallLog.m_bOff = m_bUpdateMode;
  AddTrailingBackslash(m_strInstallFolder);
  if (!m_InstallLog.Open(m_strInstallFolder + "Setup" + m_strProductCode + ".log", FALSE, TRUE)) {
    m_Status.SetText(m_InstallLog.m_Status.GetText());
    m_Status.ShowError();
    return FALSE;
  }
  RemoveTrailingBackslash(m_strInstallFolder);
  LogLine("PROD  : " + m_strProductName);
  LogLine("FOLDER: " + m_strInstallFolder);
  AddTrailingBackslash(m_strInstallFolder);
  return TRUE;
}

void CSetupDlg::LogExtraFiles() {
  for (INT_PTR i = 0; i < m_ExtraFiles.GetSize(); i++) LogLine("NFILE : " + m_strInstallFolder + m_ExtraFiles[i]);
}

void CSetupDlg::LogClientInstall() {
  CSystemInfo system;
  CString user;
  if (!system.GetLogonUserName(user)) return;
  CFileSystem current;
  char folder[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, folder);
  current.m_strCurrentFolder = folder;
  AddTrailingBackslash(current.m_strCurrentFolder);
  CBinaryValue when;
  when.WriteDate(CTime::GetCurrentTime());
  const CString prefix = user + "$$$" + when.ToHex();
  for (INT_PTR i = 0; i < m_ClientConfigs.GetSize(); i++) {
    const CClientConfig& config = m_ClientConfigs[i];
    CString version;
    if (!current.GetFileVersionText(current.m_strCurrentFolder + config.m_strVersionFileName, version)) version.Empty();
    const CString& file = config.m_strConfigFileName;
    const CString name = file.GetLength() > 7 ? file.Mid(3, file.GetLength() - 7) : CString();
    current.WriteLine("\\\\" + m_strServerName + "\\Kelvanta\\" + config.m_strProductCode + " Clients.log",
                      prefix + "$$$" + name + "$$$" + version, FALSE);
  }
}

// ---- Folders and files --------------------------------------------------------------------

BOOL CSetupDlg::CreateSubfolders() {
  for (INT_PTR i = 0; i < m_Subfolders.GetSize(); i++) {
    CString folder = m_strInstallFolder;
    AddTrailingBackslash(folder);
    folder += m_Subfolders[i];
    if (!m_FileSystem.MakeDirectory(folder, TRUE) || !LogLine("SUBFOL: " + folder)) return FALSE;
  }
  return TRUE;
}

BOOL CSetupDlg::RunCopyStage() {
  auto* pProgress = new CSetupProgressDlg(this, kCopyTemplate, kCopyBar, 0, kCopyAnimation, kCopyCancel);
  pProgress->m_nAviResourceId = kCopyAvi;
  pProgress->m_bWindowless = m_bSilent;
  pProgress->m_pfnWork = CopyWorkCallback;
  if (!m_bSilent) m_FileSystem.m_Status.SetOwner(this);
  return RunProgressWindow(pProgress) != 0;
}

int CSetupDlg::CopyFiles(CKLVProgressDlg* pProgress) {
  const CString filesLog = m_strInstallFolder + "Setup" + m_strProductCode + "Files.txt";
  m_FileSystem.RemoveFile(filesLog);
  if (!m_bSilent) {
    pProgress->SetRange(int(m_FileRecords.GetSize()), 1);
    m_FileSystem.m_Status.SetOwner(pProgress);
  }
  const CString source = GetFileSourceFolder();
  for (INT_PTR i = 0; i < m_FileRecords.GetSize(); i++) {
    const CSetupFileRecord& record = m_FileRecords[i];
    if (!m_bSilent && !pProgress->Step(1)) return 0;
    CString target = record.m_strListName;
    ExpandCompressedName(target);
    const BOOL bRegister = target.Right(3) == "dll" ? record.m_bRegister : 0;
    CString folder;
    switch (record.m_nKind) {
      case CSetupFileRecord::KIND_SYSTEM: folder = m_FileSystem.m_strSystemFolder; break;
      case CSetupFileRecord::KIND_DAO: folder = m_FileSystem.m_strCommonFilesFolder + "Microsoft Shared\\DAO\\"; break;
      case CSetupFileRecord::KIND_SUBFOLDER: folder = m_strInstallFolder + record.m_strSubfolder + "\\"; break;
      default: folder = m_strInstallFolder; break;
    }
    if (!m_bSilent) {
      pProgress->SetItemText(kFromText, source + record.m_strListName);
      pProgress->SetItemText(kToText, folder + target);
    }
    if (!CheckServerFile(record.m_strListName, source + record.m_strListName)) return 0;
    if (!m_FileSystem.InstallFile(record.m_strListName, target, source, folder, bRegister,
                                  record.m_nKind == CSetupFileRecord::KIND_DAO, TRUE, FALSE, filesLog)) {
      return 0;
    }
    RemoveStalePendingCopy(source + record.m_strListName, folder + target);
    if ((record.m_nKind == CSetupFileRecord::KIND_INSTALL || record.m_nKind == CSetupFileRecord::KIND_SUBFOLDER) &&
        !IsExtraFile(target) && !LogLine("FILE  : " + folder + target)) {
      return 0;
    }
  }
  return 1;
}

void CSetupDlg::RemoveStalePendingCopy(const CString& strSource, const CString& strTarget) {
  // A waiting copy the server update left beside a file in use would take the place of the
  // file just installed at its owner's next swap; once the install's file is in place (or a
  // newer one was), it is stale. A file the user chose to leave keeps its waiting copy.
  const CString pending = CFileSystem::GetPendingCopyName(strTarget);
  CFileSystem probe;
  CTime sourceTime, targetTime;
  if (pending == strTarget || !probe.QueryFileTime(strSource, sourceTime) ||
      !probe.QueryFileTime(strTarget, targetTime) || targetTime < sourceTime) {
    return;
  }
  probe.RemoveFile(pending);
}

BOOL CSetupDlg::MergeComponentList() {
  if (m_Components.GetSize() == 0) return TRUE;
  const CString path = m_strInstallFolder + "Comp.dat";
  BOOL bFound = FALSE;
  CStringArray lines;
  if (!m_FileSystem.FileExists(path, bFound) || (bFound && !m_FileSystem.ReadLines(path, lines))) {
    m_FileSystem.m_Status.ShowError();
    return FALSE;
  }
  for (INT_PTR i = 0; i < m_Components.GetSize(); i++) {
    BOOL bListed = FALSE;
    for (INT_PTR j = 0; j < lines.GetSize() && !bListed; j++) bListed = lines[j] == m_Components[i];
    if (!bListed) lines.Add(m_Components[i]);
  }
  if (!m_FileSystem.WriteLines(path, lines, TRUE)) {
    m_FileSystem.m_Status.ShowError();
    return FALSE;
  }
  return TRUE;
}

BOOL CSetupDlg::RegistryFailure(CRegistryKey& key) {
  ::MessageBoxA(m_hWnd, key.GetStatusText(), "Setup", MB_OK | MB_ICONERROR);
  m_nExitCode = 1;
  return FALSE;
}

BOOL CSetupDlg::WriteRegistryEntries() {
  CRegistryKey key;
  if (m_Components.GetSize() > 0) {
    if (!key.Open(HKEY_LOCAL_MACHINE, kExtensionsKey, KEY_READ | KEY_SET_VALUE)) return RegistryFailure(key);
    if (IsFileListed("Hubrinel.dll")) {
      const CString value = "4.0;" + m_strInstallFolder + "Hubrinel.dll;1;011000110001000;";
      if (!key.SetStringValue("Kelvanta", value)) return RegistryFailure(key);
      if (!LogLine("REGVAL: LM$$$" + CString(kExtensionsKey) + "$$$Kelvanta")) return FALSE;
      LogLine("INFO  : " + value);
    }
  }
  if (!key.Open(HKEY_LOCAL_MACHINE, CString(kCurrentVersionKey) + "\\App Paths\\Kelvanta", KEY_READ | KEY_SET_VALUE,
                TRUE)) {
    return RegistryFailure(key);
  }
  if (!LogLine("REGKEY: LM$$$" + CString(kCurrentVersionKey) + "\\App Paths$$$Kelvanta")) return FALSE;
  if (!key.SetStringValue("Path", m_strInstallFolder)) return RegistryFailure(key);
  LogLine("INFO  : Path : " + m_strInstallFolder);

  if (!key.Open(HKEY_LOCAL_MACHINE, CString(kCurrentVersionKey) + "\\Uninstall\\Kelvanta", KEY_READ | KEY_SET_VALUE,
                TRUE)) {
    return RegistryFailure(key);
  }
  if (!LogLine("REGKEY: LM$$$" + CString(kCurrentVersionKey) + "\\Uninstall$$$Kelvanta")) return FALSE;
  if (!key.SetStringValue("DisplayName", "Kelvanta Software")) return RegistryFailure(key);
  LogLine("INFO  : DisplayName : Kelvanta Software");
  // Quoted, so that a blank in the folder cannot start another program.
  const CString uninstall = CFileSystem::QuotePath(m_strInstallFolder + "Uninst.exe");
  if (!key.SetStringValue("UninstallString", uninstall)) return RegistryFailure(key);
  LogLine("INFO  : UninstallString : " + uninstall);

  if (!key.Open(HKEY_CURRENT_USER, "Software\\Kelvanta", KEY_ALL_ACCESS, TRUE)) return RegistryFailure(key);
  if (!LogLine("REGKEY: CU$$$Software$$$Kelvanta")) return FALSE;

  for (INT_PTR i = 0; i < m_RegRecords.GetSize(); i++) {
    const CSetupRegRecord& record = m_RegRecords[i];
    key.Close();
    if (record.m_strKey.IsEmpty() || record.m_nRoot < 0 || record.m_nRoot > 2) continue;
    const CString root = RootText(record.m_nRoot);
    if (record.m_nType == CSetupRegRecord::TYPE_KEY) {
      if (!key.Open(RootKey(record.m_nRoot), record.m_strKey + "\\" + record.m_strName, KEY_ALL_ACCESS, TRUE) ||
          !LogLine("REGKEY: " + root + "$$$" + record.m_strKey + "$$$" + record.m_strName)) {
        return RegistryFailure(key);
      }
      continue;
    }
    if (!key.Open(RootKey(record.m_nRoot), record.m_strKey, KEY_ALL_ACCESS, TRUE)) return RegistryFailure(key);
    BOOL bWritten;
    if (record.m_strValue.Left(6) == "dword:") {
      bWritten = key.SetDWordValue(record.m_strName, DWORD(DigitsToNumber(record.m_strValue.Mid(6), 1)));
    } else {
      CString value = record.m_strValue;
      value.Replace("%PF%", m_strInstallFolder);
      bWritten = key.SetStringValue(record.m_strName, value);
    }
    if (!bWritten || !LogLine("REGVAL: " + root + "$$$" + record.m_strKey + "$$$" + record.m_strName)) {
      return RegistryFailure(key);
    }
  }
  return TRUE;
}

void CSetupDlg::CreateShortcuts() {
  CIndexedArray<const CSetupFileRecord*> shortcuts;
  for (INT_PTR i = 0; i < m_FileRecords.GetSize(); i++) {
    if (!m_FileRecords[i].m_strShortcutName.IsEmpty()) shortcuts.Add(&m_FileRecords[i]);
  }
  char programs[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathA(NULL, programs, CSIDL_PROGRAMS, FALSE)) return;
  if (shortcuts.GetSize() == 0 || m_strProductName.IsEmpty()) return;
  const CString folder = CString(programs) + "\\Kelvanta\\" + m_strProductName;
  if (!m_FileSystem.MakeDirectory(folder)) return;
  LogLine("START : " + folder);
  for (INT_PTR i = 0; i < shortcuts.GetSize(); i++) {
    CString target = shortcuts[i]->m_strListName;
    ExpandCompressedName(target);
    const CString link = folder + "\\" + shortcuts[i]->m_strShortcutName + ".lnk";
    LogLine("STARTF: " + link);
    m_FileSystem.CreateShortcut(m_strInstallFolder + target, link, shortcuts[i]->m_strShortcutName);
  }
}

BOOL CSetupDlg::CopyFileList() {
  if (m_strCopyName.IsEmpty()) return TRUE;
  if (!m_FileSystem.CopyOneFile(m_FileSystem.m_strCurrentFolder + "Files.dat", m_strInstallFolder + m_strCopyName,
                                TRUE)) {
    return FALSE;
  }
  return LogLine("FILE  : " + m_strInstallFolder + m_strCopyName);
}
