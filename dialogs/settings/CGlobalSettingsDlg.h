// The Global Settings window: the profile's general settings on four pages (old mail, monthly
// sub-folders, rule expiry, own addresses and the folders to process; the sent and received
// sub-folders; background processing; the tray icon, windows on top and debug logging). It
// edits the profile's live configuration object, which the opener sets; OK writes all data files.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CGlobalSettingsDlg : public CKLVDialog {
 public:
  explicit CGlobalSettingsDlg(HWND hOwner);
  ~CGlobalSettingsDlg() override;

  // Re-reads the own addresses and declares the window's controls once the configuration is set.
  void SetupControls();

  BOOL OnInitDialog() override;
  BOOL OnListAdd(int nListId, CString& text) override;
  BOOL OnApply() override;
  void OnButton(int nId) override;

  CConfigZB* m_pConfig;
  HWND m_hOwner;
  // "CREATE MONTHLY" when the controls were declared; the opener compares it after OK.
  BOOL m_bMonthlyAtOpening;
  CString m_strOldFolderText;
  CString m_strProcessFoldersText;
  // "@domain" of each own address added in this window; accepted senders once the window commits.
  CStringArray m_PendingAcceptDomains;

 private:
  void SetItemText(int nId, const CString& text);
  // The accepted-sender entries of the own addresses added and still listed, each once.
  void AddPendingAcceptDomains();
};
