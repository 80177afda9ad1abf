#include "setup/CSetupApp.h"

#include "corelib/CBinaryValue.h"
#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"
#include "dialogs/framework/CKLVDialog.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinProcesses.h"
#include "setup/CSetupDlg.h"

namespace {

const UINT kBusyCursor = 351;

CString InstallFolderFromData(CString folder) {
  AddTrailingBackslash(folder);
  CString upper = folder.Left(folder.GetLength() - 1);
  upper.MakeUpper();
  if (upper.Right(8) != "KELVANTA") folder += "Kelvanta\\";
  return folder;
}

}  // namespace

CSetupApp::CSetupApp() : m_nExitCode(0) {}

CSetupApp::~CSetupApp() {}

int CSetupApp::ExitInstance() { return m_nExitCode; }

CString CSetupApp::ArgumentsOf(const CString& strFullCommandLine) {
  int i = 0;
  const int n = strFullCommandLine.GetLength();
  if (n > 0 && strFullCommandLine[0] == '"') {
    i = strFullCommandLine.Find('"', 1);
    i = i < 0 ? n : i + 1;
  } else {
    while (i < n && strFullCommandLine[i] != ' ' && strFullCommandLine[i] != '\t') i++;
  }
  while (i < n && (strFullCommandLine[i] == ' ' || strFullCommandLine[i] == '\t')) i++;
  return strFullCommandLine.Mid(i);
}

void CSetupApp::ReadCommandLine(const CString& strCommandLine, CSetupDlg* pSetup) {
  if (strCommandLine.Left(5) == "-corp") {
    pSetup->m_bClientManager = 1;
  } else if (strCommandLine.Left(5) == "-base") {
    ReadBaseArgument(strCommandLine, pSetup);
  } else if (strCommandLine.Left(8) == "-configs") {
    ReadConfigsArgument(strCommandLine, pSetup);
  } else if (strCommandLine.Left(7) == "-silent") {
    pSetup->m_bSilent = 1;
    pSetup->m_bWindowless = 1;
  }
}

BOOL CSetupApp::InitInstance() {
  m_nExitCode = 1;
  auto* pSetup = new CSetupDlg;
  CKLVDialog::SetBusyCursor(kBusyCursor);
  if (!pSetup->m_FileSystem.FetchStandardFolders()) {
    pSetup->m_FileSystem.m_Status.ShowError();
    delete pSetup;
    return FALSE;
  }
  CRegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta", KEY_READ)) {
    key.GetStringValue("Path", pSetup->m_strInstallFolder);
  }
  const CString arguments = ArgumentsOf(::GetCommandLineA());
  if (!arguments.IsEmpty()) ReadCommandLine(arguments, pSetup);
  pSetup->DetectOfficeVersion();
  if (!pSetup->ReadFileLists()) {
    delete pSetup;
    return FALSE;
  }
  pSetup->m_nExitCode = 0;
  // The runner deletes the window object; its outcome is kept through a shared flag.
  int nOutcome = 0;
  pSetup->m_pnExitCode = &nOutcome;
  RunProgressWindow(pSetup);
  m_nExitCode = nOutcome;
  return FALSE;
}

void CSetupApp::ReadBaseArgument(const CString& strCommandLine, CSetupDlg* pSetup) {
  pSetup->m_bBaseMode = 1;
  pSetup->m_bSilent = 1;
  pSetup->m_bWindowless = 1;
  CString text = strCommandLine.Mid(5);
  text.TrimLeft(' ');
  CString local = text;
  CString server;
  const int nSplit = text.Find("$$$");
  if (nSplit >= 0) {
    local = text.Left(nSplit);
    server = text.Mid(nSplit + 3);
    if (!server.IsEmpty() && server.Left(2) != "\\\\") server = "\\\\" + server + "\\Kelvanta\\ClientFiles";
  }
  if (pSetup->m_strInstallFolder.IsEmpty() && !local.IsEmpty()) {
    RemoveTrailingBackslash(local);
    CString upper = local;
    upper.MakeUpper();
    if (upper.Right(8) != "KELVANTA") local += "\\Kelvanta";
    pSetup->m_strInstallFolder = local + "\\";
  }
  if (!server.IsEmpty()) {
    RemoveTrailingBackslash(server);
    ::SetCurrentDirectoryA(server);
    pSetup->m_FileSystem.m_strCurrentFolder = server + "\\";
    pSetup->m_bFromShare = 1;
  }
}

void CSetupApp::ReadConfigsArgument(const CString& strCommandLine, CSetupDlg* pSetup) {
  CBinaryValue data;
  data.FromHex(strCommandLine.Mid(9));
  int nOffset = 0;
  CString server;
  LONG lSilent = 0;
  CString folder;
  LONG lCount = 0;
  data.ReadStringAt(&server, &nOffset);
  data.ReadLongAt(&lSilent, &nOffset);
  data.ReadStringAt(&folder, &nOffset);
  data.ReadLongAt(&lCount, &nOffset);
  pSetup->m_strServerName = server;
  pSetup->m_bSilent = lSilent;
  pSetup->m_bWindowless = lSilent;
  pSetup->m_bFromShare = 1;
  if (pSetup->m_strInstallFolder.IsEmpty()) pSetup->m_strInstallFolder = InstallFolderFromData(folder);
  // Read as far as the data goes: a record cut short is dropped.
  for (LONG i = 0; i < lCount; i++) {
    CClientConfig config;
    if (!data.ReadStringAt(&config.m_strProductCode, &nOffset) || !data.ReadStringAt(&config.m_strUnused, &nOffset) ||
        !data.ReadStringAt(&config.m_strConfigFileName, &nOffset) ||
        !data.ReadStringAt(&config.m_strProductName, &nOffset) ||
        !data.ReadStringAt(&config.m_strVersionFileName, &nOffset)) {
      break;
    }
    if (config.m_strConfigFileName != "NONE") pSetup->m_ClientConfigs.Add(config);
  }
}
