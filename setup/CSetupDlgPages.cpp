// The pages of the install: welcome, licence agreement, requirements, the Exchange
// Administrator check, the install folder and the finish page.
#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"
#include "dialogs/framework/CKLVDialog.h"
#include "platform/win/WinThreads.h"
#include "setup/CSetupDlg.h"

namespace {

const UINT kInstallWelcome = 132;
const UINT kUpdateWelcome = 331;
const UINT kAgreementPage = 332;
const UINT kRequirementsPage = 329;
const UINT kFolderPage = 180;
const UINT kFinishInfoPage = 133;
const UINT kFinishPage = 330;

// Radio 1152 (accept) writes 0, radio 1153 (do not accept) 1; OK depends on the choice.
const int kAcceptRadio = 1152;
const int kRefuseRadio = 1153;

}  // namespace

BOOL CSetupDlg::ShowWelcomePage() {
  if (m_bSilent) return TRUE;
  CKLVDialog page(m_strProductName.IsEmpty() ? kUpdateWelcome : kInstallWelcome, this);
  return page.DoModal() == IDOK;
}

BOOL CSetupDlg::ShowAgreementPage() {
  if (m_bSilent) return TRUE;
  CStringArray lines;
  if (!m_FileSystem.ReadLines(m_FileSystem.m_strCurrentFolder + "License-" + m_strProductCode + ".txt", lines)) {
    return TRUE;
  }
  int nChoice = 1;
  CKLVDialog page(kAgreementPage, this);
  page.BindControl(BIND_RADIO, kAcceptRadio, &nChoice);
  page.SetRadioValue(kAcceptRadio, 0);
  page.BindControl(BIND_RADIO, kRefuseRadio, &nChoice);
  page.SetRadioValue(kRefuseRadio, 1);
  page.BindControl(BIND_BUTTON, IDOK, NULL, kAcceptRadio);
  page.BindControl(BIND_LISTBOX, 1138, &lines);
  return page.DoModal() == IDOK;
}

BOOL CSetupDlg::ShowRequirementsPage() {
  if (m_bSilent || m_strProductName.IsEmpty()) return TRUE;
  CString apps;
  for (INT_PTR i = 0; i < m_RequiredApps.GetSize(); i++) apps = m_RequiredApps[i] + "\n" + apps;
  CKLVDialog page(kRequirementsPage, this);
  page.SetControlText(1132, m_strProductName + " Requirements");
  page.SetControlText(1145, apps);
  page.SetControlText(1151, JoinStrings(m_RequiredOs, ""));
  return page.DoModal() == IDOK;
}

BOOL CSetupDlg::CheckExchangeAdministrator() {
  const CString path = m_FileSystem.m_strSystemFolder + "Dapi.dll";
  for (;;) {
    BOOL bFound = FALSE;
    if (m_FileSystem.FileExists(path, bFound)) {
      if (bFound) return TRUE;
      m_Status.SetText("The application 'Microsoft Exchange Administrator' must be installed on this machine in "
                       "order to install Kelvanta Deskorvo.");
      m_Status.ShowError();
      return FALSE;
    }
    m_Status.SetText("Setup could not determine if you have the application 'Microsoft Exchange Administrator' "
                     "installed.\nIt must be installed in order to install Kelvanta Deskorvo.");
    m_Status.AddLine(m_FileSystem.GetStatusText(), TRUE);
    const int nAnswer = m_Status.AskAbortRetryIgnore();
    if (nAnswer == IDABORT) return FALSE;
    if (nAnswer == IDIGNORE) return TRUE;
  }
}

BOOL CSetupDlg::ChooseInstallFolder() {
  const CString purivox = CRegistryKey::GetAppPath("Purivox");
  const CString kelvanta = CRegistryKey::GetAppPath("Kelvanta");
  if (m_strProductCode == "PX" && !purivox.IsEmpty()) {
    m_strInstallFolder = purivox;
    return TRUE;
  }
  if (!kelvanta.IsEmpty()) {
    m_strInstallFolder = kelvanta;
    return TRUE;
  }
  if (!purivox.IsEmpty()) {
    m_strInstallFolder = purivox;
    return TRUE;
  }
  if (m_bSilent) return TRUE;
  for (;;) {
    RemoveTrailingBackslash(m_strInstallFolder);
    CKLVDialog page(kFolderPage, this);
    page.BindControl(BIND_TEXT, 1115, &m_strInstallFolder);
    page.SetBrowseDirButton(269, 1115);
    if (page.DoModal() != IDOK) return FALSE;
    if (m_strInstallFolder.Right(8).CompareNoCase("Kelvanta") != 0) {
      AddTrailingBackslash(m_strInstallFolder);
      m_strInstallFolder += "Kelvanta";
    }
    if (m_FileSystem.MakeDirectory(m_strInstallFolder)) break;
    ::MessageBoxA(m_hWnd, m_FileSystem.GetStatusText(), "Setup", MB_OK | MB_ICONERROR);
  }
  AddTrailingBackslash(m_strInstallFolder);
  return TRUE;
}

void CSetupDlg::ShowFinishPage() {
  if (m_bSilent) return;
  CString label = "&View important information about " + m_strProductName;
  int bView = 1;
  const CString readMe = "ReadMe-" + m_strProductCode + ".txt";
  if (!m_strProductName.IsEmpty() && IsFileListed(readMe)) {
    CKLVDialog page(kFinishInfoPage, this);
    page.BindControl(BIND_CHECK, 1143, &bView);
    page.SetControlText(1143, label);
    if (!m_strFinishNotice.IsEmpty()) page.SetControlText(1157, m_strFinishNotice);
    page.DoModal();
  } else {
    CKLVDialog page(kFinishPage, this);
    if (!m_strFinishNotice.IsEmpty()) page.SetControlText(1157, m_strFinishNotice);
    page.DoModal();
    bView = 0;
  }
  if (bView == 1 &&
      !m_FileSystem.RunProgram(m_FileSystem.m_strWindowsFolder, "Notepad.exe", m_strInstallFolder + readMe,
                               NORMAL_PRIORITY_CLASS, TRUE)) {
    m_FileSystem.m_Status.ShowWarning(FALSE);
  }
}
