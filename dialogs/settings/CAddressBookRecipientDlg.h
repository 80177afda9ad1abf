// The addresses of a person chosen from the address book, each with a check box: an unticked
// address is one the rule leaves out.
#pragma once

#include "corelib/CMailUser.h"
#include "dialogs/framework/CKLVDialog.h"

class CAddressBookRecipientDlg : public CKLVDialog {
 public:
  CAddressBookRecipientDlg(CWnd* pParent, CMailUser* pUser);
  ~CAddressBookRecipientDlg() override;

  BOOL OnApply() override;
  void OnFillListCtrl(int nListId, CKLVListCtrl* pList) override;

  CKLVListCtrl m_List;
  CMailUser* m_pUser;
};
