// The domain and sender scan's results: the unique domains and senders with check boxes, new
// ones added by hand, and OK adding the ticked ones to the spam accept lists of the profile.
#pragma once

#include "dialogs/framework/CKLVDialog.h"
#include "platform/mfc/CMapStringToString.h"

class CConfigZB;

class CDomainScanResultsDlg : public CKLVDialog {
 public:
  explicit CDomainScanResultsDlg(CWnd* pParent);
  ~CDomainScanResultsDlg() override;

  void SetupControls();
  BOOL OnApply() override;
  void OnListItemChanged(int nListId, CKLVListCtrl* pList, void* pItemData) override;
  void OnFillListCtrl(int nListId, CKLVListCtrl* pList) override;
  void OnButton(int nId) override;
  void AddDomain();
  void AddSender();

  // Adds the entries to the accept list, each taken out of the reject list when the user
  // agrees; the lists change only when every entry was agreed to. FALSE when one was declined.
  BOOL AddAcceptEntries(const CStringArray& entries, CStringArray& accept, CStringArray& reject, const CString& kind);

  CMapStringToString m_Domains;
  CMapStringToString m_Senders;
  CMapStringToString m_HiddenSenders;
  CKLVListCtrl m_DomainList;
  CKLVListCtrl m_SenderList;
  CConfigZB* m_pConfig;

 private:
  // The text typed into the small input window, lower-cased; FALSE when it was cancelled.
  BOOL AskText(const CString& caption, const CString& label, CString& text);
  void FillList(CKLVListCtrl& list, int nListId, CMapStringToString& map);
};
