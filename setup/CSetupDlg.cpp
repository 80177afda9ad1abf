// The setup window and its stage sequence.
#include "setup/CSetupDlg.h"

#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"
#include "platform/mfc/CWinThread.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinWindows.h"

namespace {

CSetupDlg* g_pSetupWindow = NULL;

const UINT kSetupTemplate = 267;
const int kBitmapControl = 1156;
const UINT kSetImage = 0x0172;  // STM_SETIMAGE
const WPARAM kImageBitmap = 0;  // IMAGE_BITMAP
const char kFailureText[] = "Setup did not complete successfully.\nSetup may be run again to complete the installation.";

}  // namespace

CSetupDlg::CSetupDlg()
    : CBackgroundDlg(kSetupTemplate),
      m_hProductModule(NULL),
      m_hProductBitmap(NULL),
      m_bClientManager(0),
      m_bUndoRegistry(1),
      m_bBaseMode(0),
      m_bSilent(0),
      m_bUpdateMode(0),
      m_bOffice10(0),
      m_bFromShare(0),
      m_nExitCode(0),
      m_nRefusedLines(0),
      m_pnExitCode(NULL),
      m_bManifestLoaded(0) {
  m_nBitmapId = kBitmapControl;
  g_pSetupWindow = this;
}

CSetupDlg::~CSetupDlg() {
  if (m_hProductBitmap) ::DeleteObject(m_hProductBitmap);
  if (m_hProductModule) ::FreeLibrary(m_hProductModule);
  if (g_pSetupWindow == this) g_pSetupWindow = NULL;
  if (m_pnExitCode) *m_pnExitCode = m_nExitCode;
}

CSetupDlg* CSetupDlg::GetSetupWindow() { return g_pSetupWindow; }

BOOL CSetupDlg::OnInitDialog() {
  CBackgroundDlg::OnInitDialog();
  m_FileSystem.m_Status.SetOwner(this);
  if (m_FileSystem.LoadModule("Product.dat", m_hProductModule)) {
    m_hProductBitmap = ::LoadBitmapA(HINSTANCE(m_hProductModule), MAKEINTRESOURCE(1000));
    HWND hControl = ::GetDlgItem(m_hWnd, kBitmapControl);
    if (m_hProductBitmap && hControl) ::SendMessageA(hControl, kSetImage, kImageBitmap, LPARAM(m_hProductBitmap));
  }
  return TRUE;
}

int CSetupDlg::DoWork() { return RunStages(); }

void CSetupDlg::ShowFailureBox() {
  m_nExitCode = 1;
  if (m_bSilent) return;
  ::MessageBoxA(m_hWnd, kFailureText, "Setup", MB_OK | MB_ICONWARNING);
}

int CSetupDlg::RunStages() {
  m_Status.SetOwner(this);
  if (m_bSilent) {
    m_FileSystem.m_Status.SetUnattended(TRUE);
    m_InstallLog.m_Status.SetUnattended(TRUE);
  }
  m_bUpdateMode = m_strProductName.IsEmpty() && m_ClientConfigs.GetSize() == 0;
  if (CWinThread* pThread = AfxGetThread()) pThread->m_pMainWnd = this;
  if (m_strProductName.IsEmpty() && !m_bSilent && m_hWnd) SetWindowText("Kelvanta Update");

  if (!ShowWelcomePage() || !ShowAgreementPage() || !ShowRequirementsPage()) return 1;
  for (INT_PTR i = 0; i < m_RequiredApps.GetSize(); i++) {
    if (m_RequiredApps[i] == "Microsoft Exchange Administrator") {
      if (!CheckExchangeAdministrator()) return 1;
      break;
    }
  }
  // Every configuration's list is checked before anything changes, so that a missing or
  // refused list leaves nothing half-installed.
  for (INT_PTR i = 0; i < m_ClientConfigs.GetSize(); i++) {
    const CString path = "\\\\" + m_strServerName + "\\Kelvanta\\ClientFiles\\Files" +
                         m_ClientConfigs[i].m_strProductCode + ".dat";
    BOOL bFound = FALSE;
    if (!m_FileSystem.FileExists(path, bFound) || !bFound) {
      if (bFound == FALSE) m_FileSystem.m_Status.SetText("Could not locate or read the file '" + path + "'.");
      if (!m_bSilent) ::MessageBoxA(m_hWnd, m_FileSystem.GetStatusText(), "Setup", MB_OK | MB_ICONERROR);
      ShowFailureBox();
      return 0;
    }
    if (!CheckServerFile(CFileSystem::GetFileNamePart(path), path)) {
      ShowFailureBox();
      return 0;
    }
  }
  // Files from a share are all checked before anything changes; the copy checks each again.
  for (INT_PTR i = 0; m_bFromShare && i < m_FileRecords.GetSize(); i++) {
    const CString& name = m_FileRecords[i].m_strListName;
    if (!CheckServerFile(name, GetFileSourceFolder() + name)) {
      ShowFailureBox();
      return 0;
    }
  }
  if (!UpgradeEarlierProduct()) {
    ShowFailureBox();
    return 0;
  }
  if (m_strInstallFolder.IsEmpty()) m_strInstallFolder = m_FileSystem.m_strProgramFilesFolder + "Kelvanta";
  if (!ChooseInstallFolder()) {
    ShowFailureBox();
    return 0;
  }
  RemoveTrailingBackslash(m_strInstallFolder);
  if (!m_bSilent) m_FileSystem.m_Status.SetOwner(this);
  if (!m_FileSystem.MakeDirectory(m_strInstallFolder, TRUE)) {
    ShowFailureBox();
    return 0;
  }
  for (INT_PTR i = 0; i < m_RegRecords.GetSize(); i++) {
    m_RegRecords[i].m_strValue.Replace("%SYSTEM%", m_FileSystem.m_strSystemFolder);
    m_RegRecords[i].m_strValue.Replace("%PROGRAM%", m_strInstallFolder);
  }

  if (m_ClientConfigs.GetSize() == 0) {
    if (!OpenInstallLog()) {
      ShowFailureBox();
      return 0;
    }
    LogExtraFiles();
    const BOOL bDone = CreateSubfolders() && RunCopyStage() && MergeComponentList() && WriteRegistryEntries();
    if (bDone) CreateShortcuts();
    const BOOL bCopied = bDone && CopyFileList();
    if (!m_InstallLog.m_bOff) m_InstallLog.Abort();
    if (!bCopied) {
      ShowFailureBox();
      return 0;
    }
  } else {
    for (INT_PTR i = 0; i < m_ClientConfigs.GetSize(); i++) {
      const CClientConfig& config = m_ClientConfigs[i];
      m_ExtraFiles.RemoveAll();
      m_Components.RemoveAll();
      m_RequiredApps.RemoveAll();
      m_RequiredOs.RemoveAll();
      m_strProductCode = config.m_strProductCode;
      m_strProductName = config.m_strProductName;
      const CString server = "\\\\" + m_strServerName + "\\Kelvanta\\ClientFiles";
      ::SetCurrentDirectoryA(server);
      if (!ReadFileList(server + "\\Files" + m_strProductCode + ".dat", TRUE)) {
        ShowFailureBox();
        return 0;
      }
      OpenInstallLog();
      LogExtraFiles();
      const BOOL bDone = CreateSubfolders() && RunCopyStage() && MergeComponentList() && WriteRegistryEntries();
      if (bDone) CreateShortcuts();
      if (!m_InstallLog.m_bOff) m_InstallLog.Abort();
      if (!bDone) {
        ShowFailureBox();
        return 0;
      }
    }
  }
  if (!m_strServerName.IsEmpty()) LogClientInstall();
  for (INT_PTR i = 0; i < m_ClientConfigs.GetSize(); i++) {
    const CString name = m_ClientConfigs[i].m_strConfigFileName;
    const CString source = "\\\\" + m_strServerName + "\\Kelvanta\\ClientFiles\\" + name;
    const CString target = m_strInstallFolder + name.Left(3) + ".dat";
    // A configuration file that fails its check is not taken, like one that cannot be copied.
    if (CheckServerFile(name, source) && m_FileSystem.CopyOneFile(source, target) && m_bFromShare &&
        !m_Manifest.CheckFile(name, target)) {
      m_FileSystem.RemoveFile(target);
    }
  }
  m_FileSystem.RunProgram(m_strInstallFolder, "Mendrova.exe", "", IDLE_PRIORITY_CLASS, FALSE);
  // The refused lines were reported as they were read; what they named was not installed.
  if (m_nRefusedLines > 0) m_nExitCode = 1;
  ShowFinishPage();
  if (!m_strFinalCommand.IsEmpty()) RunFinalCommand();
  return 1;
}

void CSetupDlg::RunFinalCommand() {
  m_FileSystem.GetSystemFolder();
  CString command = m_strFinalCommand;
  command.Replace("%SYSTEM%", m_FileSystem.m_strSystemFolder);
  command.Replace("%PROGRAM%", m_strInstallFolder);
  command.Replace("%%", "\"");
  if (!m_FileSystem.RunProgram("", "", command, NORMAL_PRIORITY_CLASS, TRUE)) m_FileSystem.m_Status.ShowWarning(FALSE);
}

// ---- Files from a server share ------------------------------------------------------------

CString CSetupDlg::GetFileSourceFolder() const {
  if (!m_strServerName.IsEmpty()) return "\\\\" + m_strServerName + "\\Kelvanta\\ClientFiles\\";
  return m_FileSystem.m_strCurrentFolder;
}

BOOL CSetupDlg::LoadServerManifest(const CString& strFolder) {
  CString folder = strFolder;
  AddTrailingBackslash(folder);
  if (m_bManifestLoaded && folder.CompareNoCase(m_strManifestFolder) == 0) return TRUE;
  m_strManifestFolder = folder;
  m_bManifestLoaded = m_Manifest.Load(folder);
  return m_bManifestLoaded;
}

BOOL CSetupDlg::CheckServerFile(const CString& strName, const CString& strPath) {
  if (!m_bFromShare) return TRUE;
  const int nSlash = strPath.ReverseFind('\\');
  if (LoadServerManifest(strPath.Left(nSlash + 1)) && m_Manifest.CheckFile(strName, strPath)) return TRUE;
  if (!m_bSilent) ::MessageBoxA(m_hWnd, m_Manifest.GetStatusText(), "Setup", MB_OK | MB_ICONERROR);
  return FALSE;
}
