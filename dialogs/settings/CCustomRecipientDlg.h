// A person typed in by hand: the name and the list of addresses, edited on a copy of the
// person that replaces it on OK.
#pragma once

#include "corelib/CMailUser.h"
#include "dialogs/framework/CKLVDialog.h"

class CCustomRecipientDlg : public CKLVDialog {
 public:
  explicit CCustomRecipientDlg(CWnd* pParent);
  ~CCustomRecipientDlg() override;

  void SetupControls(CMailUser* pUser);

  BOOL OnApply() override;
  void OnFillListCtrl(int nListId, CKLVListCtrl* pList) override;
  void OnButton(int nId) override;

  void FillAddressList();
  void AddAddress();
  void ModifyAddress();
  void RemoveAddresses();

  CKLVListCtrl m_List;
  CMailUser* m_pUser;
  CMailUser m_WorkingUser;
};
