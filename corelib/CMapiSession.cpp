// MAPI session: logons, the message stores, folders found across stores, the address book,
// the current user, the profile name and the personal folders files of the profile.
#include "corelib/CMapiSession.h"

#include "corelib/CMailUser.h"
#include "corelib/CRegistryKey.h"
#include "corelib/CSystemInfo.h"
#include "corelib/StringUtils.h"

// Holds a mail session and answers questions through it. A logon or a borrowed interface comes
// first; EnumStores then fills the store list, and the lookups of stores and folders walk that
// list in order, the first match winning. Stores other than the default one are opened when
// OpenStore first needs them, and OpenFolder goes from a folder's store ID to its store and then
// to the folder. Failures return FALSE or NULL, in most cases with a text in the shared m_Status.
// The personal folders part links the store list to the registry and the profile's services.
// Address book and stores are let go before the session they came from.
static const char kProviderUidToSkip[] = "9BAD6B31077A3C4B9FD71969A12324BD";

// The element class decides what AddNew creates, which makes the static_cast to CMsgStore in
// EnumStores valid.
CMapiSession::CMapiSession() { m_Stores.SetElementClass(RUNTIME_CLASS(CMsgStore)); }

// Address book and stores were obtained through the session, so they go first and the session
// interface last.
CMapiSession::~CMapiSession() {
  ReleaseAddressBook();
  m_Stores.DeleteAll();
  ReleaseSession();
}

void CMapiSession::ReleaseSession() {
  // A borrowed interface is forgotten without a Release, because its reference belongs to the
  // session object that lent it.
  if (m_bOwnsLogon && m_pSession != NULL) m_pSession->Release();
  m_pSession = NULL;
  m_bOwnsLogon = FALSE;
}

// Adds to the status text and does not replace it, so callers set their own heading with SetText
// first. Without a session the error detail stays NULL and the HRESULT alone is reported.
void CMapiSession::AddSessionError(HRESULT hr) {
  LPMAPIERROR error = NULL;
  if (m_pSession != NULL) m_pSession->GetLastError(hr, 0, &error);
  m_Status.AddMapiError(hr, error);
}

// ---- Logon ----------------------------------------------------------------------------

// One MAPILogonEx; on success this object owns the logon.
BOOL CMapiSession::Logon(ULONG_PTR parentWindow, CString profileName, ULONG flags, const CString& failureText) {
  // MAPILogonEx takes a non-const string, hence the cast. m_pSession is overwritten here, so a
  // caller must have released or ruled out an earlier interface.
  HRESULT hr = MAPILogonEx(parentWindow, const_cast<LPSTR>(LPCTSTR(profileName)), NULL, flags, &m_pSession);
  if (FAILED(hr)) {
    m_pSession = NULL;
    m_Status.SetText(failureText);
    m_Status.AddMapiError(hr, NULL);
    return FALSE;
  }
  m_bOwnsLogon = TRUE;
  return TRUE;
}

BOOL CMapiSession::LogonShared() {
  if (m_pSession != NULL) return TRUE;
  // Without MAPI_NEW_SESSION the logon can join an existing shared session, and MAPI_ALLOW_OTHERS
  // makes the result shareable. MAPI_LOGON_UI is absent, so no logon dialog appears.
  return Logon(0, "", MAPI_EXTENDED | MAPI_ALLOW_OTHERS, "Could not obtain the shared mail session.");
}

BOOL CMapiSession::LogonProfile(CString profileName) {
  // Must come before Logon, which writes straight over m_pSession and would otherwise lose an
  // owned reference.
  ReleaseSession();
  return Logon(0, profileName, MAPI_EXTENDED | MAPI_NEW_SESSION, "Could not logon to the profile '" + profileName + "'.");
}

BOOL CMapiSession::LogonInteractive(CWnd* parent) {
  if (m_pSession != NULL) return TRUE;
  // The logon dialog needs an owner window, so a missing CWnd and one without a window handle are
  // both refused before MAPI is called.
  if (parent == NULL || parent->GetSafeHwnd() == NULL) {
    m_Status.SetText("An attempt was made to logon to MAPI without a valid parent window.\n" + GetSupportText());
    return FALSE;
  }
  return Logon(ULONG_PTR(parent->GetSafeHwnd()), "", MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_LOGON_UI, "Could not log on.");
}

void CMapiSession::Logoff() {
  // The stores are closed while their objects and the session still exist; only then are the
  // objects deleted and the session released. Store and folder pointers handed out earlier are
  // invalid after this.
  CloseStores();
  m_Stores.DeleteAll();
  ReleaseSession();
  m_strProfileName.Empty();
}

void CMapiSession::Borrow(IMAPISession* session) {
  // Also resets m_bOwnsLogon to FALSE, which is what keeps the borrowed interface from being
  // released later.
  ReleaseSession();
  m_pSession = session;
}

// ---- Stores ---------------------------------------------------------------------------

BOOL CMapiSession::EnumStores(BOOL defaultOnly) {
  if (m_pSession == NULL) {
    m_Status.SetText("An attempt was made to enumerate message stores without a valid session.\n" + GetSupportText());
    return FALSE;
  }
  const CString heading = "Could not retrieve a list of the folders in this session.";
  LPMAPITABLE storesTable = NULL;
  HRESULT hr = m_pSession->GetMsgStoresTable(0, &storesTable);
  if (FAILED(hr)) {
    m_Status.SetText(heading + "\nCould not open the message stores table.");
    AddSessionError(hr);
    return FALSE;
  }
  // The table object takes over the interface and releases it on every return below.
  CMapiTable table(storesTable);
  if (!table.ReadAllRows()) {
    m_Status.SetText(heading);
    m_Status.AddLine(table.GetStatusText(), TRUE);
    return FALSE;
  }
  for (int r = 0; r < table.GetRowCount(); ++r) {
    CPropArray* row = table.GetRow(r);
    CString name;
    row->GetString(PR_DISPLAY_NAME, name);
    if (m_bSkipPublicFolders && name == "Public Folders") continue;
    BOOL known = FALSE;
    // Stores are told apart by display name alone. The list also holds the rows added in this
    // pass, so of two rows named "Archive" the first is kept and the second passed over.
    for (int s = 0; s < GetStoreCount() && !known; ++s) known = GetStore(s)->m_strName == name;
    if (known) continue;
    CBinaryValue providerUid;
    BOOL hasUid = row->GetBinary(PR_PROVIDER_UID, providerUid);
    CString uidText = providerUid.ToHex();
    // The constant is in upper case and == respects case, so the hex text is raised to match. Its
    // 32 digits stand for the 16 bytes of a UID. A row without a provider UID is not filtered
    // here.
    uidText.MakeUpper();
    if (hasUid && uidText == kProviderUidToSkip) continue;
    int isDefault = 0;
    row->GetBool(PR_DEFAULT_STORE, isDefault);
    if (defaultOnly && !isDefault) continue;

    // Added only after every filter has passed, so a skipped row leaves no half-filled store in
    // the list.
    CMsgStore* store = static_cast<CMsgStore*>(m_Stores.AddNew());
    store->m_ServiceUID.Copy(providerUid);
    row->GetString(PR_PROVIDER_DISPLAY, store->m_strProviderName);
    store->m_strName = name;
    store->m_bDefault = isDefault != 0;
    row->GetBinary(PR_ENTRYID, store->m_StoreEntryID);
    row->GetBinary(PR_INSTANCE_KEY, store->m_InstanceKey);
    // Other stores are just listed here and get opened later on demand. The default store is
    // opened at once, since its standard folders are looked up as part of the enumeration.
    if (!store->m_bDefault) continue;
    if (!OpenStore(store)) return FALSE;
    if (!store->GetDefaultFolders()) {
      m_Status.SetText(store->GetStatusText());
      return FALSE;
    }
  }
  return TRUE;
}

CMsgStore* CMapiSession::GetStore(int i) const { return m_Stores.GetAt<CMsgStore>(i); }

CMsgStore* CMapiSession::GetDefaultStore() const {
  for (int i = 0; i < GetStoreCount(); ++i)
    if (GetStore(i)->m_bDefault) return GetStore(i);
  // With no store flagged as default, a single listed store stands in for it. With two or more the
  // choice would be arbitrary, so the result is NULL.
  return GetStoreCount() == 1 ? GetStore(0) : NULL;
}

CMapiFolder* CMapiSession::GetDefaultInbox() const {
  CMsgStore* store = GetDefaultStore();
  // NULL can mean that no default store is known or that the store did not find the folder.
  // Nothing is enumerated here, so EnumStores must have run before.
  return store != NULL ? store->FindInboxFolder() : NULL;
}

CMapiFolder* CMapiSession::GetDefaultDeletedItems() const {
  CMsgStore* store = GetDefaultStore();
  return store != NULL ? store->FindDeletedItemsFolder() : NULL;
}

BOOL CMapiSession::OpenStore(CMsgStore* store) {
  if (m_pSession == NULL) {
    m_Status.SetText("An attempt was made to open a message store without a valid session pointer.");
    return FALSE;
  }
  if (store == NULL || store->m_StoreEntryID.IsEmpty()) {
    m_Status.SetText("An attempt was made to open a message store without a valid entry ID.");
    return FALSE;
  }
  // An open store is left as it is, so callers can call this before each use without gathering
  // extra references.
  if (store->m_pStore != NULL) return TRUE;
  // MDB_WRITE asks for write access, MDB_NO_DIALOG makes a store that would prompt fail instead,
  // and MDB_NO_MAIL tells MAPI that the store is not opened for sending or receiving mail.
  HRESULT hr = m_pSession->OpenMsgStore(0, ULONG(store->m_StoreEntryID.GetSize()),
                                        reinterpret_cast<LPENTRYID>(store->m_StoreEntryID.GetData()), NULL,
                                        MDB_NO_DIALOG | MDB_WRITE | MDB_NO_MAIL, &store->m_pStore);
  if (FAILED(hr)) {
    store->m_pStore = NULL;
    m_Status.SetText("Could not open the message store.");
    AddSessionError(hr);
    return FALSE;
  }
  return TRUE;
}

BOOL CMapiSession::LoadAllFolders(BOOL mailOnly) {
  for (int i = 0; i < GetStoreCount(); ++i) {
    CMsgStore* store = GetStore(i);
    // One store that cannot be opened or read does not stop the others. The result is TRUE
    // regardless, and m_Status keeps the text of the last failure, so a caller who cares must look
    // there.
    if (!OpenStore(store)) continue;
    if (!store->LoadFolders(FALSE, mailOnly)) m_Status.SetText(store->GetStatusText());
  }
  return TRUE;
}

CMsgStore* CMapiSession::FindStore(const CBinaryValue& storeEntryID, CString* trace) {
  // The trace replaces what the string held. For a match in the second store it reads: the ID
  // searched for, "; Store 0: " with its ID, "; Store 1: " with its ID, then "; Matching Message
  // Store Found".
  if (trace != NULL) {
    *trace = "Searching for store ID: " + storeEntryID.ToHex();
    if (GetStoreCount() == 0) *trace += "; No message stores were found in this session.";
  }
  for (int i = 0; i < GetStoreCount(); ++i) {
    CMsgStore* store = GetStore(i);
    if (trace != NULL) {
      CString line;
      line.Format("; Store %d: ", i);
      *trace += line + store->m_StoreEntryID.ToHex();
    }
    if (store->m_StoreEntryID.IsEqual(storeEntryID)) {
      if (trace != NULL) *trace += "; Matching Message Store Found";
      return store;
    }
  }
  if (trace != NULL && GetStoreCount() > 0) *trace += "; No Matching Message Store Was Found";
  return NULL;
}

CMapiFolder* CMapiSession::FindFolderByEntryID(const CBinaryValue& entryID) const {
  // An empty ID identifies nothing, so it is answered before any store is asked.
  if (entryID.IsEmpty()) return NULL;
  for (int i = 0; i < GetStoreCount(); ++i) {
    CMapiFolder* found = GetStore(i)->FindFolderByEntryID(entryID);
    if (found != NULL) return found;
  }
  return NULL;
}

CMapiFolder* CMapiSession::FindParentFolder(CMapiFolder* folder) const {
  // A root folder has no parent, so the stores need not be searched.
  if (folder == NULL || folder->m_bRoot) return NULL;
  for (int i = 0; i < GetStoreCount(); ++i) {
    CMapiFolder* parent = GetStore(i)->FindParent(folder);
    if (parent != NULL) return parent;
  }
  return NULL;
}

CMsgStore* CMapiSession::FindStoreOfFolder(CMapiFolder* folder) const {
  for (int i = 0; i < GetStoreCount(); ++i) {
    CMsgStore* store = GetStore(i);
    // A store is itself a CMapiFolder, the top of its own tree. It has no parent to find there, so
    // it is compared by address first; other folders belong to the store that knows their parent.
    if (static_cast<CMapiFolder*>(store) == folder || store->FindParent(folder) != NULL) return store;
  }
  return NULL;
}

BOOL CMapiSession::OpenFolder(CMapiFolder* folder, CString* trace) {
  const CString noStore = "Could not locate a message store in this profile for a mail folder.";
  // This return leaves m_Status untouched, unlike the failures below.
  if (folder == NULL) return FALSE;
  if (folder->m_StoreEntryID.IsEmpty()) {
    m_Status.SetText(noStore + "\nAn attempt was made to locate a message store with an empty ID.");
    return FALSE;
  }
  // The folder's store must already be listed by EnumStores; it may still be closed, as OpenStore
  // opens it next.
  CMsgStore* store = FindStore(folder->m_StoreEntryID, trace);
  if (store == NULL) {
    m_Status.SetText(noStore + "\n");
    return FALSE;
  }
  if (!OpenStore(store)) return FALSE;
  if (!store->OpenFolder(*folder)) {
    m_Status.SetText(store->GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CMapiSession::SwitchFolder(CMapiFolder* folder, CMapiFolder* target) {
  if (folder == NULL || target == NULL) return FALSE;
  CMapiFolder previous;
  // The old identity and interface are parked in a local, and the folder's pointer is cleared so
  // that opening the target cannot disturb the old interface. The target supplies just its
  // identity and is not opened itself.
  previous.CopyIdentity(*folder);
  previous.m_pFolder = folder->m_pFolder;
  folder->m_pFolder = NULL;
  folder->CopyIdentity(*target);
  if (!OpenFolder(folder, NULL)) {
    // Undoes the switch: drops what the attempt left, then gives back the old identity and the
    // still open interface.
    folder->Close();
    folder->CopyIdentity(previous);
    folder->m_pFolder = previous.m_pFolder;
    // Ownership has gone back to the folder; without this line the local would release the same
    // interface on leaving.
    previous.m_pFolder = NULL;
    return FALSE;
  }
  return TRUE;  // the previous interface is released with `previous`
}

BOOL CMapiSession::SwitchFolders(CMapiFolderArray& folders, CMapiFolderArray& targets) {
  // All or nothing: the open folders are set aside and the array is rebuilt from the targets. If
  // the third of three targets fails, the two already opened are replaced by the old set; on
  // success the old set goes with this local.
  CMapiFolderArray previous(std::move(folders));
  for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
    CMapiFolder folder;
    folder.CopyIdentity(targets[i]);
    if (!OpenFolder(&folder, NULL)) {
      folders = std::move(previous);
      return FALSE;
    }
    folders.Add(std::move(folder));
  }
  return TRUE;
}

// The session opened the address book, so the session releases it; the address book object
// itself only ever forgets it.
void CMapiSession::ReleaseAddressBook() {
  if (m_AddressBook.GetInterface() != NULL) m_AddressBook.GetInterface()->Release();
  m_AddressBook.Detach();
}

void CMapiSession::CloseStores() {
  // Released first, while the session is still there; a later OpenAddressBook obtains a new one.
  ReleaseAddressBook();
  for (int i = 0; i < GetStoreCount(); ++i) GetStore(i)->Close();
}

// ---- Address book, user and profile -----------------------------------------------------

BOOL CMapiSession::OpenAddressBook(ULONG_PTR parentWindow) {
  if (m_AddressBook.GetInterface() != NULL) return TRUE;
  if (m_pSession == NULL) {
    m_Status.SetText("An attempt was made to open the address book without a valid mail session.");
    return FALSE;
  }
  LPADRBOOK addressBook = NULL;
  // Without a parent window no dialog may appear, hence AB_NO_DIALOG. FAILED lets warnings
  // through, such as MAPI_W_ERRORS_RETURNED, where an address book is returned although some
  // containers could not be loaded.
  HRESULT hr = m_pSession->OpenAddressBook(parentWindow, NULL, parentWindow == 0 ? AB_NO_DIALOG : 0, &addressBook);
  if (FAILED(hr)) {
    m_Status.SetText("Could not open the address book.");
    AddSessionError(hr);
    return FALSE;
  }
  m_AddressBook.Attach(addressBook);
  return TRUE;
}

BOOL CMapiSession::GetCurrentUserID(CBinaryValue& out) {
  if (m_pSession == NULL) return FALSE;
  ULONG size = 0;
  LPENTRYID id = NULL;
  HRESULT hr = m_pSession->QueryIdentity(&size, &id);
  if (FAILED(hr)) {
    m_Status.SetText("Could not retrieve the entry of the current user.");
    AddSessionError(hr);
    return FALSE;
  }
  out.AppendBytes(reinterpret_cast<const BYTE*>(id), int(size), TRUE);
  // The ID was allocated by MAPI for the caller, so it is freed here once its bytes are in the
  // output value.
  MAPIFreeBuffer(id);
  return TRUE;
}

BOOL CMapiSession::GetCurrentUser(CMailUser& user) {
  CBinaryValue id;
  if (!GetCurrentUserID(id)) return FALSE;
  ULONG type = 0;
  LPUNKNOWN object = NULL;
  HRESULT hr = m_pSession->OpenEntry(ULONG(id.GetSize()), reinterpret_cast<LPENTRYID>(id.GetData()), NULL,
                                     MAPI_BEST_ACCESS, &type, &object);
  if (FAILED(hr)) {
    m_Status.SetText("Could not retrieve information about the logged on mailbox.");
    AddSessionError(hr);
    user.Close();
    return FALSE;
  }
  // Whatever entry the caller's object held is closed before the pointer is replaced.
  user.Close();
  // OpenEntry was given no interface ID and returns the object's standard interface as IUnknown.
  // The casts go down through IMAPIProp to IMailUser without adding a reference, so the one from
  // OpenEntry passes to the user object.
  user.m_pMailUser = static_cast<IMailUser*>(static_cast<IMAPIProp*>(object));
  if (!user.ReadProperties(TRUE, NULL)) {
    m_Status.SetText(user.GetStatusText());
    user.Close();
    return FALSE;
  }
  return TRUE;
}

BOOL CMapiSession::GetProfileName(CString& out) {
  if (!m_strProfileName.IsEmpty()) {
    out = m_strProfileName;
    return TRUE;
  }
  // Set ahead of the work so that every failing return below has a text. It remains after a
  // success too, so the return value and not the text tells the outcome.
  m_Status.SetText("Could not locate the current profile name.");
  if (m_pSession == NULL) return FALSE;
  LPMAPITABLE statusTable = NULL;
  HRESULT hr = m_pSession->GetStatusTable(0, &statusTable);
  if (FAILED(hr)) {
    AddSessionError(hr);
    return FALSE;
  }
  CMapiTable table(statusTable);
  if (!table.ReadAllRows()) {
    m_Status.AddLine(table.GetStatusText(), TRUE);
    return FALSE;
  }
  for (int r = 0; r < table.GetRowCount(); ++r) {
    CPropArray* row = table.GetRow(r);
    LONG type = 0;
    // The row of the MAPI subsystem carries the profile name as its display name. The first such
    // row decides; rows of other providers are passed over.
    if (!row->GetLong(PR_RESOURCE_TYPE, type) || type != MAPI_SUBSYSTEM) continue;
    CString name;
    if (!row->GetString(PR_DISPLAY_NAME, name)) return FALSE;
    // Cached until Logoff. An empty name counts as failure and, being empty, does not stop the
    // next call from reading the table again.
    m_strProfileName = name;
    out = name;
    return !name.IsEmpty();
  }
  return FALSE;
}

// ---- Personal folders -----------------------------------------------------------------

BOOL CMapiSession::MapPstStores(CMapStringToString& out) {
  out.RemoveAll();
  // Lists all stores, not just the default one, and so may open the default store as a side
  // effect.
  if (!EnumStores()) return FALSE;
  for (int i = 0; i < GetStoreCount(); ++i) {
    CMsgStore* store = GetStore(i);
    CString provider = store->m_strProviderName;
    provider.MakeUpper();
    // The provider name is compared in upper case, so its spelling may vary in case. The instance
    // key is required because it names the registry key of the service.
    if (provider != "PERSONAL FOLDERS" || store->m_InstanceKey.IsEmpty()) continue;
    CString path;
    // Maps file path to the store's entry ID in hex, as this map holds strings only. A store whose
    // path cannot be read is left out and the result is still TRUE.
    if (GetPstPath(store->m_InstanceKey, path)) out[path] = store->m_StoreEntryID.ToHex();
  }
  return TRUE;
}

BOOL CMapiSession::GetPstPath(const CBinaryValue& instanceKey, CString& path) {
  const CString heading = "Could not get the PST file path of a message service.";
  CString profile;
  if (!GetProfileName(profile)) {
    m_Status.AddLine(heading, FALSE);
    return FALSE;
  }
  CSystemInfo system;
  CString osName, osVersion;
  BOOL isNT = FALSE;
  if (!system.GetOSVersion(osName, osVersion, isNT)) {
    m_Status.SetText(system.GetStatusText());
    m_Status.AddLine(heading, FALSE);
    return FALSE;
  }
  CString key = "Software\\Microsoft\\";
  if (isNT) key += "Windows NT\\CurrentVersion\\";
  // For profile "Work" and an instance key of the bytes 01 23, the NT form ends in Windows
  // NT\CurrentVersion\Windows Messaging Subsystem\Profiles\Work\0123. Elsewhere the part "Windows
  // NT\CurrentVersion\" is absent.
  key += "Windows Messaging Subsystem\\Profiles\\" + profile + "\\" + instanceKey.ToHex();
  CRegistryKey registry;
  if (!registry.Open(HKEY_CURRENT_USER, key, KEY_READ, FALSE) || !registry.GetStringValue("001e6700", path, "", TRUE)) {
    m_Status.SetText(registry.GetStatusText());
    m_Status.AddLine(heading, FALSE);
    return FALSE;
  }
  return TRUE;
}

BOOL CMapiSession::FindPstStoreID(CString pstPath, CBinaryValue& out) {
  out.Clear();
  CMapStringToString stores;
  if (!MapPstStores(stores)) return FALSE;
  POSITION pos = stores.GetStartPosition();
  while (pos != NULL) {
    CString path, id;
    stores.GetNextAssoc(pos, path, id);
    // File paths ignore case but the map's own lookup does not, so the entries are walked one by
    // one.
    if (path.CompareNoCase(pstPath) == 0) {
      out.FromHex(id);
      break;
    }
  }
  // TRUE means that the search ran. When no store uses the file, out is empty, and the caller must
  // check for that.
  return TRUE;
}

// The hex texts of the services' UIDs. A table that cannot be read leaves its text in failure;
// one without rows the fixed text.
BOOL CMapiSession::ReadServiceUids(IMsgServiceAdmin* services, CStringArray& uids, CString& failure) {
  uids.RemoveAll();
  LPMAPITABLE serviceTable = NULL;
  HRESULT hr = services->GetMsgServiceTable(0, &serviceTable);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    services->GetLastError(hr, 0, &error);
    CStatusMessage text;
    text.AddMapiError(hr, error);
    failure = text.GetText().Mid(1);
    return FALSE;
  }
  CMapiTable table(serviceTable);
  if (!table.ReadAllRows()) {
    failure = table.GetStatusText();
    return FALSE;
  }
  if (table.GetRowCount() == 0) {
    failure = "Invalid message service table information was returned.";
    return FALSE;
  }
  for (int r = 0; r < table.GetRowCount(); ++r) {
    CBinaryValue uid;
    // Rows without a service UID are skipped, so the list can be shorter than the table.
    if (table.GetRow(r)->GetBinary(PR_SERVICE_UID, uid)) uids.Add(uid.ToHex());
  }
  return TRUE;
}

BOOL CMapiSession::AddPstToProfile(CString pstPath, CString displayName) {
  CString profile;
  if (!GetProfileName(profile)) return FALSE;
  CString failure;
  LPPROFADMIN admin = NULL;
  HRESULT hr = MAPIAdminProfiles(0, &admin);
  if (FAILED(hr)) {
    CStatusMessage text;
    text.AddMapiError(hr, NULL);
    // From here on the failure text steers the method: while it is empty the next step runs, and
    // once it is set the remaining steps are skipped down to the shared release at the end.
    failure = text.GetText().Mid(1);
  }
  LPSERVICEADMIN services = NULL;
  char empty[] = "";
  // Runs only when the admin interface was obtained, so the pointer is valid here. MAPI takes
  // these strings as non-const, hence the cast and the local arrays.
  if (failure.IsEmpty()) hr = admin->AdminServices(const_cast<LPSTR>(LPCTSTR(profile)), empty, 0, 0, &services);
  if (failure.IsEmpty() && FAILED(hr)) {
    LPMAPIERROR error = NULL;
    admin->GetLastError(hr, 0, &error);
    CStatusMessage text;
    text.AddMapiError(hr, error);
    failure = text.GetText().Mid(1);
  }
  CStringArray before;
  // The result is not needed, as a failure fills the text that guards the next steps. This
  // snapshot must be taken before the service is created.
  if (failure.IsEmpty()) ReadServiceUids(services, before, failure);
  // Uses the services interface, so it may be called only after AdminServices has succeeded.
  auto serviceError = [&](HRESULT result) {
    LPMAPIERROR error = NULL;
    services->GetLastError(result, 0, &error);
    CStatusMessage text;
    text.AddMapiError(result, error);
    failure = text.GetText().Mid(1);
  };
  if (failure.IsEmpty()) {
    char service[] = "MSPST MS";
    char serviceName[] = "Personal Folders File (.pst)";
    hr = services->CreateMsgService(service, serviceName, 0, 0);
    if (FAILED(hr)) serviceError(hr);
  }
  CBinaryValue newUid;
  if (failure.IsEmpty()) {
    CStringArray after;
    if (ReadServiceUids(services, after, failure)) {
      // CreateMsgService does not return the UID of the new service, so it is found by difference:
      // with A and B before and A, C and B after, C is the new one. The loop stops at the first
      // UID not seen before.
      for (INT_PTR i = 0; i < after.GetSize() && newUid.IsEmpty(); ++i)
        if (FindStringNoCase(before, after[i]) < 0) newUid.FromHex(after[i]);
      if (newUid.IsEmpty()) failure = "No service ID was returned.";
    }
  }
  if (failure.IsEmpty()) {
    // The two values point into displayName and pstPath, which must stay unchanged until
    // ConfigureMsgService returns.
    SPropValue values[2] = {};
    values[0].ulPropTag = PR_DISPLAY_NAME;
    values[0].Value.lpszA = const_cast<LPSTR>(LPCTSTR(displayName));
    values[1].ulPropTag = PR_PST_PATH;
    values[1].Value.lpszA = const_cast<LPSTR>(LPCTSTR(pstPath));
    hr = services->ConfigureMsgService(reinterpret_cast<LPMAPIUID>(newUid.GetData()), 0, 0, 2, values);
    if (FAILED(hr)) serviceError(hr);
  }
  // Reached on success and failure alike. Both pointers start as NULL, so a step that never ran
  // has nothing to release.
  if (services != NULL) services->Release();
  if (admin != NULL) admin->Release();
  if (failure.IsEmpty()) return TRUE;
  m_Status.SetText("Could not add the personal folders file '" + pstPath + "' to the mail profile '" + profile + "'.");
  m_Status.AddLine(failure, TRUE);
  return FALSE;
}
