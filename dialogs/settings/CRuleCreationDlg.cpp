// The Management Rule Creation window.
#include "dialogs/settings/CRuleCreationDlg.h"

#include "dialogs/settings/CFolderBrowseDlg.h"
#include "dialogs/settings/CRuleConditionsDlg.h"
#include "dialogs/settings/RuleDescriptionLinks.h"
#include "engine/CConfigZB.h"

namespace {

const int kTemplate = 167;
const int kReadState = 1124;
const int kFolderText = 1125;
const int kBrowse = 3;
const int kDefaultAgeRadio = 1147;
const int kOwnAgeRadio = 1146;
const int kAmountEdit = 1000;
const int kAmountSpin = 1003;
const int kUnit = 1004;
const int kConditions = 4;
const int kExceptions = 5;
const int kDescription = 1030;
const int kBrowseTemplate = 135;
const int kMaxAge = 1000;

}  // namespace

CRuleCreationDlg* CRuleCreationDlg::s_pCurrent = NULL;

CRuleCreationDlg::CRuleCreationDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent), m_pSourceRule(NULL), m_pConfig(NULL), m_pDescription(NULL) {
  SetupDescriptionLinks(m_HotSpots, OnHotSpotClick);
  InstallConditionEditors();
  s_pCurrent = this;
}

CRuleCreationDlg::~CRuleCreationDlg() {
  if (s_pCurrent == this) s_pCurrent = NULL;
}

CMapiSession* CRuleCreationDlg::Session() { return m_pConfig ? &m_pConfig->m_Session : NULL; }

void CRuleCreationDlg::SetupControls(CConfigZB* pConfig, CKLVRule* pRule) {
  m_pConfig = pConfig;
  m_pSourceRule = pRule;
  m_WorkingRule.CopyFrom(Session(), *pRule);
  m_WorkingRule.m_bOwnAge = pRule->m_bOwnAge;
  m_WorkingRule.m_nReadState = pRule->m_nReadState;
  m_WorkingRule.m_nAgeUnit = pRule->m_nAgeUnit;
  m_WorkingRule.m_nAmount = pRule->m_nAmount;
  // The working rule holds a reference of its own on the open folder, so that Browse or
  // Cancel never leaves the source rule's folder released.
  m_WorkingRule.m_TargetFolder.ShareOpenFolder(pRule->m_TargetFolder);
  m_WorkingRule.m_strTargetFolderText = pRule->m_strTargetFolderText;
  m_strFolderText = m_WorkingRule.m_TargetFolder.m_strName;

  int nMaxAge = kMaxAge;
  BOOL bHoursOnly = FALSE;
  if (pConfig && pConfig->m_Admin.bForceOldMailDays) {
    nMaxAge = pConfig->m_General.nDefaultOldAmount;
    if (pConfig->m_General.nDefaultOldType == 0) {
      m_WorkingRule.m_nAgeUnit = 0;
      bHoursOnly = TRUE;
    }
  }

  CStringArray states;
  for (const char* state : {"Read", "Not Read", "Read or Not Read", "Replied To", "Forwarded"}) states.Add(state);
  BindControl(BIND_COMBO_INDEX, kReadState, &m_WorkingRule.m_nReadState);
  SetComboStrings(kReadState, states);
  BindControl(BIND_STATIC, kFolderText, &m_strFolderText);
  BindControl(BIND_BUTTON, kBrowse, NULL);
  BindControl(BIND_RADIO, kDefaultAgeRadio, &m_WorkingRule.m_bOwnAge);
  SetRadioValue(kDefaultAgeRadio, 0);
  BindControl(BIND_RADIO, kOwnAgeRadio, &m_WorkingRule.m_bOwnAge);
  SetRadioValue(kOwnAgeRadio, 1);
  BindControl(BIND_PLACEHOLDER, kAmountEdit, NULL, kOwnAgeRadio);
  BindControl(BIND_SPIN, kAmountSpin, &m_WorkingRule.m_nAmount, kOwnAgeRadio);
  SetRange(kAmountSpin, 0, nMaxAge);
  CStringArray units;
  units.Add("hour(s)");
  units.Add("day(s)");
  BindControl(BIND_COMBO_INDEX, kUnit, &m_WorkingRule.m_nAgeUnit, kOwnAgeRadio, 0, 0, bHoursOnly);
  SetComboStrings(kUnit, units);
  BindControl(BIND_BUTTON, kConditions, NULL);
  BindControl(BIND_BUTTON, kExceptions, NULL);
  BindControl(BIND_HOTSPOTS, kDescription, &m_pDescription);

  for (int nId : {1165, 1170, 1171, 1173, 1169}) AddAnchor(nId, 1, 0, 0, 0);
  AddAnchor(kFolderText, 1, 0, 0, 0);
  AddAnchor(kBrowse, 0, 0, 1, 0);
  AddAnchor(kDescription, 1, 1, 0, 0);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
}

BOOL CRuleCreationDlg::OnInitDialog() {
  BOOL bResult = CKLVDialog::OnInitDialog();
  RefreshDescription();
  return bResult;
}

void CRuleCreationDlg::RefreshDescription() { ShowRuleDescription(m_WorkingRule, m_HotSpots); }

int CRuleCreationDlg::OnHotSpotClick(int, DWORD_PTR dwItemData) {
  if (CRuleCreationDlg* pThis = s_pCurrent) ConfigureDescriptionLine(pThis, dwItemData, pThis->Session());
  return 0;
}

int CRuleCreationDlg::OnComboSelChange(int, int) {
  UpdateBoundData(FALSE);
  RefreshDescription();
  return 0;
}

int CRuleCreationDlg::OnRadioChange(int, int) {
  UpdateBoundData(FALSE);
  RefreshDescription();
  return 0;
}

int CRuleCreationDlg::OnSpinChange(int nSpinId, int) {
  CDWordArray ids;
  ids.Add(DWORD(nSpinId));
  UpdateBoundData(FALSE, &ids);
  RefreshDescription();
  return 0;
}

void CRuleCreationDlg::OnButton(int nId) {
  switch (nId) {
    case kBrowse: BrowseTargetFolder(); break;
    case kConditions: ShowConditions(); break;
    case kExceptions: ShowExceptions(); break;
    default: CKLVDialog::OnButton(nId); break;
  }
}

BOOL CRuleCreationDlg::GetSinglePersonName(int nType, CString& name) {
  CKLVRuleCondition* pCondition = m_WorkingRule.FindCondition(nType);
  if (!pCondition || !pCondition->m_bInUse || pCondition->m_People.GetUserCount() != 1) return FALSE;
  name = pCondition->m_People.GetUser(0)->m_strDisplayName;
  return TRUE;
}

void CRuleCreationDlg::BrowseTargetFolder() {
  CFolderBrowseDlg dlg(kBrowseTemplate, this);
  dlg.m_bShowDeletedItems = 1;
  CString name;
  if (GetSinglePersonName(0, name) || GetSinglePersonName(1, name)) dlg.m_strNewFolderName = name;
  dlg.SetupSingleSelect(Session(), &m_WorkingRule.m_TargetFolder);
  // A folder chosen here replaces whatever text the rule brought for its folder.
  if (dlg.DoModal() == IDOK) m_WorkingRule.m_strTargetFolderText.Empty();
  m_strFolderText = m_WorkingRule.m_TargetFolder.m_strName;
  SetDlgItemText(kFolderText, m_strFolderText);
  if (CControlBinding* pFolder = FindBinding(kFolderText)) pFolder->m_TextShadow = m_strFolderText;
  RefreshDescription();
}

void CRuleCreationDlg::ShowConditions() { EditConditions(FALSE); }

void CRuleCreationDlg::ShowExceptions() { EditConditions(TRUE); }

void CRuleCreationDlg::EditConditions(BOOL bExceptions) {
  CRuleConditionsDlg dlg(this);
  dlg.m_pConfig = m_pConfig;
  CIndexedArray<CKLVRuleCondition>& entries = bExceptions ? m_WorkingRule.m_Exceptions : m_WorkingRule.m_Conditions;
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) entries[i].m_pParentWindow = this;
  dlg.m_bExceptionsMode = bExceptions;
  dlg.SetupControls(&m_WorkingRule);
  dlg.DoModal();
  RefreshDescription();
}

BOOL CRuleCreationDlg::OnApply() {
  UpdateBoundData(FALSE);
  CString incomplete = IncompleteConditionMessage(m_WorkingRule);
  if (!incomplete.IsEmpty()) {
    m_Status.SetText(incomplete);
    m_Status.ShowError();
    return FALSE;
  }
  CKLVRule& source = *m_pSourceRule;
  source.CopyFrom(Session(), m_WorkingRule);
  source.m_bOwnAge = m_WorkingRule.m_bOwnAge;
  source.m_nReadState = m_WorkingRule.m_nReadState;
  source.m_nAgeUnit = m_WorkingRule.m_nAgeUnit;
  source.m_nAmount = m_WorkingRule.m_nAmount;
  source.m_strDescription = m_WorkingRule.m_strDescription;
  source.m_strTargetFolderText = m_WorkingRule.m_strTargetFolderText;
  // The source rule takes over the working rule's reference on the open folder.
  source.m_TargetFolder.Close();
  source.m_TargetFolder.m_pFolder = m_WorkingRule.m_TargetFolder.m_pFolder;
  m_WorkingRule.m_TargetFolder.m_pFolder = NULL;
  source.m_TargetFolder.CopyIdentity(m_WorkingRule.m_TargetFolder);
  return TRUE;
}

void CRuleCreationDlg::OnCancel() {
  m_WorkingRule.m_TargetFolder.Close();
  CKLVDialog::OnCancel();
}
