// The Management Rules window: the profile's ordered rule list (create, change, rename,
// delete, reorder, switch on and off, suspend all) with each rule in words, the two Default
// Rules and the Archive Rules. It edits the profile's live configuration object; rule
// creation, change and renaming are written at once, everything else when the window closes.
#pragma once

#include "dialogs/framework/CKLVDialog.h"
#include "rules/CKLVRule.h"

class CConfigZB;
class CKLVProgressDlg;

class CManagementRulesDlg : public CKLVDialog {
 public:
  explicit CManagementRulesDlg(HWND hOwner);
  ~CManagementRulesDlg() override;

  // Declares the window's controls once the configuration is set.
  void SetupControls();

  BOOL OnInitDialog() override;
  int SetActivePage(int nTabId, int nPage) override;
  int OnComboSelChange(int nId, int nIndex) override;
  void OnSaveListCtrl(int nListId, CKLVListCtrl* pList) override;
  BOOL OnApply() override;
  void OnClosing() override;
  void OnListItemChanged(int nListId, CKLVListCtrl* pList, void* pItemData) override;
  void OnFillListCtrl(int nListId, CKLVListCtrl* pList) override;
  void OnButton(int nId) override;
  // Ending the window (the session's end among others) waits for a running Run Now first.
  void OnCancel() override;

  void RefreshRuleList();
  void RefreshViewCombo();
  void FillRuleList();
  void UpdateButtons();
  void ShowRuleDescription(CKLVRule* pRule);
  void StoreEnabledFlags();
  static int OnHotSpotClick(int nItem, DWORD_PTR dwItemData);
  void NewRule();
  void ModifyRule();
  void RenameRule();
  void DeleteRules();
  void MoveSelectedRuleUp();
  void MoveSelectedRuleDown();
  BOOL Save();

  // Run Now: saves, asks which rules to run and runs them under a progress window.
  void RunNow();
  static int RunNowProgressCallback(CKLVProgressDlg* pProgress);
  int RunNowWork(CKLVProgressDlg* pProgress, int nSection, int bDebug);
  // Cancels a running Run Now and returns once its pass has stopped.
  void StopRunNow();

  CConfigZB* m_pConfig;
  HWND m_hOwner;
  HWND m_hRuleList;
  int m_nBusy;
  int m_nViewFilter;
  CKLVListBoxHotSpots* m_pDescription;
  // The texts the pages show.
  CString m_strInboxFolderText;
  CString m_strSentFolderText;
  CString m_strArchiveFolderText;
  CString m_strDefaultsText;
  CString m_strDefaultsNote;
  CString m_strArchiveText;
  // Run Now: the progress window while it runs, and whether its work is still going.
  CKLVProgressDlg* m_pRunNowProgress;
  volatile LONG m_bRunNowRunning;
  HANDLE m_hRunNowDone;

  // The window constructed last; the description list's click callback and the Run Now work
  // reach it here.
  static CManagementRulesDlg* s_pCurrent;

 private:
  CKLVListCtrl m_RuleList;
  CMapiSession* Session();
  // The selected rules of the list, in row order.
  void GetSelectedRules(CPtrArray& rules);
  // The same; with none selected, the text is shown as an error and the result is FALSE.
  BOOL GetSelectedRules(CPtrArray& rules, const CString& noneSelected);
  void SelectRule(CKLVRule* pRule);
  void EnableItem(int nId, BOOL bEnable);
  void SetItemText(int nId, const CString& text);
  void BrowseMailFolder(CMapiFolder* pFolder, CString* pText, int nTextId, BOOL bArchive);
  void MoveSelectedRule(int nStep);
};
