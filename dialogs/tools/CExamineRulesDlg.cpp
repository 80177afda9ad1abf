// The rule examination: grouping keys, the tree of sets and the joining of each set.
#include "dialogs/tools/CExamineRulesDlg.h"

#include "engine/CConfigZB.h"
#include "rules/CKLVRule.h"

namespace {
// Groups rules under a text key made of their settings, shows the groups as a tree and joins each
// group into one rule. FindRuleGroups must run first, with m_pConfig set: it fills m_Groups, drops
// groups of one and binds the controls if something is left. OnFillTreeCtrl then draws the groups,
// and OnApply copies people into the first rule of each, removes the others and saves the
// configuration. The groups own their pointer arrays but not the rules, which belong to the
// configuration's list.
const int kTemplate = 230;
const int kTree = 1010;
const int kQuestion = 1166;
const int kFromPeople = 0;
const int kSentToPeople = 1;

CString Decimal(LONG value) {
  CString text;
  text.Format("%d", int(value));
  return text;
}
}  // namespace

CExamineRulesDlg::CExamineRulesDlg(CWnd* pParent) : CKLVDialog(kTemplate, pParent), m_pConfig(NULL) {}

CExamineRulesDlg::~CExamineRulesDlg() { ClearGroups(); }

// Deletes the arrays but not the rules in them. RemoveAll alone would drop the void pointers and
// leak the arrays.
void CExamineRulesDlg::ClearGroups() {
  POSITION pos = m_Groups.GetStartPosition();
  while (pos != NULL) {
    CString key;
    void* pGroup = NULL;
    m_Groups.GetNextAssoc(pos, key, pGroup);
    delete static_cast<CPtrArray*>(pGroup);
  }
  m_Groups.RemoveAll();
}

CString CExamineRulesDlg::GetGroupKey(CKLVRule* pRule) {
  CString key;
  key.Format("%d%d%d%d", int(pRule->m_nReadState), int(pRule->m_bOwnAge), int(pRule->m_nAgeUnit), int(pRule->m_nAmount));
  key += pRule->m_TargetFolder.m_StoreEntryID.ToHex();
  key += pRule->m_TargetFolder.m_EntryID.ToHex();
  for (INT_PTR i = 0; i < pRule->m_Conditions.GetSize(); ++i) {
    CKLVRuleCondition& condition = pRule->m_Conditions[i];
    // Conditions not in use add nothing to the key, so they cannot keep two rules apart.
    if (!condition.m_bInUse) continue;
    key += Decimal(condition.m_nType);
    if (condition.m_nType == kSentToPeople) key += Decimal(condition.m_nChoice);
    // A from condition gives just its type, so rules naming different senders can share a key.
    if (condition.m_nType != kFromPeople) key += condition.BuildDescription();
  }
  for (INT_PTR i = 0; i < pRule->m_Exceptions.GetSize(); ++i) {
    CKLVRuleCondition& exception = pRule->m_Exceptions[i];
    if (!exception.m_bInUse) continue;
    // An exception adds its description whatever its type, so rules whose exceptions read
    // differently stay apart.
    key += Decimal(exception.m_nType) + "!" + exception.BuildDescription();
  }
  return key;
}

BOOL CExamineRulesDlg::FindRuleGroups() {
  ClearGroups();
  CRuleList& rules = m_pConfig->m_RuleList;
  for (int i = 0; i < rules.GetCount(); ++i) {
    CKLVRule* pRule = rules.GetRule(i);
    // Equal answers mean the rule has both kinds of people condition or neither. Exactly one is
    // needed, since joining works on a single people condition.
    if (pRule->HasFromCondition() == pRule->HasSentToCondition()) continue;
    const CString key = GetGroupKey(pRule);
    void* pGroup = NULL;
    if (!m_Groups.Lookup(key, pGroup)) {
      pGroup = new CPtrArray;
      m_Groups[key] = pGroup;
    }
    static_cast<CPtrArray*>(pGroup)->Add(pRule);
  }
  CStringArray single;
  POSITION pos = m_Groups.GetStartPosition();
  while (pos != NULL) {
    CString key;
    void* pGroup = NULL;
    m_Groups.GetNextAssoc(pos, key, pGroup);
    // Keys are collected here and removed in a second loop, so the map is not changed while it is
    // being walked.
    if (static_cast<CPtrArray*>(pGroup)->GetSize() < 2) single.Add(key);
  }
  for (INT_PTR i = 0; i < single.GetSize(); ++i) {
    void* pGroup = NULL;
    m_Groups.Lookup(single[i], pGroup);
    delete static_cast<CPtrArray*>(pGroup);
    m_Groups.RemoveKey(single[i]);
  }
  if (m_Groups.GetCount() == 0) {
    m_Status.SetText("All of your Management Rules have unique settings.\nNo rules can be joined together.");
    return FALSE;
  }
  BindControl(BIND_TREEVIEW, kTree, NULL);
  AddAnchor(0xFFFF, 1, 0, 0, 0);
  AddAnchor(kTree, 1, 1, 0, 0);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
  AddAnchor(kQuestion, 0, 0, 0, 1);
  return TRUE;
}

BOOL CExamineRulesDlg::OnInitDialog() {
  CKLVDialog::OnInitDialog();
  if (m_hWnd) ShowWindow(SW_SHOWMAXIMIZED);
  return TRUE;
}

void CExamineRulesDlg::OnFillTreeCtrl(int nTreeId, CKLVTreeCtrl*) {
  if (nTreeId != kTree) return;
  m_Tree.Attach(GetDlgItem(kTree));
  POSITION pos = m_Groups.GetStartPosition();
  while (pos != NULL) {
    CString key;
    void* pGroup = NULL;
    m_Groups.GetNextAssoc(pos, key, pGroup);
    AddGroupToTree(static_cast<CPtrArray*>(pGroup));
  }
  // The map yields its keys in no particular order, so the top level is sorted once the groups are
  // in.
  m_Tree.SortChildren(NULL);
}

void CExamineRulesDlg::AddGroupToTree(CPtrArray* pGroup) {
  // FindRuleGroups keeps groups of two or more, so element 0 exists; its description stands for
  // the whole group.
  CKLVRule* pFirst = static_cast<CKLVRule*>(pGroup->GetAt(0));
  CString description;
  pFirst->Describe(NULL, FALSE, &description, " ", TRUE);
  HTREEITEM hGroup = NULL;
  m_Tree.InsertItem(description, NULL, 0, 0, NULL, &hGroup, FALSE);
  for (INT_PTR i = 0; i < pGroup->GetSize(); ++i) {
    CKLVRule* pRule = static_cast<CKLVRule*>(pGroup->GetAt(i));
    CKLVRuleCondition* pPeople = pRule->FindCondition(pRule->HasSentToCondition() ? kSentToPeople : kFromPeople);
    // Rule items carry their rule as item data, while the group item above them carries NULL.
    m_Tree.InsertItem(pPeople ? pPeople->GetDescriptionText() : CString(), hGroup, 0, 0, pRule, NULL, FALSE);
  }
  m_Tree.SortChildren(hGroup);
  m_Tree.Expand(hGroup, TVE_EXPAND);
}

BOOL CExamineRulesDlg::OnApply() {
  CRuleList& rules = m_pConfig->m_RuleList;
  CMapPtrToPtr removed;
  POSITION pos = m_Groups.GetStartPosition();
  while (pos != NULL) {
    CString key;
    void* pData = NULL;
    m_Groups.GetNextAssoc(pos, key, pData);
    CPtrArray& group = *static_cast<CPtrArray*>(pData);
    // Element 0 is the rule that came first in the list, and it survives. In a group of three the
    // other two are marked in removed, and the list ends up two shorter.
    CKLVRule* pKept = static_cast<CKLVRule*>(group[0]);
    const int nType = pKept->HasSentToCondition() ? kSentToPeople : kFromPeople;
    CKLVRuleCondition* pKeptPeople = pKept->FindCondition(nType);
    for (INT_PTR i = 1; i < group.GetSize(); ++i) {
      CKLVRule* pRule = static_cast<CKLVRule*>(group[i]);
      CKLVRuleCondition* pPeople = pRule->FindCondition(nType);
      if (pKeptPeople && pPeople) pKeptPeople->m_People.CopyUsers(pPeople->m_People, FALSE);
      // The rule is just marked here; it leaves the list in the loop below, after its people have
      // been read.
      removed[pRule] = pRule;
    }
  }
  // From the end, so that the rules still to be looked at keep their places.
  for (int i = rules.GetCount() - 1; i >= 0; --i) {
    void* pDummy = NULL;
    if (removed.Lookup(rules.GetRule(i), pDummy)) rules.RemoveRule(rules.GetRule(i), NULL);
  }
  // The arrays still point at the rules just removed, so they are dropped as well.
  ClearGroups();
  m_pConfig->WriteAll();
  return TRUE;
}
