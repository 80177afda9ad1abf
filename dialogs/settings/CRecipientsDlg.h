// The Recipients window of a people condition: the people of a "from" or "sent to" condition
// with Add (typed in), Select (from the address book), Modify and Delete, and for "sent to"
// the choice between any, all or only the listed people. It works on a copy of the people and
// hands it back on OK.
#pragma once

#include "corelib/CMapiAddressBook.h"
#include "dialogs/framework/CKLVDialog.h"

class CKLVRuleCondition;
class CMapiSession;

class CRecipientsDlg : public CKLVDialog {
 public:
  // nTemplateId: 188, or 219 for a "sent to" condition.
  CRecipientsDlg(CWnd* pParent, UINT nTemplateId);
  ~CRecipientsDlg() override;

  // The people picker of the rule library's people editor.
  static BOOL PickPeople(CWnd* pParent, CMapiSession* pSession, CMapiAddressBook* pPeople,
                         CKLVRuleCondition* pCondition);

  void OnSize(UINT nType, int cx, int cy) override;
  BOOL OnApply() override;
  void OnListItemChanged(int nListId, CKLVListCtrl* pList, void* pItemData) override;
  void OnFillListCtrl(int nListId, CKLVListCtrl* pList) override;
  void OnButton(int nId) override;

  void FillList();
  void AddUserRow(CMailUser* pUser);
  void UpdateButtons();
  void AddRecipient();
  // The refusal of a typed-in name and address; empty when accepted. An address left empty
  // takes a name that is an address.
  static CString ValidateNewRecipient(const CString& name, CString& address);
  void MergeCustomRecipients();
  void SelectFromAddressBook();
  void ModifyRecipient();
  void DeleteRecipients();

  CMapiAddressBook m_WorkingList;
  CMapiAddressBook* m_pPeople;
  CMapiSession* m_pSession;
  CKLVListCtrl m_List;
};
