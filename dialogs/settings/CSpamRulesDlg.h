// The Spam Rules window: the profile's junk e-mail settings and its five lists (rejected
// content, domains and senders, accepted domains and senders), Run Now of the junk e-mail pass
// and the import of rejected domains. It edits the profile's live configuration object; Close
// writes all data files.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;
class CKLVProgressDlg;

class CSpamRulesDlg : public CKLVDialog {
 public:
  explicit CSpamRulesDlg(HWND hOwner);
  ~CSpamRulesDlg() override;

  // Declares the window's controls once the configuration is set.
  void SetupControls();

  BOOL OnInitDialog() override;
  BOOL OnListAdd(int nListId, CString& text) override;
  BOOL OnListModify(int nListId, CString& text) override;
  void OnListRemove(int nListId, CString& text) override;
  BOOL OnApply() override;
  void OnButton(int nId) override;

  // Checks an entry for the list, rewriting it where the list has a form of its own; FALSE
  // (after telling the user why) refuses it.
  BOOL ValidateEntry(int nListId, CString& text);
  // Runs the junk e-mail pass on the Inbox under a progress window and reports its counts.
  void RunNow();
  static int RunNowWorker(CKLVProgressDlg* pProgress);
  void ImportDomains();

  CConfigZB* m_pConfig;
  HWND m_hOwner;
  CString m_strMainText;

  // The window constructed last; the Run Now worker reaches it here.
  static CSpamRulesDlg* s_pCurrent;

 private:
  // The administrator and removed maps of a list; FALSE for another id.
  BOOL FindListMaps(int nListId, CMapStringToString** ppAdmin, CMapStringToString** ppRemoved);
  // Enters an administrator's entry of the list in its removed map.
  void RecordAdminEntryRemoved(int nListId, const CString& text);
};
