#include "dialogs/settings/CStartupWizard.h"

#include "corelib/CFileSystem.h"
#include "dialogs/settings/CAssocImportDlg.h"
#include "dialogs/settings/CFolderBrowseDlg.h"
#include "engine/CConfigZB.h"

namespace {

enum {
  kFrame = 195,
  kNext = 3,
  kBack = 4,
  kBrowse = 5,
  kRemove = 9,
  kOldAmount = 1000,
  kOldAmountSpin = 1003,
  kOldType = 1004,
  kReceivedName = 1010,
  kSentName = 1011,
  kWelcome1 = 1106,
  kWelcome2 = 1107,
  kWelcome3 = 1108,
  kAddAddress = 1118,
  kFolderName = 1125,
  kAddresses = 1126,
  kSkipMissing = 1209,
  kSeparate = 1199,
  kTogether = 1200,
  kImportYes = 1223,
  kImportNo = 1224,
  kBlankNote = 1225,
  kOneFolderBrowse = 135,
  kAddDialog = 149,
  kAddEdit = 1066,
};

}  // namespace

CStartupWizard::CStartupWizard(CWnd* pOwner)
    : CKLVWizard(kFrame, NULL),
      m_pOwner(pOwner),
      m_pConfig(NULL),
      m_nAssocPage(-1),
      m_nTipsPage(-1),
      m_nImportAssociations(1),
      m_nSkipMissingFolders(0) {}

CStartupWizard::~CStartupWizard() = default;

void CStartupWizard::SetupControls() {
  InitWizard("Zorbel", 0, 0, kNext, kBack);
  for (UINT nTemplate : {200u, 201u, 196u, 197u, 198u}) AddPage(nTemplate);
  m_nAssocPage = AddPage(221);
  m_nTipsPage = AddPage(202);
  BindControl(BIND_BUTTON, kBrowse, NULL);
}

BOOL CStartupWizard::OnInitDialog() {
  CKLVWizard::OnInitDialog();
  CenterOver(m_pOwner, m_pConfig && m_pConfig->m_General.bAlwaysOnTop);
  return TRUE;
}

CString CStartupWizard::OldMailFolderName() const {
  return m_pConfig ? m_pConfig->m_General.DefaultLocFolder.m_strName : CString();
}

void CStartupWizard::OnSetupPage(CKLVDialog* pPage, int nIndex) {
  if (!m_pConfig) return;
  CConfigZB::GeneralSettings& general = m_pConfig->m_General;
  if (nIndex == m_nAssocPage) {
    pPage->BindControl(BIND_RADIO, kImportYes, &m_nImportAssociations);
    pPage->SetRadioValue(kImportYes, 1);
    pPage->BindControl(BIND_RADIO, kImportNo, &m_nImportAssociations);
    pPage->SetRadioValue(kImportNo, 0);
    pPage->BindControl(BIND_CHECK, kSkipMissing, &m_nSkipMissingFolders, kImportYes);
    return;
  }
  switch (nIndex) {
    case 0:
      pPage->BindControl(BIND_STATIC, kWelcome1, NULL);
      pPage->SetControlText(kWelcome1,
                            "Thank you for installing Kelvanta Zorbel 6.0.  Your life is about to get a whole lot easier "
                            "when it comes to managing your e-mail.");
      pPage->BindControl(BIND_STATIC, kWelcome2, NULL);
      pPage->SetControlText(kWelcome2,
                            "To get you started using Zorbel quickly, Zorbel has created two new folders in your main "
                            "mailbox / PST.  These two folders are called \"Old E-mail\" and \"Junk E-mail\".  Zorbel "
                            "will use these folders to help you organize your e-mail more effectively.");
      pPage->BindControl(BIND_STATIC, kWelcome3, NULL);
      pPage->SetControlText(kWelcome3,
                            "Now that we are ready to start organizing your mail, please answer the following "
                            "questions so Zorbel will have a better idea of how you work.");
      break;
    case 1: {
      pPage->BindControl(BIND_PLACEHOLDER, kOldAmount, NULL);
      pPage->BindControl(BIND_SPIN, kOldAmountSpin, &general.nDefaultOldAmount);
      pPage->SetRange(kOldAmountSpin, 1, 1000);
      CStringArray units;
      units.Add("hour(s)");
      units.Add("day(s)");
      pPage->BindControl(BIND_COMBO_INDEX, kOldType, &general.nDefaultOldType);
      pPage->SetComboStrings(kOldType, units);
      break;
    }
    case 2:
      pPage->BindControl(BIND_RADIO, kSeparate, &general.bCreateSentReceived);
      pPage->SetRadioValue(kSeparate, 1);
      pPage->BindControl(BIND_RADIO, kTogether, &general.bCreateSentReceived);
      pPage->SetRadioValue(kTogether, 0);
      pPage->BindControl(BIND_TEXT, kSentName, &general.strSentName, kSeparate);
      pPage->BindControl(BIND_TEXT, kReceivedName, &general.strReceivedName, kSeparate);
      pPage->BindControl(BIND_STATIC_NOINIT, kBlankNote, NULL, kSeparate);
      break;
    case 3:
      pPage->BindControl(BIND_LISTBOX, kAddresses, &general.EmailAddresses);
      pPage->BindControl(BIND_BUTTON, kAddAddress, NULL);
      pPage->SetAddStringButton(kAddAddress, kAddDialog, kAddEdit, kAddresses);
      pPage->BindControl(BIND_BUTTON, kRemove, NULL);
      pPage->SetRemoveStringsButton(kRemove, kAddresses);
      break;
    case 4:
      m_strFolderName = OldMailFolderName();
      pPage->BindControl(BIND_TEXT, kFolderName, &m_strFolderName);
      pPage->SetReadOnly(kFolderName, TRUE);
      pPage->BindControl(BIND_BUTTON, kBrowse, NULL);
      break;
    default: break;
  }
}

void CStartupWizard::OnButton(int nId) {
  if (nId != kBrowse) {
    CKLVWizard::OnButton(nId);
    return;
  }
  if (!m_pConfig) return;
  CFolderBrowseDlg browse(kOneFolderBrowse, this);
  browse.SetupSingleSelect(&m_pConfig->m_Session, &m_pConfig->m_General.DefaultLocFolder);
  browse.DoModal();
  m_strFolderName = OldMailFolderName();
  if (CWnd* pName = FindDlgItem(kFolderName)) pName->SetWindowText(m_strFolderName);
}

BOOL CStartupWizard::FindAssociationProfile() {
  m_strAssocProfile.Empty();
  CAssocImportDlg finder(this);
  finder.m_pConfig = m_pConfig;
  if (!finder.FindAssociationProfiles()) return FALSE;
  CString own = m_pConfig->m_strProfileName;
  CFileSystem::MakeSafeFileName(own, " ");
  own.MakeUpper();
  for (INT_PTR i = 0; i < finder.m_Profiles.GetSize(); ++i) {
    CString listed = finder.m_Profiles[i];
    listed.MakeUpper();
    if (listed == own) {
      m_strAssocProfile = finder.m_Profiles[i];
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CStartupWizard::RunAssociationImport(BOOL bQuestionOnly) {
  CAssocImportDlg import(this);
  import.m_pConfig = m_pConfig;
  import.m_Profiles.Add(m_strAssocProfile);
  import.m_nProfile = 0;
  import.m_nOverwrite = 0;
  import.m_nSkipMissingFolders = m_nSkipMissingFolders;
  return import.ImportAssociations(!bQuestionOnly, bQuestionOnly);
}

void CStartupWizard::RetireAssociationFiles() {
  CFileSystem files;
  for (const char* kind : {" - ZBAssoc", " - ZBWildcardAssoc"}) {
    const CString base = m_pConfig->m_strDataFolder + m_strAssocProfile + kind;
    BOOL bFound = FALSE;
    if (!files.FileExists(base + ".dat", bFound) || !bFound) continue;
    // A failure asks Retry/Cancel; Cancel does not keep the wizard from finishing.
    files.MoveOneFile(base + ".dat", base + ".zb3");
  }
}

BOOL CStartupWizard::OnLeavePage(CKLVDialog*, int nIndex) {
  if (!m_pConfig) return TRUE;
  if (nIndex == 4 && m_nAssocPage >= 0) {
    if (!FindAssociationProfile()) {
      RemovePage(m_nAssocPage);
      m_nAssocPage = -1;
      --m_nTipsPage;
    }
    return TRUE;
  }
  if (nIndex == m_nAssocPage && m_nImportAssociations == 1) return RunAssociationImport(TRUE);
  return TRUE;
}

BOOL CStartupWizard::WriteConfiguration() {
  if (m_pConfig->WriteAll()) return TRUE;
  m_Status.SetText(m_pConfig->m_Status.GetText());
  m_Status.ShowError();
  return FALSE;
}

BOOL CStartupWizard::OnFinish() {
  if (!m_pConfig || !WriteConfiguration()) return FALSE;
  if (m_nAssocPage >= 0 && m_nImportAssociations == 1) {
    if (!RunAssociationImport(FALSE) || !WriteConfiguration()) return FALSE;
    RetireAssociationFiles();
  }
  return TRUE;
}
