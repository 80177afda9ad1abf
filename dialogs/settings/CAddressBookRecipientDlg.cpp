// The address-book person window.
#include "dialogs/settings/CAddressBookRecipientDlg.h"

namespace {

const int kTemplate = 223;
const int kAddressList = 1126;
const int kNote = 1227;

}  // namespace

CAddressBookRecipientDlg::CAddressBookRecipientDlg(CWnd* pParent, CMailUser* pUser)
    : CKLVDialog(kTemplate, pParent), m_pUser(pUser) {
  BindControl(BIND_LISTVIEW, kAddressList, NULL);
  AddAnchor(kAddressList, 1, 1, 0, 0);
  AddAnchor(kNote, 1, 0, 0, 1);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
}

CAddressBookRecipientDlg::~CAddressBookRecipientDlg() = default;

void CAddressBookRecipientDlg::OnFillListCtrl(int nListId, CKLVListCtrl* pList) {
  if (nListId != kAddressList) return;
  m_List.Bind(pList->GetListCtrl());
  CListColumnSet columns;
  columns.SetSize(2);
  columns.SetColumn(0, LIST_TEXT, "Address", 200);
  columns.SetColumn(1, LIST_TEXT, "Type", 100);
  m_List.SetColumns(columns, FALSE);
  m_List.SetCheckBoxes(TRUE);
  m_List.SetSingleSelect(TRUE);
  m_List.DeleteAllItems();
  POSITION pos = m_pUser->m_Addresses.GetStartPosition();
  while (pos != NULL) {
    CString address, type, excluded;
    m_pUser->m_Addresses.GetNextAssoc(pos, address, type);
    CListRow row(2);
    row.SetCellText(0, address);
    row.SetCellText(1, type);
    m_List.AddRow(-1, row, NULL, -1, FALSE);
    m_List.CheckItem(m_List.GetItemCount() - 1, !m_pUser->m_ExcludedAddresses.Lookup(address, excluded));
  }
}

BOOL CAddressBookRecipientDlg::OnApply() {
  m_pUser->m_ExcludedAddresses.RemoveAll();
  for (int i = 0; i < m_List.GetItemCount(); ++i)
    if (!m_List.GetCheck(i)) m_pUser->m_ExcludedAddresses[m_List.GetItemText(i, 0)] = m_List.GetItemText(i, 1);
  return TRUE;
}
