// The Management Rule Creation window: one rule's read state, target folder and age, and the
// conditions and exceptions it uses, with the rule in words below whose links open the
// conditions' editors. It edits a copy of the rule and writes the copy back only when the user
// confirms and every condition in use is configured.
#pragma once

#include "dialogs/framework/CKLVDialog.h"
#include "rules/CKLVRule.h"

class CConfigZB;

class CRuleCreationDlg : public CKLVDialog {
 public:
  explicit CRuleCreationDlg(CWnd* pParent);
  ~CRuleCreationDlg() override;

  // Once before DoModal: the profile's configuration and the rule to edit (the caller's).
  void SetupControls(CConfigZB* pConfig, CKLVRule* pRule);

  BOOL OnInitDialog() override;
  void OnCancel() override;
  int OnComboSelChange(int nId, int nIndex) override;
  int OnRadioChange(int nRadioId, int nValue) override;
  int OnSpinChange(int nSpinId, int nValue) override;
  BOOL OnApply() override;
  void OnButton(int nId) override;

  void RefreshDescription();
  void BrowseTargetFolder();
  void ShowConditions();
  void ShowExceptions();
  static int OnHotSpotClick(int nItem, DWORD_PTR dwItemData);

  CKLVRule* m_pSourceRule;
  CKLVRule m_WorkingRule;
  CConfigZB* m_pConfig;
  CKLVListBoxHotSpots* m_pDescription;
  CString m_strFolderText;

  // The window constructed last; the description list's click callback reaches it here.
  static CRuleCreationDlg* s_pCurrent;

 private:
  CMapiSession* Session();
  void EditConditions(BOOL bExceptions);
  // The name of the one person of the working rule's people condition of that type, when it
  // is in use and lists exactly one.
  BOOL GetSinglePersonName(int nType, CString& name);
};
