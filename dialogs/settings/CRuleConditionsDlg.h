// The Conditions window: which conditions of the catalogue a Management Rule uses, or in its
// exceptions mode which exceptions, with the rule in words below the list so that each ticked
// entry's value can be set through its link. It edits a copy of the rule and hands the copy
// back only when the copy passes its checks.
#pragma once

#include "dialogs/framework/CKLVDialog.h"
#include "rules/CKLVRule.h"

class CConfigZB;

class CRuleConditionsDlg : public CKLVDialog {
 public:
  explicit CRuleConditionsDlg(CWnd* pParent);
  ~CRuleConditionsDlg() override;

  // Remembers the rule, copies it and declares the window; the configuration and the mode are
  // set before this.
  void SetupControls(CKLVRule* pRule);

  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void OnListItemChanged(int nListId, CKLVListCtrl* pList, void* pItemData) override;
  void OnFillListCtrl(int nListId, CKLVListCtrl* pList) override;

  void FillConditionList(CKLVListCtrl* pList);
  void RefreshDescription();
  static int OnHotSpotClick(int nItem, DWORD_PTR dwItemData);

  CConfigZB* m_pConfig;
  CKLVRule* m_pTargetRule;
  CKLVRule m_OwnRule;
  int m_bFilling;
  int m_bExceptionsMode;
  CKLVListBoxHotSpots* m_pDescription;
  HWND m_hList;

  // The window constructed last; the description list's click callback reaches it here.
  static CRuleConditionsDlg* s_pCurrent;

 private:
  CIndexedArray<CKLVRuleCondition>& ShownEntries();
};
