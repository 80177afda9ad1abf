// The rule examination: Management Rules that differ only in the people they name, shown as
// sets in a tree, and "Yes" joining each set into its first rule.
#pragma once

#include "dialogs/framework/CKLVDialog.h"
#include "platform/mfc/CMapStringToPtr.h"
#include "platform/mfc/CStringArray.h"

class CConfigZB;
class CKLVRule;

class CExamineRulesDlg : public CKLVDialog {
 public:
  explicit CExamineRulesDlg(CWnd* pParent);
  ~CExamineRulesDlg() override;

  // Builds the groups; FALSE (with the reason in the status text) when no two rules join.
  BOOL FindRuleGroups();
  static CString GetGroupKey(CKLVRule* pRule);
  BOOL OnInitDialog() override;
  void OnFillTreeCtrl(int nTreeId, CKLVTreeCtrl* pTree) override;
  void AddGroupToTree(CPtrArray* pGroup);
  BOOL OnApply() override;

  CConfigZB* m_pConfig;
  // Grouping key -> CPtrArray* of rules in list order (owned).
  CMapStringToPtr m_Groups;
  CKLVTreeCtrl m_Tree;

 private:
  void ClearGroups();
};
