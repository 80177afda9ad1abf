// The Recipients window.
#include "dialogs/settings/CRecipientsDlg.h"

#include <algorithm>
#include <functional>

#include "corelib/CMapiSession.h"
#include "dialogs/settings/CAddressBookRecipientDlg.h"
#include "dialogs/settings/CCustomRecipientDlg.h"
#include "platform/mfc/CMapStringToPtr.h"
#include "rules/CKLVRuleCondition.h"

namespace {

// Lets the user edit the people of a rule condition on a private working copy. PickPeople sets the
// caller's list and session on the window and runs it modally; OnFillListCtrl then copies the
// people in, and OnApply writes them back. In between, the button handlers change m_WorkingList
// and FillList rebuilds the rows, which carry pointers to the working list's own entries. An empty
// m_EntryID marks a typed-in person, and that decides both who may be merged by name and which
// window Modify opens.
const int kSentToTemplate = 219;
const int kFromTemplate = 188;
const int kUserList = 1126;
const int kAdd = 1118;
const int kSelect = 1119;
const int kModify = 1024;
const int kDelete = 1026;
const int kAnyRadio = 1207;
const int kAllRadio = 1208;
const int kOnlyRadio = 1209;
const int kSentToNote = 1227;
// The Add window of a new person: name and address.
const int kAddTemplate = 189;
const int kNameEdit = 1109;
const int kAddressEdit = 1110;

const char kExampleAddress[] = "someone@example.com";

// The Add window: its entry is checked before it closes.
class CNewRecipientDlg : public CKLVDialog {
 public:
  explicit CNewRecipientDlg(CWnd* pParent) : CKLVDialog(kAddTemplate, pParent) {
    BindControl(BIND_TEXT, kNameEdit, &m_strName);
    BindControl(BIND_TEXT, kAddressEdit, &m_strAddress);
  }
  BOOL OnApply() override {
    // The controls' values live in the shadows until the commit after this.
    CControlBinding* pName = FindBinding(kNameEdit);
    CControlBinding* pAddress = FindBinding(kAddressEdit);
    CString refusal = CRecipientsDlg::ValidateNewRecipient(pName->m_TextShadow, pAddress->m_TextShadow);
    if (!refusal.IsEmpty()) {
      m_Status.SetText(refusal);
      m_Status.ShowError();
      return FALSE;
    }
    // Puts an address taken over from the name into the edit control too, so that control and
    // shadow agree before the commit.
    SetDlgItemText(kAddressEdit, pAddress->m_TextShadow);
    return TRUE;
  }
  // Filled by the commit that follows a successful OnApply, so AddRecipient reads both fields only
  // after IDOK.
  CString m_strName;
  CString m_strAddress;
};

}  // namespace

CRecipientsDlg::CRecipientsDlg(CWnd* pParent, UINT nTemplateId)
    : CKLVDialog(nTemplateId, pParent), m_pPeople(NULL), m_pSession(NULL) {
  BindControl(BIND_LISTVIEW, kUserList, NULL);
  for (int nId : {kAdd, kSelect, kModify, kDelete}) BindControl(BIND_BUTTON, nId, NULL);
  AddAnchor(kUserList, 1, 1, 0, 0);
  for (int nId : {kAdd, kSelect, kModify, kDelete}) AddAnchor(nId, 0, 0, 1, 0);
}

CRecipientsDlg::~CRecipientsDlg() = default;

// Returns TRUE only when the window ends with OK. The list and session must be set before DoModal,
// because filling the list control already uses them. A null condition gets the "from" layout,
// without the radio buttons.
BOOL CRecipientsDlg::PickPeople(CWnd* pParent, CMapiSession* pSession, CMapiAddressBook* pPeople,
                                CKLVRuleCondition* pCondition) {
  const BOOL bSentTo = pCondition && pCondition->m_nType == 1;
  CRecipientsDlg dlg(pParent, bSentTo ? kSentToTemplate : kFromTemplate);
  dlg.m_pPeople = pPeople;
  dlg.m_pSession = pSession;
  if (bSentTo) {
    // The position in this array is the value stored in m_nChoice: any is 0, all is 1, only is 2.
    // Reordering the entries would change the meaning of the stored choices.
    const int kRadios[] = {kAnyRadio, kAllRadio, kOnlyRadio};
    for (int i = 0; i < 3; ++i) {
      dlg.BindControl(BIND_RADIO, kRadios[i], &pCondition->m_nChoice);
      dlg.SetRadioValue(kRadios[i], i);
    }
    for (int nId : kRadios) dlg.AddAnchor(nId, 0, 0, 0, 1);
    dlg.AddAnchor(kSentToNote, 1, 0, 0, 1);
  }
  dlg.AddAnchor(IDOK, 0, 0, 1, 1);
  dlg.AddAnchor(IDCANCEL, 0, 0, 1, 1);
  return dlg.DoModal() == IDOK;
}

void CRecipientsDlg::OnSize(UINT nType, int cx, int cy) {
  CKLVDialog::OnSize(nType, cx, cy);
  // A size message can arrive before OnFillListCtrl has bound the list, hence the check for a
  // window handle.
  if (m_List.GetSafeHwnd()) m_List.OnParentSize(nType, cx, cy);
}

void CRecipientsDlg::OnFillListCtrl(int nListId, CKLVListCtrl* pList) {
  if (nListId != kUserList) return;
  m_List.Bind(pList->GetListCtrl());
  if (m_pPeople) m_WorkingList.CopyUsers(*m_pPeople, TRUE);
  CListColumnSet columns;
  columns.SetSize(2);
  columns.SetColumn(0, LIST_TEXT, "Name", 100);
  columns.SetColumn(1, LIST_TEXT, "Address", 100);
  m_List.SetColumns(columns, FALSE);
  m_List.SetCheckBoxes(FALSE);
  m_List.SetSingleSelect(FALSE);
  FillList();
}

// Rebuilds every row from m_WorkingList. It has to follow each addition, removal or merge, since
// the old rows still point to the people who were there before.
void CRecipientsDlg::FillList() {
  m_List.DeleteAllItems();
  // Added in name order: the list's own sort turns its direction on every call.
  CPtrArray people;
  for (int i = 0; i < m_WorkingList.GetUserCount(); ++i) people.Add(m_WorkingList.GetUser(i));
  // Insertion sort on the pointers only; the order inside m_WorkingList stays as it is. Case is
  // ignored, and equal names keep their relative order because the loop stops on <= 0. With "bob",
  // "Ann", the second step swaps them once.
  for (INT_PTR a = 1; a < people.GetSize(); ++a)
    for (INT_PTR b = a; b > 0; --b) {
      CMailUser* pLeft = static_cast<CMailUser*>(people[b - 1]);
      CMailUser* pRight = static_cast<CMailUser*>(people[b]);
      if (pLeft->m_strDisplayName.CompareNoCase(pRight->m_strDisplayName) <= 0) break;
      people[b - 1] = pRight;
      people[b] = pLeft;
    }
  for (INT_PTR i = 0; i < people.GetSize(); ++i) AddUserRow(static_cast<CMailUser*>(people[i]));
  UpdateButtons();
}

void CRecipientsDlg::AddUserRow(CMailUser* pUser) {
  pUser->LoadAllAddresses(m_pSession);
  CString addresses;
  POSITION pos = pUser->m_Addresses.GetStartPosition();
  while (pos != NULL) {
    CString address, type;
    pUser->m_Addresses.GetNextAssoc(pos, address, type);
    addresses += (addresses.IsEmpty() ? "\"" : "; \"") + address + "\"";
  }
  // A person without entries in the address map shows the single main address, unquoted.
  if (addresses.IsEmpty()) addresses = pUser->m_strEmailAddress;
  CListRow row(2);
  row.SetCellText(0, pUser->m_strDisplayName);
  row.SetCellText(1, addresses);
  // The person's pointer becomes the row's item data, which Modify and Delete later read back to
  // find the entry.
  m_List.AddRow(-1, row, pUser, -1, FALSE);
}

void CRecipientsDlg::UpdateButtons() {
  CDWordArray selected;
  m_List.GetSelectedIndexes(selected, TRUE);
  // Modify works on one person, so it needs exactly one selected row; Delete accepts one or more.
  if (CWnd* pModify = GetDlgItem(kModify)) pModify->EnableWindow(selected.GetSize() == 1);
  if (CWnd* pDelete = GetDlgItem(kDelete)) pDelete->EnableWindow(selected.GetSize() > 0);
}

void CRecipientsDlg::OnListItemChanged(int nListId, CKLVListCtrl*, void*) {
  if (nListId == kUserList) UpdateButtons();
}

void CRecipientsDlg::OnButton(int nId) {
  switch (nId) {
    case kAdd: AddRecipient(); break;
    case kSelect: SelectFromAddressBook(); break;
    case kModify: ModifyRecipient(); break;
    case kDelete: DeleteRecipients(); break;
    default: CKLVDialog::OnButton(nId); break;
  }
}

CString CRecipientsDlg::ValidateNewRecipient(const CString& name, CString& address) {
  if (name.IsEmpty() && address.IsEmpty()) return "You did not enter a name or an e-mail address for this new user.";
  if (address.IsEmpty()) {
    int at = name.Find('@');
    if (at >= 0 && name.Find('.', at) > at) {
      address = name;
      return CString();
    }
  }
  int at = address.Find('@');
  if (at < 0)
    return CString("You must enter a valid internet e-mail address that contains the @ character. (Example: ") +
           kExampleAddress + ")";
  // The search starts at the @, so a dot in the local part does not count: "a.b@host" is refused
  // here.
  if (address.Find('.', at) < 0)
    return CString("You must enter a valid internet e-mail address that contains a domain name. (Example: ") +
           kExampleAddress + ")";
  return CString();
}

void CRecipientsDlg::AddRecipient() {
  CNewRecipientDlg dlg(this);
  if (dlg.DoModal() != IDOK) return;
  CMailUser* pUser = m_WorkingList.AddUser();
  pUser->m_strDisplayName = dlg.m_strName;
  pUser->m_strEmailAddress = dlg.m_strAddress;
  pUser->m_strAddressType = "SMTP";
  // Merging before the refill means that an address typed in under the name of an existing
  // typed-in person extends that person instead of adding a second row.
  MergeCustomRecipients();
  FillList();
}

void CRecipientsDlg::MergeCustomRecipients() {
  CMapStringToPtr filed;  // upper-case name -> the later person of that name met so far
  for (int i = m_WorkingList.GetUserCount() - 1; i >= 0; --i) {
    CMailUser* pUser = m_WorkingList.GetUser(i);
    // People picked from the address book carry an entry ID and are left out, even when they share
    // a name with a typed-in person.
    if (!pUser->m_EntryID.IsEmpty()) continue;
    CString key = pUser->m_strDisplayName;
    key.MakeUpper();
    void* pLater = NULL;
    if (filed.Lookup(key, pLater)) {
      // The later namesake's addresses go to this earlier person, and the namesake goes.
      int nLater = int(INT_PTR(pLater));
      CMailUser* pNamesake = m_WorkingList.GetUser(nLater);
      POSITION pos = pNamesake->m_Addresses.GetStartPosition();
      while (pos != NULL) {
        CString address, type;
        pNamesake->m_Addresses.GetNextAssoc(pos, address, type);
        // The map is keyed by address, so an address both namesakes have is kept once.
        pUser->m_Addresses[address] = type;
      }
      // AddRecipient stores a typed-in address only in m_strEmailAddress, so copying the map alone
      // would lose it.
      if (!pNamesake->m_strEmailAddress.IsEmpty())
        pUser->m_Addresses[pNamesake->m_strEmailAddress] = pNamesake->m_strAddressType;
      m_WorkingList.RemoveUser(pNamesake);
      pUser = m_WorkingList.GetUser(i);
    }
    filed.SetAt(key, reinterpret_cast<void*>(INT_PTR(i)));
  }
}

void CRecipientsDlg::SelectFromAddressBook() {
  if (!m_pSession || !m_pSession->OpenAddressBook(0)) {
    m_Status.SetText(m_pSession ? m_pSession->GetStatusText() : CString());
    m_Status.ShowError();
    return;
  }
  CMapiAddressBook chosen;
  chosen.Attach(m_pSession->m_AddressBook.GetInterface());
  BOOL bCancelled = FALSE;
  BOOL bChosen = chosen.SelectRecipients(m_hWnd, &bCancelled, FALSE, NULL, FALSE, "");
  // Detaching comes before the cancel check, so the session's interface is released from the local
  // object on every path.
  chosen.Detach();
  if (!bChosen || bCancelled) return;
  for (int i = 0; i < chosen.GetUserCount(); ++i) {
    CMailUser* pFrom = chosen.GetUser(i);
    CMailUser* pUser = m_WorkingList.AddUser();
    pUser->m_strDisplayName = pFrom->m_strDisplayName;
    pUser->m_strEmailAddress = pFrom->m_strEmailAddress;
    pUser->m_strAddressType = pFrom->m_strAddressType;
    // The entry ID is what later keeps this person out of the name merge and sends Modify to the
    // address book window.
    pUser->m_EntryID = pFrom->m_EntryID;
  }
  FillList();
}

void CRecipientsDlg::ModifyRecipient() {
  CMailUser* pUser = static_cast<CMailUser*>(m_List.GetFirstSelectedData());
  if (!pUser) return;
  if (pUser->m_EntryID.IsEmpty()) {
    CCustomRecipientDlg dlg(this);
    dlg.SetupControls(pUser);
    dlg.DoModal();
    // A rename may have created a namesake. The merge can remove the person just edited, so pUser
    // must not be used after this call.
    MergeCustomRecipients();
    FillList();
  } else {
    CAddressBookRecipientDlg dlg(this, pUser);
    dlg.DoModal();
  }
}

void CRecipientsDlg::DeleteRecipients() {
  CDWordArray selected;
  m_List.GetSelectedIndexes(selected, TRUE);
  if (selected.GetSize() == 0) return;
  CPtrArray people;
  m_List.GetSelectedData(people, TRUE);
  if (!AskDeleteSelected(people.GetSize(), "recipient", "recipients")) return;
  // Highest position first, so that the positions still to go stay valid.
  CDWordArray positions;
  for (INT_PTR i = 0; i < people.GetSize(); ++i)
    for (int u = 0; u < m_WorkingList.GetUserCount(); ++u)
      if (m_WorkingList.GetUser(u) == people[i]) positions.Add(DWORD(u));
  std::sort(positions.GetData(), positions.GetData() + positions.GetSize(), std::greater<DWORD>());
  // With positions 1 and 3, removing 1 first would move the other person to 2; going 3, then 1
  // hits both.
  for (INT_PTR i = 0; i < positions.GetSize(); ++i) m_WorkingList.RemoveUser(m_WorkingList.GetUser(int(positions[i])));
  FillList();
}

BOOL CRecipientsDlg::OnApply() {
  // Additions and removals reach the caller's list only here.
  if (m_pPeople) m_pPeople->CopyUsers(m_WorkingList, TRUE);
  return TRUE;
}
