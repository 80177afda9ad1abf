// The Conditions window.
#include "dialogs/settings/CRuleConditionsDlg.h"

#include "dialogs/settings/RuleDescriptionLinks.h"
#include "engine/CConfigZB.h"

namespace {

const int kTemplate = 169;
const int kEntryList = 1127;
const int kDescription = 1030;
const int kHelp = 1070;

}  // namespace

CRuleConditionsDlg* CRuleConditionsDlg::s_pCurrent = NULL;

CRuleConditionsDlg::CRuleConditionsDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent),
      m_pConfig(NULL),
      m_pTargetRule(NULL),
      m_bFilling(1),
      m_bExceptionsMode(0),
      m_pDescription(NULL),
      m_hList(NULL) {
  SetupDescriptionLinks(m_HotSpots, OnHotSpotClick);
  s_pCurrent = this;
}

CRuleConditionsDlg::~CRuleConditionsDlg() {
  if (s_pCurrent == this) s_pCurrent = NULL;
}

void CRuleConditionsDlg::SetupControls(CKLVRule* pRule) {
  m_pTargetRule = pRule;
  m_OwnRule.CopyFrom(m_pConfig ? &m_pConfig->m_Session : NULL, *pRule);
  BindControl(BIND_LISTVIEW, kEntryList, NULL);
  BindControl(BIND_HOTSPOTS, kDescription, &m_pDescription);
  BindControl(BIND_BUTTON, kHelp, NULL);
  SetHelpButton(kHelp, "ZBHelp\\ZB-MR.htm", this);
  AddAnchor(kEntryList, 1, 1, 0, 0);
  AddAnchor(1169, 0, 0, 0, 1);
  AddAnchor(kDescription, 1, 0, 0, 1);
  AddAnchor(kHelp, 0, 0, 0, 1);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
}

BOOL CRuleConditionsDlg::OnInitDialog() {
  BOOL bResult = CKLVDialog::OnInitDialog();
  RefreshDescription();
  return bResult;
}

CIndexedArray<CKLVRuleCondition>& CRuleConditionsDlg::ShownEntries() {
  return m_bExceptionsMode ? m_OwnRule.m_Exceptions : m_OwnRule.m_Conditions;
}

void CRuleConditionsDlg::OnFillListCtrl(int nListId, CKLVListCtrl* pList) {
  if (nListId == kEntryList) FillConditionList(pList);
}

void CRuleConditionsDlg::FillConditionList(CKLVListCtrl* pList) {
  pList->SetNameColumn(TRUE, LIST_TEXT);
  m_hList = pList->GetSafeHwnd();
  m_bFilling = 1;
  pList->SetCheckBoxes(TRUE);
  pList->DeleteAllItems();
  CIndexedArray<CKLVRuleCondition>& entries = ShownEntries();
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
    CString text = entries[i].m_strDescription;
    text.Replace('%', '\'');
    text.Remove('$');
    CListRow row(1);
    row.SetCellText(0, text);
    pList->AddRow(-1, row, &entries[i], -1, FALSE);
  }
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) pList->CheckItem(int(i), entries[i].m_bInUse);
  m_bFilling = 0;
  RefreshDescription();
}

void CRuleConditionsDlg::OnListItemChanged(int nListId, CKLVListCtrl* pList, void*) {
  if (nListId != kEntryList || m_bFilling) return;
  CIndexedArray<CKLVRuleCondition>& entries = ShownEntries();
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) entries[i].m_bInUse = FALSE;
  for (int item = 0; item < pList->GetItemCount(); ++item)
    if (pList->GetCheck(item))
      if (CKLVRuleCondition* pEntry = static_cast<CKLVRuleCondition*>(pList->GetItemData(item))) pEntry->m_bInUse = TRUE;
  RefreshDescription();
}

void CRuleConditionsDlg::RefreshDescription() { ShowRuleDescription(m_OwnRule, m_HotSpots); }

int CRuleConditionsDlg::OnHotSpotClick(int, DWORD_PTR dwItemData) {
  CRuleConditionsDlg* pThis = s_pCurrent;
  if (!pThis) return 0;
  ConfigureDescriptionLine(pThis, dwItemData, pThis->m_pConfig ? &pThis->m_pConfig->m_Session : NULL);
  return 0;
}

BOOL CRuleConditionsDlg::OnApply() {
  if (m_OwnRule.HasFromCondition() && m_OwnRule.HasSentToCondition()) {
    m_Status.SetText("'Received From' and 'Sent To' conditions cannot be used at the same time in a Management Rule.");
    m_Status.ShowError();
    return FALSE;
  }
  CString incomplete = IncompleteConditionMessage(m_OwnRule);
  if (!incomplete.IsEmpty()) {
    m_Status.SetText(incomplete);
    m_Status.ShowError();
    return FALSE;
  }
  m_pTargetRule->CopyFrom(m_pConfig ? &m_pConfig->m_Session : NULL, m_OwnRule);
  return TRUE;
}
