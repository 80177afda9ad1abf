// Address book: the chosen users as an address list and back, and the list operations.
#include "corelib/CMapiAddressBook.h"

#include <cstring>

CMapiAddressBook::CMapiAddressBook() {}

CMapiAddressBook::~CMapiAddressBook() {
  Detach();
  m_Containers.DeleteAll();
}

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
      MAPIFreeBuffer(list);
      m_Status.AddMapiError(sc, NULL);
      return FALSE;
    }
    std::memset(values, 0, 4 * sizeof(SPropValue));
    CMailUser& user = m_Users[i];
    values[0].ulPropTag = PR_DISPLAY_NAME;
    values[0].Value.lpszA = const_cast<LPSTR>(LPCTSTR(user.m_strDisplayName));
    values[1].ulPropTag = PR_EMAIL_ADDRESS;
    values[1].Value.lpszA = const_cast<LPSTR>(LPCTSTR(user.m_strEmailAddress));
    values[2].ulPropTag = PR_ADDRTYPE;
    values[2].Value.lpszA = const_cast<LPSTR>(LPCTSTR(user.m_strAddressType));
    values[3].ulPropTag = PR_RECIPIENT_TYPE;
    values[3].Value.l = MAPI_TO;
    list->aEntries[i].cValues = 4;
    list->aEntries[i].rgPropVals = values;
  }
  *out = list;
  return TRUE;
}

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
  if (&other == this) return;
  if (replace) m_Users.RemoveAll();
  for (INT_PTR i = 0; i < other.m_Users.GetSize(); ++i) AddUser()->CopyFrom(other.m_Users[i]);
}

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
    if (i > 0) text += (i == count - 1) ? " and " : ", ";
    text += name;
  }
  return text;
}

void CMapiAddressBook::RemoveUser(CMailUser* user) {
  for (INT_PTR i = m_Users.GetSize() - 1; i >= 0; --i) {
    if (&m_Users[i] == user) {
      m_Users.RemoveAt(i);
      return;
    }
  }
}
