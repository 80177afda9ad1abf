// The typed-in person window.
#include "dialogs/settings/CCustomRecipientDlg.h"

namespace {

const int kTemplate = 228;
const int kAddressList = 1126;
const int kAdd = 1118;
const int kModify = 1024;
const int kRemove = 9;
const int kNameEdit = 1066;
// The small window of one address.
const int kAddressTemplate = 229;
const int kAddressEdit = 1110;

}  // namespace

CCustomRecipientDlg::CCustomRecipientDlg(CWnd* pParent) : CKLVDialog(kTemplate, pParent), m_pUser(NULL) {}

CCustomRecipientDlg::~CCustomRecipientDlg() = default;

void CCustomRecipientDlg::SetupControls(CMailUser* pUser) {
  m_pUser = pUser;
  BindControl(BIND_LISTVIEW, kAddressList, NULL);
  for (int nId : {kAdd, kModify, kRemove}) BindControl(BIND_BUTTON, nId, NULL);
  BindControl(BIND_TEXT, kNameEdit, &pUser->m_strDisplayName);
  AddAnchor(kAddressList, 1, 1, 0, 0);
  for (int nId : {kAdd, kModify, kRemove}) AddAnchor(nId, 0, 0, 1, 0);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
  m_WorkingUser.CopyFrom(*pUser);
}

void CCustomRecipientDlg::OnFillListCtrl(int nListId, CKLVListCtrl* pList) {
  if (nListId != kAddressList) return;
  m_List.Bind(pList->GetListCtrl());
  FillAddressList();
}

void CCustomRecipientDlg::FillAddressList() {
  m_List.SetNameColumn(FALSE, LIST_TEXT);
  m_List.SetCheckBoxes(FALSE);
  m_List.SetSingleSelect(FALSE);
  m_List.DeleteAllItems();
  // Added in order: the list's own sort turns its direction on every call.
  CStringArray addresses;
  POSITION pos = m_WorkingUser.m_Addresses.GetStartPosition();
  while (pos != NULL) {
    CString address, type;
    m_WorkingUser.m_Addresses.GetNextAssoc(pos, address, type);
    INT_PTR at = addresses.GetSize();
    while (at > 0 && addresses[at - 1].CompareNoCase(address) > 0) --at;
    addresses.InsertAt(at, address);
  }
  for (INT_PTR i = 0; i < addresses.GetSize(); ++i) {
    CListRow row(1);
    row.SetCellText(0, addresses[i]);
    m_List.AddRow(-1, row, NULL, -1, FALSE);
  }
}

void CCustomRecipientDlg::OnButton(int nId) {
  switch (nId) {
    case kAdd: AddAddress(); break;
    case kModify: ModifyAddress(); break;
    case kRemove: RemoveAddresses(); break;
    default: CKLVDialog::OnButton(nId); break;
  }
}

void CCustomRecipientDlg::AddAddress() {
  CString address;
  CKLVDialog dlg(kAddressTemplate, this);
  dlg.BindControl(BIND_TEXT, kAddressEdit, &address);
  if (dlg.DoModal() != IDOK) return;
  m_WorkingUser.m_Addresses[address] = "SMTP";
  FillAddressList();
}

void CCustomRecipientDlg::ModifyAddress() {
  CDWordArray selected;
  m_List.GetSelectedIndexes(selected, TRUE);
  if (selected.GetSize() != 1) {
    m_Status.SetText("You must select one address before clicking on the 'Modify' button.");
    m_Status.ShowError();
    return;
  }
  const CString old = m_List.GetItemText(int(selected[0]), 0);
  CString address = old;
  CKLVDialog dlg(kAddressTemplate, this);
  dlg.m_Caption = "Modify";
  dlg.BindControl(BIND_TEXT, kAddressEdit, &address);
  if (dlg.DoModal() != IDOK) return;
  m_WorkingUser.m_Addresses.RemoveKey(old);
  m_WorkingUser.m_Addresses[address] = "SMTP";
  FillAddressList();
}

void CCustomRecipientDlg::RemoveAddresses() {
  CDWordArray selected;
  m_List.GetSelectedIndexes(selected, TRUE);
  if (selected.GetSize() == 0) {
    m_Status.SetText("You must select at least one item before selecting the 'Remove' button.");
    m_Status.ShowError();
    return;
  }
  if (selected.GetSize() == 1) {
    m_Status.SetText("Are you sure you want to remove the address you selected?");
  } else {
    CString question;
    question.Format("Are you sure you want to remove the %d addresses you selected?", int(selected.GetSize()));
    m_Status.SetText(question);
  }
  if (m_Status.AskYesNo() != IDYES) return;
  for (INT_PTR i = selected.GetSize() - 1; i >= 0; --i) {
    const int nRow = int(selected[i]);
    m_WorkingUser.m_Addresses.RemoveKey(m_List.GetItemText(nRow, 0));
    m_List.DeleteItem(nRow);
  }
}

BOOL CCustomRecipientDlg::OnApply() {
  // The name edit is committed into the person after this, over the copy's name.
  m_pUser->CopyFrom(m_WorkingUser);
  return TRUE;
}
