// The profile configuration's role folders: opening them from their stored IDs, the junk and old
// mail folders, role folders that were moved into Deleted Items, the release before log-off, the
// user's own addresses and the queue of newly arrived mail.
#include <utility>

#include "corelib/CMailUser.h"
#include "corelib/StringUtils.h"
#include "engine/CConfigZB.h"

namespace {

enum {
  kRoleInbox = 1,
  kRoleDeletedItems = 2,
  kRoleSentItems = 3,
  kRoleDefaultLocation = 11,
  kRoleProcessFolder = 12,
  kRoleJunkLocation = 13,
  kRoleDefaultInbox = 14,
  kRoleDefaultSent = 15,
  kRoleRuleFolder = 16
};

const char kNoDefaultStore[] = "Could not locate the default message store.";

}  // namespace

CString CConfigZB::GetRoleText(int nRole) {
  switch (nRole) {
    case kRoleInbox: return " (Inbox) ";
    case kRoleDeletedItems: return " (Deleted Items) ";
    case kRoleSentItems: return " (Sent Items) ";
    case kRoleDefaultLocation: return " (Default Old Mail Location) ";
    case kRoleProcessFolder: return " (Global Process Folder) ";
    case kRoleJunkLocation: return " (Junk Mail Location) ";
    case kRoleDefaultInbox: return " (Default Rule Inbox) ";
    case kRoleDefaultSent: return " (Default Rule Sent) ";
    case kRoleRuleFolder: return " (Rule Folder) ";
    default: return "";
  }
}

void CConfigZB::BuildFolderRoleMap(CMapPtrToWord& roles) {
  roles.RemoveAll();
  roles.SetAt(&m_General.DefaultLocFolder, kRoleDefaultLocation);
  for (INT_PTR i = 0; i < m_General.ProcessFolders.GetSize(); ++i)
    roles.SetAt(&m_General.ProcessFolders[i], kRoleProcessFolder);
  roles.SetAt(&m_Spam.SpamLocation, kRoleJunkLocation);
  roles.SetAt(&m_Rules.DefaultInboxLocation, kRoleDefaultInbox);
  roles.SetAt(&m_Rules.DefaultSentLocation, kRoleDefaultSent);
}

BOOL CConfigZB::SetupDefaultFolders(CMapPtrToWord& roles) {
  CMsgStore* store = m_Session.GetDefaultStore();
  if (store == NULL) {
    m_Status.SetText(kNoDefaultStore);
    LogStatusText("Default Folders");
    return FALSE;
  }
  if (!store->GetDefaultFolders()) {
    m_Status.SetText(store->GetStatusText());
    LogStatusText("Default Folders");
    return FALSE;
  }
  m_InboxFolder.m_EntryID.Copy(store->m_InboxID);
  m_DeletedItemsFolder.m_EntryID.Copy(store->m_DeletedItemsID);
  m_SentItemsFolder.m_EntryID.Copy(store->m_SentItemsID);
  m_InboxFolder.m_StoreEntryID.Copy(store->m_StoreEntryID);
  m_DeletedItemsFolder.m_StoreEntryID.Copy(store->m_StoreEntryID);
  m_SentItemsFolder.m_StoreEntryID.Copy(store->m_StoreEntryID);
  roles.SetAt(&m_InboxFolder, kRoleInbox);
  roles.SetAt(&m_DeletedItemsFolder, kRoleDeletedItems);
  roles.SetAt(&m_SentItemsFolder, kRoleSentItems);
  return TRUE;
}

BOOL CConfigZB::InitFolders() {
  m_Session.EnumStores(FALSE);
  if (m_General.bDebugRulesCheck && !m_bStoresLogged) {
    m_bStoresLogged = TRUE;
    for (int i = 0; i < m_Session.GetStoreCount(); ++i)
      WriteLog("Store ID: " + m_Session.GetStore(i)->m_StoreEntryID.ToHex());
  }

  CMapPtrToWord roles;
  BuildFolderRoleMap(roles);
  SetupDefaultFolders(roles);

  // Without a known Inbox the defaults would be folders without IDs, which would be written
  // to the Settings file and keep the real defaults out for good; they wait for a later run.
  CMapiFolderArray& process = m_General.ProcessFolders;
  if (process.GetSize() == 0 && !m_InboxFolder.m_EntryID.IsEmpty()) {
    const CMapiFolder* defaults[] = {&m_InboxFolder, &m_SentItemsFolder};
    for (const CMapiFolder* pDefault : defaults) {
      CMapiFolder folder;
      folder.m_EntryID.Copy(pDefault->m_EntryID);
      folder.m_StoreEntryID.Copy(pDefault->m_StoreEntryID);
      process.Add(std::move(folder));
    }
    for (INT_PTR i = 0; i < process.GetSize(); ++i) roles.SetAt(&process[i], kRoleProcessFolder);
  }
  for (int i = 0; i < m_RuleList.GetCount(); ++i) roles.SetAt(&m_RuleList.GetRule(i)->m_TargetFolder, kRoleRuleFolder);

  POSITION pos = roles.GetStartPosition();
  while (pos != NULL) {
    void* pFolder = NULL;
    WORD nRole = 0;
    roles.GetNextAssoc(pos, pFolder, nRole);
    CMapiFolder* folder = static_cast<CMapiFolder*>(pFolder);
    if (!folder->m_EntryID.IsEmpty() && !folder->m_StoreEntryID.IsEmpty()) OpenFolder(folder, TRUE, nRole);
  }

  if (!m_Spam.SpamLocation.IsOpen())
    CreateJunkFolder();
  else
    RenameOlderFolder(m_Spam.SpamLocation, "Junk Mail", "Junk E-mail");
  if (m_General.bDebugGeneral) {
    CString path;
    m_Spam.SpamLocation.BuildFolderPath(path, &m_Session, NULL, NULL);
    WriteLog("Junk E-mail Location: " + path);
  }
  if (!m_General.DefaultLocFolder.IsOpen())
    CreateOldMailFolder();
  else
    RenameOlderFolder(m_General.DefaultLocFolder, "Old Mail", "Old E-mail");

  CloseDeletedRoleFolders();
  return TRUE;
}

void CConfigZB::RenameOlderFolder(CMapiFolder& folder, const CString& olderName, const CString& name) {
  if (folder.m_strName != olderName) return;
  if (folder.Rename(name))
    folder.m_strName = name;
  else
    WriteLog(folder.GetStatusText());
}

BOOL CConfigZB::OpenFolder(CMapiFolder* folder, BOOL bSkipDeletedCheck, int nRole) {
  if (folder == NULL) {
    m_Status.SetText("An attempt was made to open a mail folder without a valid folder.\n" + GetSupportText());
    return FALSE;
  }
  if (folder->IsOpen() || folder->m_EntryID.IsEmpty()) return TRUE;
  CString trace;
  if (!m_Session.OpenFolder(folder, m_General.bDebugRulesCheck ? &trace : NULL)) {
    m_Status.SetText(m_Session.GetStatusText());
    LogOnceForFolder(*folder, "Init Folder" + GetRoleText(nRole) + ": " + m_Status.GetText());
    if (m_General.bDebugRulesCheck && !trace.IsEmpty()) WriteLog("Reason: " + trace);
    return FALSE;
  }
  // Only the name: the stored entry ID is the one the settings compare against.
  CDWordArray tags;
  tags.Add(PR_DISPLAY_NAME);
  if (folder->ReadProps(folder->m_pFolder, &tags)) folder->GetString(PR_DISPLAY_NAME, folder->m_strName);
  if (!bSkipDeletedCheck) CloseDeletedRoleFolders(folder);

  CMapiFolder& archive = m_Rules.ArchiveMoveLocation;
  if (!archive.m_StoreEntryID.IsEmpty()) {
    CMsgStore* store = m_Session.FindStore(archive.m_StoreEntryID, NULL);
    archive.m_strName = store != NULL ? store->m_strName : CString("<Unknown>");
  }
  return TRUE;
}

BOOL CConfigZB::CreateJunkFolder() {
  return CreateRoleFolder(m_Spam.SpamLocation, "Junk E-mail", "Create Junk E-mail",
                          "Could not create the 'Junk E-mail' folder for Zorbel.");
}

BOOL CConfigZB::CreateOldMailFolder() {
  return CreateRoleFolder(m_General.DefaultLocFolder, "Old E-mail", "Create Old E-mail",
                          "Could not create the default 'Old E-mail' folder for Zorbel.");
}

BOOL CConfigZB::CreateRoleFolder(CMapiFolder& setting, const CString& name, const CString& logPrefix,
                                 const CString& failure) {
  CMsgStore* store = m_Session.GetDefaultStore();
  if (store == NULL) {
    m_Status.SetText(kNoDefaultStore);
    LogStatusText(logPrefix);
    return FALSE;
  }
  // A store object of its own over the same interface, so that the session's tree of the
  // default store is left as it was.
  CMsgStore top;
  top.m_pStore = store->m_pStore;
  if (top.m_pStore != NULL) top.m_pStore->AddRef();
  CMapiFolder* created = NULL;
  if (!top.LoadFolders(TRUE, TRUE)) {
    m_Status.SetText(top.GetStatusText());
  } else if (!top.CreateSubfolder(name, &created, FALSE, NULL, TRUE)) {
    m_Status.SetText(top.GetStatusText());
  } else if (created == NULL) {
    m_Status.SetText("Invalid mail folder encountered.");
  } else {
    setting.CloseTree();
    setting.Close();
    setting.m_pFolder = created->m_pFolder;
    created->m_pFolder = NULL;
    setting.m_EntryID.Copy(created->m_EntryID);
    setting.m_strName = created->m_strName;
    setting.m_StoreEntryID.Copy(store->m_StoreEntryID);
    return TRUE;
  }
  m_Status.AddLine(failure, FALSE);
  LogStatusText("");
  return FALSE;
}

void CConfigZB::CloseDeletedRoleFolders(CMapiFolder* pExtra) {
  CMapiSession stores;
  stores.Borrow(m_Session.GetInterface());
  stores.EnumStores(FALSE);

  // Deleted Items folders opened here; those found by name belong to their store's tree.
  CPropArrayList opened;
  opened.SetElementClass(RUNTIME_CLASS(CMapiFolder));
  CPtrArray trees;
  for (int i = 0; i < stores.GetStoreCount(); ++i) {
    CMsgStore* store = stores.GetStore(i);
    if (!stores.OpenStore(store)) {
      LogOnceForStore(*store, "Check Deleted: " + stores.GetStatusText());
      continue;
    }
    CMapiFolder* deleted = static_cast<CMapiFolder*>(opened.AddNew());
    if (!store->OpenDeletedItems(*deleted) || !deleted->IsOpen()) {
      if (!store->LoadFolders(TRUE, TRUE)) {
        LogOnceForStore(*store, "Check Deleted: " + store->GetStatusText());
        continue;
      }
      deleted = m_DeletedItemsFolder.m_strName.IsEmpty() ? NULL
                                                         : store->FindSubfolderByName(m_DeletedItemsFolder.m_strName);
      if (deleted == NULL || !deleted->IsOpen()) continue;
    }
    deleted->LoadFolders(FALSE, TRUE);
    trees.Add(deleted);
  }
  if (trees.GetSize() == 0) return;

  CPtrArray check;
  if (pExtra != NULL) check.Add(pExtra);
  check.Add(&m_General.DefaultLocFolder);
  check.Add(&m_Spam.SpamLocation);
  check.Add(&m_Rules.DefaultInboxLocation);
  check.Add(&m_Rules.DefaultSentLocation);
  for (int i = 0; i < m_RuleList.GetCount(); ++i) check.Add(&m_RuleList.GetRule(i)->m_TargetFolder);
  for (INT_PTR c = 0; c < check.GetSize(); ++c) {
    CMapiFolder* folder = static_cast<CMapiFolder*>(check[c]);
    if (!folder->IsOpen()) continue;
    for (INT_PTR t = 0; t < trees.GetSize(); ++t) {
      if (static_cast<CMapiFolder*>(trees[t])->FindFolderByEntryID(folder->m_EntryID) != NULL) {
        folder->Close();
        break;
      }
    }
  }
}

void CConfigZB::ReleaseFolders() {
  CMapPtrToWord roles;
  BuildFolderRoleMap(roles);
  roles.SetAt(&m_InboxFolder, kRoleInbox);
  roles.SetAt(&m_DeletedItemsFolder, kRoleDeletedItems);
  roles.SetAt(&m_SentItemsFolder, kRoleSentItems);
  POSITION pos = roles.GetStartPosition();
  while (pos != NULL) {
    void* pFolder = NULL;
    WORD nRole = 0;
    roles.GetNextAssoc(pos, pFolder, nRole);
    static_cast<CMapiFolder*>(pFolder)->CloseTree();
    static_cast<CMapiFolder*>(pFolder)->Close();
  }
  // Folders that the monthly and archive passes hold must not outlive the logon either.
  for (INT_PTR i = 0; i < m_General.HasMonthlyFolders.GetSize(); ++i) m_General.HasMonthlyFolders[i].Close();
  m_Rules.ArchiveMoveLocation.Close();
  ReleaseArchiveStores();
  m_RuleList.CloseAllFolders();
  // Closes the stores first. It also forgets the profile name, so that the next opening
  // follows the profile that is current then.
  m_Session.Logoff();
}

void CConfigZB::CompleteOwnAddresses() {
  CStringArray& addresses = m_General.EmailAddresses;
  RemoveDuplicateStrings(addresses);
  CMailUser user;
  if (!m_Session.GetCurrentUser(user)) return;

  CMapStringToString noted;
  for (INT_PTR i = 0; i < addresses.GetSize(); ++i) {
    CString upper = addresses[i];
    upper.MakeUpper();
    noted.SetAt(upper, "");
  }
  CStringArray found;
  found.Add(user.m_strEmailAddress);
  POSITION pos = user.m_Addresses.GetStartPosition();
  while (pos != NULL) {
    CString address, type;
    user.m_Addresses.GetNextAssoc(pos, address, type);
    found.Add(address);
  }
  for (INT_PTR i = 0; i < found.GetSize(); ++i) {
    CString upper = found[i], seen;
    upper.MakeUpper();
    if (found[i].Find('@') < 0 || noted.Lookup(upper, seen)) continue;
    addresses.Add(found[i]);
    noted.SetAt(upper, "");
  }
}

void CConfigZB::QueueNewMail(const CBinaryValue& entryID) {
  CString hex = entryID.ToHex();
  if (m_General.bDebugGeneral) WriteLog("New mail arrived: " + hex);
  m_QueueLock.Lock();
  m_NewMailQueue.SetAt(hex, "");
  m_QueueLock.Unlock();
}
