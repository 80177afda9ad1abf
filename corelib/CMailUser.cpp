// Mail users: identity from rows and directory entries, and the collection of all addresses.
#include "corelib/CMailUser.h"

#include <utility>

#include "corelib/CMapiSession.h"
#include "corelib/StringUtils.h"
#include "platform/win/WinSystem.h"

// Gathers what is known about one mail user from two sources, table rows and the opened directory
// entry, and merges it into one set of addresses. Row values and entry values both pass through
// ReadIdentity, so a later read overwrites an earlier one wherever it has a value. Reading from
// the directory needs an entry in m_pMailUser first: ReadEmailAddress works on the one already
// held, while LoadAllAddresses opens and closes one itself. The SMTP and Internet lookups then
// choose from the collected m_Addresses.
IMPLEMENT_DYNCREATE(CMailUser, CPropArray)

CMailUser::CMailUser() {
  // InitHashTable has to run while the map is still empty.
  m_Addresses.InitHashTable(17);
  m_UpperAddresses.InitHashTable(17);
  m_ExcludedAddresses.InitHashTable(17);
}

// Takes over the held directory entry together with its reference. Declaring this constructor
// removes the implicit copy constructor, so one user is duplicated into another through CopyFrom.
CMailUser::CMailUser(CMailUser&& other) noexcept
    : CPropArray(std::move(other)),
      m_pMailUser(other.m_pMailUser),
      m_bDistributionList(other.m_bDistributionList),
      m_bPropertiesRead(other.m_bPropertiesRead),
      m_strDisplayName(std::move(other.m_strDisplayName)),
      m_strAddressType(std::move(other.m_strAddressType)),
      m_strEmailAddress(std::move(other.m_strEmailAddress)),
      m_EntryID(std::move(other.m_EntryID)),
      m_strAccountName(std::move(other.m_strAccountName)),
      m_strAccountDomain(std::move(other.m_strAccountDomain)),
      m_nDisplayType(other.m_nDisplayType),
      m_nObjectType(other.m_nObjectType),
      m_nRecipientType(other.m_nRecipientType),
      m_AccountSid(std::move(other.m_AccountSid)) {
  // Without this, both destructors would call Close on the same interface and release one
  // reference twice.
  other.m_pMailUser = NULL;
  // The maps go through CopyStringMap because CMapStringToString, being a CObject, has no copy or
  // move constructor.
  CopyStringMap(m_Addresses, other.m_Addresses);
  CopyStringMap(m_UpperAddresses, other.m_UpperAddresses);
  CopyStringMap(m_ExcludedAddresses, other.m_ExcludedAddresses);
}

CMailUser::~CMailUser() {
  Close();
  RemoveAll();
}

void CMailUser::Close() {
  if (m_pMailUser != NULL) m_pMailUser->Release();
  m_pMailUser = NULL;
}

// A property the source lacks leaves its member unchanged, so a caller switching to another user
// must clear the old values first. The distribution-list flag is derived last, from the object
// type the member then holds.
static void ReadIdentity(CMailUser& user, CPropArray& props) {
  CString text;
  if (props.GetString(PR_DISPLAY_NAME, text)) user.m_strDisplayName = text;
  if (props.GetString(PR_ADDRTYPE, text)) user.m_strAddressType = text;
  if (props.GetString(PR_EMAIL_ADDRESS, text)) user.m_strEmailAddress = text;
  CBinaryValue id;
  if (props.GetBinary(PR_ENTRYID, id)) user.m_EntryID.Copy(id);
  LONG number = 0;
  if (props.GetLong(PR_DISPLAY_TYPE, number)) user.m_nDisplayType = ULONG(number);
  if (props.GetLong(PR_OBJECT_TYPE, number)) user.m_nObjectType = ULONG(number);
  user.m_bDistributionList = user.m_nObjectType == MAPI_DISTLIST;
}

void CMailUser::SetFromRow(CPropArray& row) {
  // OpenMailUser accepts an entry that is already held, so one left from the previous identity
  // would be read as the new user's.
  Close();
  m_bPropertiesRead = FALSE;
  m_EntryID.Clear();
  m_strDisplayName.Empty();
  m_strAddressType.Empty();
  m_strEmailAddress.Empty();
  ReadIdentity(*this, row);
}

void CMailUser::FillMembers(CPropArray& props) {
  ReadIdentity(*this, props);
  CStringArray proxies;
  if (!props.GetStrings(PR_EMS_AB_PROXY_ADDRESSES, proxies)) return;
  for (INT_PTR i = 0; i < proxies.GetSize(); ++i) {
    // The first colon splits type from address: "SMTP:a@b" has it at index 4, giving address "a@b"
    // with type "SMTP". Without a colon the whole text becomes an address of empty type.
    int colon = proxies[i].Find(':');
    if (colon < 0)
      m_Addresses[proxies[i]] = "";
    else
      m_Addresses[proxies[i].Mid(colon + 1)] = proxies[i].Left(colon);
  }
}

// Every read goes to the entry again: the directory may have changed since, and the address
// collection relies on seeing the entry's proxy addresses.
BOOL CMailUser::ReadProperties(BOOL, CDWordArray* tags) {
  if (!ReadProps(m_pMailUser, tags)) {
    m_Status.AddLine("Could not read the properties of a mail user.", TRUE);
    return FALSE;
  }
  FillMembers(*this);
  m_bPropertiesRead = TRUE;
  return TRUE;
}

static CString WhoText(const CMailUser& user, BOOL withStop) {
  if (user.m_strDisplayName.IsEmpty()) return "a mail user.";
  return "'" + user.m_strDisplayName + (withStop ? "'." : "'");
}

BOOL CMailUser::ReadEmailAddress() {
  CString address;
  // FillMembers may already have set the member; the separate GetString makes success depend on
  // the property itself, not on an address left from before.
  if (ReadProperties(FALSE, NULL) && GetString(PR_EMAIL_ADDRESS, address)) {
    m_strEmailAddress = address;
    return TRUE;
  }
  m_Status.SetText("Could not locate the e-mail address for " + WhoText(*this, FALSE));
  return FALSE;
}

BOOL CMailUser::GetNTAccount() {
  // A SID found once is kept, so later calls skip the directory and need no held entry.
  if (m_AccountSid.IsEmpty()) {
    if (!ReadProperties(FALSE, NULL)) return FALSE;
    CPropValue* sid = NULL;
    // The whole tag is compared, property type included, so an error value standing in for the SID
    // does not match.
    for (int i = 0; i < GetCount() && sid == NULL; ++i)
      if (GetAt(i)->GetTag() == PR_EMS_AB_ASSOC_NT_ACCOUNT) sid = GetAt(i);
    if (sid == NULL || !sid->GetBinary(m_AccountSid) || m_AccountSid.IsEmpty()) {
      m_Status.SetText("Could not locate the NT account information for " + WhoText(*this, TRUE));
      return FALSE;
    }
  }
  return LookupAccount(m_AccountSid);
}

BOOL CMailUser::LookupAccount(const CBinaryValue& sid) {
  char name[256] = {};
  char domain[256] = {};
  DWORD nameSize = sizeof(name);
  DWORD domainSize = sizeof(domain);
  SID_NAME_USE use = SID_NAME_USE(0);
  CBinaryValue copy(sid);
  // The NULL system name starts the lookup on the local computer. A name or domain too long for
  // its buffer makes the call fail, and the account members then keep their values.
  if (copy.IsEmpty() ||
      !LookupAccountSid(NULL, PSID(copy.GetData()), name, &nameSize, domain, &domainSize, &use)) {
    m_Status.SetText("Could not retrieve the NT account information for " + WhoText(*this, TRUE));
    return FALSE;
  }
  m_strAccountName = name;
  m_strAccountDomain = domain;
  return TRUE;
}

// Adds the source's entries; an address already there takes the source's type.
static void MergeAddresses(CMapStringToString& destination, const CMapStringToString& source) {
  POSITION pos = source.GetStartPosition();
  while (pos != NULL) {
    CString address, type;
    source.GetNextAssoc(pos, address, type);
    destination[address] = type;
  }
}

void CMailUser::LoadAllAddresses(CMapiSession* session) {
  CMapStringToString all;
  // The current address is saved before the directory read, which may replace m_strEmailAddress;
  // adding it again afterwards keeps both the old and the new one.
  if (!m_strEmailAddress.IsEmpty()) all[m_strEmailAddress] = m_strAddressType;
  MergeAddresses(all, m_Addresses);
  // The directory entry (opened through the session's address book) adds its proxy addresses;
  // an entry that cannot be opened leaves the addresses known so far.
  if (!m_EntryID.IsEmpty() && session != NULL && session->OpenAddressBook(0) &&
      session->m_AddressBook.OpenMailUser(this)) {
    ReadProperties(TRUE, NULL);
    Close();
  }
  if (!m_strEmailAddress.IsEmpty()) all[m_strEmailAddress] = m_strAddressType;
  MergeAddresses(all, m_Addresses);

  m_Addresses.RemoveAll();
  CMapStringToString written;  // upper case -> as written, the last one met winning
  POSITION pos = all.GetStartPosition();
  while (pos != NULL) {
    // Spellings that differ in case alone share one key: "Ann@x" and "ann@X" both become "ANN@X",
    // so one of them survives.
    CString address, type;
    all.GetNextAssoc(pos, address, type);
    CString upper = address;
    upper.MakeUpper();
    written[upper] = address;
  }
  pos = written.GetStartPosition();
  while (pos != NULL) {
    CString upper, address, type;
    written.GetNextAssoc(pos, upper, address);
    if (!all.Lookup(address, type)) continue;
    m_Addresses[address] = type;
    m_UpperAddresses[upper] = type;
  }
}

// Copies identity, entry ID and two of the maps. The opened entry, the property values and the
// account data are not taken over, so the two users share no interface reference.
void CMailUser::CopyFrom(const CMailUser& other) {
  m_strDisplayName = other.m_strDisplayName;
  m_strAddressType = other.m_strAddressType;
  m_strEmailAddress = other.m_strEmailAddress;
  m_EntryID.Copy(other.m_EntryID);
  CopyStringMap(m_Addresses, other.m_Addresses);
  CopyStringMap(m_ExcludedAddresses, other.m_ExcludedAddresses);
}

static BOOL FindSmtp(const CMapStringToString& addresses, CString& out) {
  POSITION pos = addresses.GetStartPosition();
  while (pos != NULL) {
    CString address, type;
    addresses.GetNextAssoc(pos, address, type);
    // The comparison is case-sensitive. Exchange marks the primary proxy address with an
    // upper-case "SMTP" and secondary ones with "smtp", so a secondary address is passed over.
    if (type == "SMTP") {
      out = address;
      return TRUE;
    }
  }
  return FALSE;
}

CString CMailUser::GetSmtpAddress(CMapiSession* session) {
  if (m_strEmailAddress.Find('@') >= 0) return m_strEmailAddress;
  CString address;
  if (FindSmtp(m_Addresses, address)) return address;
  // The directory is asked only while no address has been collected; a filled map without an SMTP
  // entry gives an empty result at once.
  if (m_Addresses.IsEmpty() && session != NULL) {
    LoadAllAddresses(session);
    if (FindSmtp(m_Addresses, address)) return address;
  }
  return "";
}

CString CMailUser::GetInternetAddress(CMapiSession* session) {
  CString smtp = GetSmtpAddress(session);
  if (!smtp.IsEmpty()) return smtp;
  POSITION pos = m_Addresses.GetStartPosition();
  while (pos != NULL) {
    CString address, type;
    m_Addresses.GetNextAssoc(pos, address, type);
    // Skips Exchange directory names, by type or by their "/o=" prefix, so "/o=Org/cn=ann" is
    // passed over even when its type is empty.
    if (type != "EX" && address.Left(3) != "/O=" && address.Left(3) != "/o=") return address;
  }
  return m_strEmailAddress;
}
