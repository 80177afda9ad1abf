// Address book: the "Select Recipients" dialog, directory entries, containers by name, the
// chosen users as an address list and back, and the list operations.
#include "corelib/CMapiAddressBook.h"

#include <cstring>

#include "corelib/StringUtils.h"

// Links MAPI's address book with a list of users held by value: the list seeds the recipient
// dialog, and the dialog's result replaces it. SelectRecipients is the centre: it converts the
// users to an ADRLIST, looks up container IDs to limit what the dialog offers, and afterwards
// opens chosen entries that lack an e-mail address. Container searches read the root's hierarchy
// as one table and match its rows by name. Attach must supply the interface before the directory
// can be used.
CMapiAddressBook::CMapiAddressBook() {}

CMapiAddressBook::~CMapiAddressBook() {
  Detach();
  m_Containers.DeleteAll();
}

// The pointer leads into the array's own storage, so use it before the next add or remove. An
// index out of range gives NULL.
CMailUser* CMapiAddressBook::GetUser(int i) {
  if (i < 0 || i >= GetUserCount()) return NULL;
  return &m_Users[i];
}

CMailUser* CMapiAddressBook::AddUser() {
  m_Users.Add(CMailUser());
  return &m_Users[m_Users.GetSize() - 1];
}

// The entries and their values are sized by this platform's structures; each entry's four
// values are one block chained to the list, so FreePadrlist frees everything.
BOOL CMapiAddressBook::BuildAddressList(ADRLIST** out) {
  *out = NULL;
  // With no users the list is still allocated, with zero entries.
  const ULONG count = ULONG(m_Users.GetSize());
  LPADRLIST list = NULL;
  SCODE sc = MAPIAllocateBuffer(ULONG(CbNewADRLIST(count)), reinterpret_cast<LPVOID*>(&list));
  if (FAILED(sc)) {
    m_Status.AddMapiError(sc, NULL);
    return FALSE;
  }
  std::memset(list, 0, CbNewADRLIST(count));
  list->cEntries = count;
  for (ULONG i = 0; i < count; ++i) {
    LPSPropValue values = NULL;
    sc = MAPIAllocateMore(ULONG(4 * sizeof(SPropValue)), list, reinterpret_cast<LPVOID*>(&values));
    if (FAILED(sc)) {
      // The value blocks allocated so far are chained to the list, so this one call frees them
      // too.
      MAPIFreeBuffer(list);
      m_Status.AddMapiError(sc, NULL);
      return FALSE;
    }
    std::memset(values, 0, 4 * sizeof(SPropValue));
    CMailUser& user = m_Users[i];
    values[0].ulPropTag = PR_DISPLAY_NAME;
    // The values point at the users' own string buffers instead of copying them, so they hold only
    // while those strings are unchanged.
    values[0].Value.lpszA = const_cast<LPSTR>(LPCTSTR(user.m_strDisplayName));
    values[1].ulPropTag = PR_EMAIL_ADDRESS;
    values[1].Value.lpszA = const_cast<LPSTR>(LPCTSTR(user.m_strEmailAddress));
    values[2].ulPropTag = PR_ADDRTYPE;
    values[2].Value.lpszA = const_cast<LPSTR>(LPCTSTR(user.m_strAddressType));
    values[3].ulPropTag = PR_RECIPIENT_TYPE;
    // Each user goes out as a To recipient, whatever m_nRecipientType says.
    values[3].Value.l = MAPI_TO;
    list->aEntries[i].cValues = 4;
    list->aEntries[i].rgPropVals = values;
  }
  *out = list;
  return TRUE;
}

// Replaces the users with one per entry; a NULL list leaves none. The list remains the caller's to
// free.
void CMapiAddressBook::SetUsersFromAddressList(ADRLIST* list) {
  m_Users.RemoveAll();
  if (list == NULL) return;
  for (ULONG i = 0; i < list->cEntries; ++i) {
    CPropArray row;
    row.SetProps(list->aEntries[i].cValues, list->aEntries[i].rgPropVals);
    AddUser()->SetFromRow(row);
  }
}

void CMapiAddressBook::CopyUsers(const CMapiAddressBook& other, BOOL replace) {
  // Copying onto itself would first empty the source when replacing, or else never end, because
  // the loop's upper bound would grow with each added user.
  if (&other == this) return;
  if (replace) m_Users.RemoveAll();
  for (INT_PTR i = 0; i < other.m_Users.GetSize(); ++i) AddUser()->CopyFrom(other.m_Users[i]);
}

// Keys are unique within a map, so equal counts plus every key of one found in the other prove the
// same set. The address types are read but do not count.
static BOOL SameKeys(const CMapStringToString& a, const CMapStringToString& b) {
  if (a.GetCount() != b.GetCount()) return FALSE;
  POSITION pos = a.GetStartPosition();
  while (pos != NULL) {
    CString key, value;
    a.GetNextAssoc(pos, key, value);
    if (!b.Lookup(key, value)) return FALSE;
  }
  return TRUE;
}

// Users are compared position by position, so the same people in another order count as different.
// Two empty lists also compare as different.
BOOL CMapiAddressBook::CompareUsers(const CMapiAddressBook& other) const {
  if (m_Users.GetSize() == 0 || m_Users.GetSize() != other.m_Users.GetSize()) return FALSE;
  for (INT_PTR i = 0; i < m_Users.GetSize(); ++i) {
    if (m_Users[i].m_strEmailAddress != other.m_Users[i].m_strEmailAddress) return FALSE;
    if (!SameKeys(m_Users[i].m_Addresses, other.m_Users[i].m_Addresses)) return FALSE;
  }
  return TRUE;
}

CString CMapiAddressBook::FormatUserNames() const {
  CString text;
  const INT_PTR count = m_Users.GetSize();
  for (INT_PTR i = 0; i < count; ++i) {
    CString name = m_Users[i].m_strDisplayName;
    if (name.IsEmpty() && text.IsEmpty()) name = m_Users[i].m_strEmailAddress;
    // The separator goes before each name but the first: with three users, index 1 gets ", " and
    // index 2, the last, gets " and ".
    if (i > 0) text += (i == count - 1) ? " and " : ", ";
    text += name;
  }
  return text;
}

// Matches by object address, not by content, so the argument must be a pointer obtained from this
// list; a user equal in all its values but stored elsewhere removes nothing.
void CMapiAddressBook::RemoveUser(CMailUser* user) {
  for (INT_PTR i = m_Users.GetSize() - 1; i >= 0; --i) {
    if (&m_Users[i] == user) {
      m_Users.RemoveAt(i);
      return;
    }
  }
}

// ---- Directory ------------------------------------------------------------------------

BOOL CMapiAddressBook::AddressBookFailure(const CString& text, HRESULT hr) {
  LPMAPIERROR error = NULL;
  // GetLastError supplies MAPI's own description of the result code just returned, so it has to be
  // asked before another call is made on the interface.
  if (m_pAddrBook != NULL) m_pAddrBook->GetLastError(hr, 0, &error);
  m_Status.SetText(text);
  m_Status.AddMapiError(hr, error);
  return FALSE;
}

BOOL CMapiAddressBook::OpenMailUser(CMailUser* user) {
  if (user == NULL) {
    m_Status.SetText("An attempt was made to open a mail user without a valid user object.\n" + GetSupportText());
    return FALSE;
  }
  if (m_pAddrBook == NULL) {
    m_Status.SetText("An attempt was made to open a mail user without an open address book.\n" + GetSupportText());
    return FALSE;
  }
  if (user->m_EntryID.IsEmpty()) {
    m_Status.SetText("An attempt was made to open a mail user without a valid entry ID.\n" + GetSupportText());
    return FALSE;
  }
  // Opening again would overwrite the pointer and lose the reference already held.
  if (user->m_pMailUser != NULL) return TRUE;
  const CString who = user->m_strDisplayName.IsEmpty()
                          ? CString("a mail user from the address book.")
                          : "the mail user '" + user->m_strDisplayName + "' from the address book.";
  ULONG type = 0;
  LPUNKNOWN object = NULL;
  // With no interface requested, MAPI returns the default one for the object's type, which is why
  // the type must be checked before the cast below.
  HRESULT hr = m_pAddrBook->OpenEntry(ULONG(user->m_EntryID.GetSize()), reinterpret_cast<LPENTRYID>(user->m_EntryID.GetData()),
                                      NULL, 0, &type, &object);
  if (FAILED(hr)) return AddressBookFailure("Could not open " + who, hr);
  // Only a mail user has the interface the user holds; a distribution list is not opened.
  if (type != MAPI_MAILUSER) {
    object->Release();
    m_Status.SetText("Could not open " + who);
    m_Status.AddMapiError(MAPI_E_INTERFACE_NOT_SUPPORTED, NULL);
    return FALSE;
  }
  // The reference obtained from OpenEntry passes to the user, whose Close releases it.
  user->m_pMailUser = static_cast<IMailUser*>(static_cast<IMAPIProp*>(object));
  return TRUE;
}

// The root container's hierarchy (all levels, with PR_DEPTH) into the table.
BOOL CMapiAddressBook::ReadRootHierarchy(CMapiTable& table, IABContainer** root) {
  if (root != NULL) *root = NULL;
  if (m_pAddrBook == NULL) {
    m_Status.SetText("An attempt was made to open a mail user without an open address book.\n" + GetSupportText());
    return FALSE;
  }
  ULONG type = 0;
  LPUNKNOWN object = NULL;
  // An empty entry ID asks MAPI for the root container of the address book.
  HRESULT hr = m_pAddrBook->OpenEntry(0, NULL, NULL, 0, &type, &object);
  if (FAILED(hr)) return AddressBookFailure("Could not open the address book.", hr);
  IABContainer* rootContainer = static_cast<IABContainer*>(static_cast<IMAPIContainer*>(static_cast<IMAPIProp*>(object)));
  LPMAPITABLE hierarchy = NULL;
  hr = rootContainer->GetHierarchyTable(CONVENIENT_DEPTH, &hierarchy);
  if (FAILED(hr)) {
    rootContainer->Release();
    return AddressBookFailure("Could not open the address book.", hr);
  }
  table.Attach(hierarchy);
  // The root is handed over before the rows are read, so a caller that asked for it owns a
  // reference even when ReadAllRows then fails.
  if (root != NULL)
    *root = rootContainer;
  else
    rootContainer->Release();
  if (!table.ReadAllRows()) {
    m_Status.AddLine(table.GetStatusText(), TRUE);
    return FALSE;
  }
  return TRUE;
}

// A row's name, read from the container itself when the row has none.
BOOL CMapiAddressBook::RowName(CPropArray& row, CString& name) {
  // The whole tag must match, so a column holding an error value instead of a name falls through
  // to opening the container.
  for (int i = 0; i < row.GetCount(); ++i)
    if (row.GetAt(i)->GetTag() == PR_DISPLAY_NAME && row.GetAt(i)->GetString(name)) return TRUE;
  CBinaryValue id;
  if (!row.GetBinary(PR_ENTRYID, id)) return FALSE;
  ULONG type = 0;
  LPUNKNOWN object = NULL;
  if (FAILED(m_pAddrBook->OpenEntry(ULONG(id.GetSize()), reinterpret_cast<LPENTRYID>(id.GetData()), NULL, 0, &type, &object)))
    return FALSE;
  CPropArray props;
  CDWordArray tags;
  tags.Add(PR_DISPLAY_NAME);
  IMAPIProp* container = static_cast<IMAPIProp*>(object);
  BOOL found = props.ReadProps(container, &tags) && props.GetString(PR_DISPLAY_NAME, name);
  container->Release();
  return found;
}

// Finds the first row with exactly this name, then, if childName is given, the first later row
// with that name, and opens the result into out. The comparison is case-sensitive.
BOOL CMapiAddressBook::FindContainer(CString name, CMapiABContainer* out, CString childName, CMapiTable* hierarchy,
                                     IABContainer** root) {
  CMapiTable local;
  CMapiTable& table = hierarchy != NULL ? *hierarchy : local;
  if (!ReadRootHierarchy(table, root)) return FALSE;
  // A caller that passes its own table wants just the rows; name, childName and out are not used
  // then.
  if (hierarchy != NULL) return TRUE;
  int taken = -1;
  CString rowName;
  for (int r = 0; r < table.GetRowCount() && taken < 0; ++r)
    if (RowName(*table.GetRow(r), rowName) && rowName == name) taken = r;
  // Remembers which name the search had reached, so the message names the parent when that is
  // missing and the child otherwise.
  CString looked = name;
  if (taken >= 0 && !childName.IsEmpty()) {
    looked = childName;
    int child = -1;
    for (int r = taken + 1; r < table.GetRowCount() && child < 0; ++r)
      if (RowName(*table.GetRow(r), rowName) && rowName == childName) child = r;
    taken = child;
  }
  CBinaryValue id;
  // The test for a missing row comes first because GetRow must not be reached with -1.
  if (taken < 0 || out == NULL || !table.GetRow(taken)->GetBinary(PR_ENTRYID, id)) {
    m_Status.SetText("Could not locate the address book for '" + looked + "'.");
    return FALSE;
  }
  // Releases a container that out may still hold before its pointer is overwritten.
  out->Close();
  out->m_EntryID.Copy(id);
  ULONG type = 0;
  LPUNKNOWN object = NULL;
  HRESULT hr = m_pAddrBook->OpenEntry(ULONG(id.GetSize()), reinterpret_cast<LPENTRYID>(id.GetData()), NULL, 0, &type, &object);
  if (FAILED(hr)) return AddressBookFailure("Could not locate the address book for '" + looked + "'.", hr);
  out->m_pContainer = static_cast<IABContainer*>(static_cast<IMAPIContainer*>(static_cast<IMAPIProp*>(object)));
  // The result is ignored: a container that opened counts as found even if its properties cannot
  // be read.
  out->ReadProps(out->m_pContainer, NULL);
  return TRUE;
}

BOOL CMapiAddressBook::GetChildContainerNames(CString name, CStringArray& out) {
  CMapiTable table;
  if (!ReadRootHierarchy(table, NULL)) return FALSE;
  CString rowName;
  int r = 0;
  while (r < table.GetRowCount() && !(RowName(*table.GetRow(r), rowName) && rowName == name)) ++r;
  if (r >= table.GetRowCount()) {
    m_Status.SetText("Could not locate the address book for '" + name + "'.");
    return FALSE;
  }
  // Takes the rows after the named one until the depth falls below 2 or is missing. With the name
  // on the first of rows at depths 1, 2, 3, 1, the second and third are listed and the fourth ends
  // the loop. Rows without a readable name are skipped.
  for (++r; r < table.GetRowCount(); ++r) {
    LONG depth = 0;
    if (!table.GetRow(r)->GetLong(PR_DEPTH, depth) || depth < 2) break;
    if (RowName(*table.GetRow(r), rowName)) out.Add(rowName);
  }
  return TRUE;
}

// ---- The dialog -----------------------------------------------------------------------

BOOL CMapiAddressBook::SelectRecipientsByType(HWND parent, BOOL* cancelled, BOOL single, BOOL mailUsers,
                                              BOOL distributionLists, BOOL remoteUsers, CString containerName) {
  if (mailUsers && distributionLists && remoteUsers)
    return SelectRecipients(parent, cancelled, single, NULL, TRUE, containerName);
  // The restriction points into these local arrays, which therefore have to live until the dialog
  // has returned.
  SPropValue values[3] = {};
  SRestriction tests[3] = {};
  ULONG count = 0;
  const struct {
    BOOL allowed;
    LONG displayType;
  } kinds[] = {{distributionLists, DT_DISTLIST}, {mailUsers, DT_MAILUSER}, {remoteUsers, DT_REMOTE_MAILUSER}};
  // Allowed kinds are packed from index 0 because the OR below reads the first count tests: with
  // mail users and remote users allowed, they take slots 0 and 1, and count is 2.
  for (const auto& kind : kinds) {
    if (!kind.allowed) continue;
    values[count].ulPropTag = PR_DISPLAY_TYPE;
    values[count].Value.l = kind.displayType;
    tests[count].rt = RES_PROPERTY;
    tests[count].res.resProperty = {RELOP_EQ, PR_DISPLAY_TYPE, &values[count]};
    ++count;
  }
  SRestriction any = {};
  any.rt = RES_OR;
  any.res.resOr = {count, tests};
  return SelectRecipients(parent, cancelled, single, &any, containerName.IsEmpty(), containerName);
}

BOOL CMapiAddressBook::SelectRecipients(HWND parent, BOOL* cancelled, BOOL single, SRestriction* contentsRestriction,
                                        BOOL globalListOnly, CString containerName) {
  BOOL cancelledLocal = FALSE;
  if (cancelled == NULL) cancelled = &cancelledLocal;
  *cancelled = FALSE;
  if (m_pAddrBook == NULL) {
    m_Status.SetText("Could not display the address book.");
    m_Status.AddMapiError(MAPI_E_INVALID_OBJECT, NULL);
    return FALSE;
  }
  // ADRPARM takes non-const strings, hence local arrays instead of literals.
  char caption[] = "Select Recipients";
  char newEntry[] = "New Entry";
  char wells[] = "Recipients";
  char to[] = "To";
  LPSTR wellTitles[1] = {to};
  ULONG wellTypes[1] = {MAPI_TO};
  ADRPARM params = {};
  params.lpszCaption = caption;
  params.lpszNewEntryTitle = newEntry;
  params.lpszDestWellsTitle = wells;
  params.lpContRestriction = contentsRestriction;
  LPADRLIST list = NULL;
  // A single choice starts with no users and no list. Otherwise the present users are shown in one
  // "To" well; if their list cannot be built, the dialog opens without them.
  if (single) {
    params.ulFlags = DIALOG_MODAL | ADDRESS_ONE | AB_RESOLVE;
    m_Users.RemoveAll();
  } else {
    params.ulFlags = DIALOG_MODAL | AB_RESOLVE;
    params.cDestFields = 1;
    params.lppszDestTitles = wellTitles;
    params.lpulDestComps = wellTypes;
    // The built entries carry no entry ID, which MAPI treats as unresolved, so ResolveName tries
    // to match them before the dialog opens. Its result is ignored, and names it cannot match do
    // not stop the dialog.
    if (m_Users.GetSize() > 0 && BuildAddressList(&list)) m_pAddrBook->ResolveName(0, 0, NULL, list);
  }

  // Which containers the dialog offers.
  CIndexedArray<SPropValue> ids;
  CIndexedArray<SRestriction> idTests;
  CIndexedArray<CBinaryValue> idBytes;
  SRestriction hierarchy = {};
  if (globalListOnly) {
    CMapiABContainer gal;
    if (!FindGlobalAddressList(&gal)) {
      FreePadrlist(list);
      return FALSE;
    }
    gal.Close();
    idBytes.Add(gal.m_EntryID);
  }
  if (!containerName.IsEmpty()) {
    // A named container takes precedence: its sub-containers replace the Global Address List,
    // which still had to be found if it was asked for.
    idBytes.RemoveAll();
    CStringArray children;
    if (!GetChildContainerNames(containerName, children)) {
      FreePadrlist(list);
      return FALSE;
    }
    for (INT_PTR i = 0; i < children.GetSize(); ++i) {
      CMapiABContainer child;
      if (!FindChildContainer(containerName, children[i], &child)) {
        FreePadrlist(list);
        return FALSE;
      }
      idBytes.Add(child.m_EntryID);
    }
  }
  if (idBytes.GetSize() > 0) {
    // Both arrays get their final size before addresses of their elements are taken; growing them
    // inside the loop could move the elements and leave those pointers dangling.
    ids.SetSize(idBytes.GetSize());
    idTests.SetSize(idBytes.GetSize());
    for (INT_PTR i = 0; i < idBytes.GetSize(); ++i) {
      ids[i].ulPropTag = PR_ENTRYID;
      // The bytes stay owned by idBytes, so that array must remain unchanged until the dialog has
      // returned.
      ids[i].Value.bin = {ULONG(idBytes[i].GetSize()), idBytes[i].GetData()};
      idTests[i].rt = RES_PROPERTY;
      idTests[i].res.resProperty = {RELOP_EQ, PR_ENTRYID, &ids[i]};
    }
    // Several sub-containers need an OR over their IDs, whereas the Global Address List is one ID
    // and its test serves directly.
    if (!containerName.IsEmpty()) {
      hierarchy.rt = RES_OR;
      hierarchy.res.resOr = {ULONG(idTests.GetSize()), idTests.GetData()};
      params.lpHierRestriction = &hierarchy;
    } else {
      params.lpHierRestriction = &idTests[0];
    }
  }

  ULONG_PTR window = ULONG_PTR(parent);
  // The list goes in as the preset recipients and comes back as the choice, so the pointer may
  // differ afterwards and the returned one is what gets freed.
  HRESULT hr = m_pAddrBook->Address(&window, &params, &list);
  if (FAILED(hr)) {
    FreePadrlist(list);
    // Cancelling comes back as a failure code; it is sorted out here so that it sets the flag
    // without adding an error text.
    if (hr == MAPI_E_USER_CANCEL) {
      *cancelled = TRUE;
      return FALSE;
    }
    return AddressBookFailure("Could not display the address book.", hr);
  }
  m_Users.RemoveAll();
  if (list != NULL) {
    SetUsersFromAddressList(list);
    FreePadrlist(list);
  }
  for (INT_PTR i = 0; i < m_Users.GetSize(); ++i) {
    CMailUser& user = m_Users[i];
    // Entries that already have an address need no directory read, and those without an entry ID
    // cannot be opened.
    if (!user.m_strEmailAddress.IsEmpty() || user.m_EntryID.IsEmpty()) continue;
    if (!OpenMailUser(&user)) return FALSE;
    if (!user.ReadEmailAddress()) {
      // The reason lies in the user's own status, so it is carried over before the entry is
      // closed.
      m_Status.SetText(user.GetStatusText());
      user.Close();
      return FALSE;
    }
    // The account is optional, so its result is ignored. It has to be read before Close, because
    // finding the SID reads the held entry.
    user.GetNTAccount();
    user.Close();
  }
  return TRUE;
}
