// Message stores: the IPM subtree as the store's own folder, default folders, opening by entry
// ID and replicating a folder chain into another store.
#include "corelib/CMsgStore.h"

#include <utility>

#include "corelib/StringUtils.h"

// The run-time record names CPropArray as the base, so a kind test against CMapiFolder fails
// for a store while every folder operation works on it.
IMPLEMENT_DYNCREATE(CMsgStore, CPropArray)

CMsgStore::CMsgStore(CMsgStore&& o) noexcept
    : CMapiFolder(std::move(o)),
      m_pStore(o.m_pStore),
      m_strProviderName(std::move(o.m_strProviderName)),
      m_ServiceUID(std::move(o.m_ServiceUID)),
      m_InstanceKey(std::move(o.m_InstanceKey)),
      m_bDefault(o.m_bDefault),
      m_InboxID(std::move(o.m_InboxID)),
      m_OutboxID(std::move(o.m_OutboxID)),
      m_DeletedItemsID(std::move(o.m_DeletedItemsID)),
      m_SentItemsID(std::move(o.m_SentItemsID)) {
  m_Connections.Copy(o.m_Connections);
  o.m_Connections.RemoveAll();
  o.m_pStore = NULL;
}

CMsgStore::~CMsgStore() { Close(); }

void CMsgStore::ClearConnections() {
  if (m_pStore != NULL)
    for (INT_PTR i = 0; i < m_Connections.GetSize(); ++i) m_pStore->Unadvise(m_Connections[i]);
  m_Connections.RemoveAll();
}

void CMsgStore::CloseAll() {
  CloseTree();
  CMapiFolder::Close();
}

void CMsgStore::Close() {
  ClearConnections();
  CloseAll();
  if (m_pStore != NULL) m_pStore->Release();
  m_pStore = NULL;
}

BOOL CMsgStore::ReadProperties() {
  if (m_pStore == NULL) {
    m_Status.SetText(
        "An attempt was made to retrieve the properties of a message store without an open message store object.\n" +
        GetSupportText());
    return FALSE;
  }
  return ReadProps(m_pStore, NULL);
}

BOOL CMsgStore::GetIpmSubtreeID(CBinaryValue& out) {
  if (!ReadProperties()) return FALSE;
  return GetBinary(PR_IPM_SUBTREE_ENTRYID, out);
}

BOOL CMsgStore::OpenByEntryID(const CBinaryValue& id, ULONG flags, ULONG wanted, LPUNKNOWN* out,
                              const CString& failure) {
  ULONG type = 0;
  *out = NULL;
  HRESULT hr = m_pStore->OpenEntry(ULONG(id.GetSize()), reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(id.GetData())),
                                   NULL, flags, &type, out);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    m_pStore->GetLastError(hr, 0, &error);
    m_Status.SetText(failure);
    m_Status.AddMapiError(hr, error);
    return FALSE;
  }
  return KeepOpenedAs(wanted, type, out, failure);
}

BOOL CMsgStore::LoadFolders(BOOL thisLevelOnly, BOOL mailOnly, BOOL refresh) {
  if (!GetIpmSubtreeID(m_EntryID)) return FALSE;
  if (m_pFolder == NULL) {
    LPUNKNOWN object = NULL;
    if (!OpenByEntryID(m_EntryID, MAPI_MODIFY, MAPI_FOLDER, &object,
                       "Could not access the folder root of a message store."))
      return FALSE;
    m_pFolder = static_cast<IMAPIFolder*>(object);
  }
  m_bRoot = TRUE;
  OpenRootFolder();
  CMapiFolder::LoadFolders(thisLevelOnly, mailOnly, refresh);
  return TRUE;
}

BOOL CMsgStore::OpenRootFolder() {
  if (m_pStore == NULL) {
    m_Status.SetText("An attempt was made to open a message stores root folder without an open message store.");
    return FALSE;
  }
  if (m_pFolder != NULL) return TRUE;
  if (m_EntryID.IsEmpty()) {
    m_Status.SetText("An attempt was made to open a message stores root folder without a valid entry ID.");
    return FALSE;
  }
  LPUNKNOWN object = NULL;
  if (!OpenByEntryID(m_EntryID, MAPI_MODIFY, MAPI_FOLDER, &object, "Could not open a message stores root folder."))
    return FALSE;
  m_pFolder = static_cast<IMAPIFolder*>(object);
  return TRUE;
}

BOOL CMsgStore::OpenFolder(CMapiFolder& folder) {
  if (m_pStore == NULL) {
    m_Status.SetText("Could not open a folder.\nThe message store is not open.");
    return FALSE;
  }
  LPUNKNOWN object = NULL;
  if (!OpenByEntryID(folder.m_EntryID, MAPI_BEST_ACCESS, MAPI_FOLDER, &object, "Could not open a folder.")) return FALSE;
  folder.Close();
  folder.m_pFolder = static_cast<IMAPIFolder*>(object);
  return TRUE;
}

BOOL CMsgStore::OpenMessage(CMapiMessage& message) {
  if (m_pStore == NULL) {
    m_Status.SetText("Could not open a message.\nThe message store is not open.");
    return FALSE;
  }
  LPUNKNOWN object = NULL;
  if (!OpenByEntryID(message.m_EntryID, MAPI_MODIFY, MAPI_MESSAGE, &object, "Could not open a message.")) return FALSE;
  message.Close();
  message.m_pMessage = static_cast<IMessage*>(object);
  return TRUE;
}

BOOL CMsgStore::GetDefaultFolders() {
  if (!m_InboxID.IsEmpty() && !m_OutboxID.IsEmpty() && !m_DeletedItemsID.IsEmpty() && !m_SentItemsID.IsEmpty())
    return TRUE;
  const CString base = "Could not retrieve the default folders for this message store.";
  if (m_pStore == NULL) {
    m_Status.SetText(base + "\nThe message store is not open.\n" + GetSupportText());
    return FALSE;
  }
  ULONG size = 0;
  LPENTRYID inbox = NULL;
  HRESULT hr = m_pStore->GetReceiveFolder(NULL, 0, &size, &inbox, NULL);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    m_pStore->GetLastError(hr, 0, &error);
    m_Status.SetText(base + "\nCould not retrieve the default Inbox folder.");
    m_Status.AddMapiError(hr, error);
    return FALSE;
  }
  m_InboxID.AppendBytes(reinterpret_cast<const BYTE*>(inbox), int(size), TRUE);
  MAPIFreeBuffer(inbox);
  CDWordArray tags;
  tags.Add(PR_IPM_OUTBOX_ENTRYID);
  tags.Add(PR_IPM_WASTEBASKET_ENTRYID);
  tags.Add(PR_IPM_SENTMAIL_ENTRYID);
  if (!ReadProps(m_pStore, &tags)) {
    m_Status.AddLine(base, FALSE);
    return FALSE;
  }
  struct Wanted {
    ULONG tag;
    CBinaryValue* id;
    const char* missing;
  } wanted[] = {{PR_IPM_OUTBOX_ENTRYID, &m_OutboxID, "\nCould not locate the default Outbox folder."},
                {PR_IPM_WASTEBASKET_ENTRYID, &m_DeletedItemsID, "\nCould not locate the default Deleted Items folder."},
                {PR_IPM_SENTMAIL_ENTRYID, &m_SentItemsID, "\nCould not locate the default Sent Items folder."}};
  for (const Wanted& w : wanted) {
    if (!GetBinary(w.tag, *w.id)) {
      m_Status.SetText(base + w.missing);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CMsgStore::OpenDeletedItems(CMapiFolder& folder) {
  if (!GetDefaultFolders()) return FALSE;
  folder.m_EntryID.Copy(m_DeletedItemsID);
  folder.m_StoreEntryID.Copy(m_StoreEntryID);
  return OpenFolder(folder);
}

CMapiFolder* CMsgStore::FindDirectSubfolder(const CBinaryValue& id) const {
  if (id.IsEmpty()) return NULL;
  for (int i = 0; i < GetSubfolderCount(); ++i) {
    CMapiFolder* child = GetSubfolder(i);
    if (child != NULL && child->m_EntryID.IsEqual(id)) return child;
  }
  return NULL;
}

BOOL CMsgStore::ReplicateFolderPath(CMapiFolder& target, CMapiFolder* sourceRoot, CMapiFolder* sourceFolder,
                                    CMapiFolder** out) {
  if (out != NULL) *out = NULL;
  CString detail;
  CPtrArray chain;  // from the source folder up to the child of the source root
  CMapiFolder* current = sourceFolder;
  while (current != NULL && sourceRoot != NULL) {
    CMapiFolder* parent = sourceRoot->FindParent(current);
    if (parent == NULL) {
      detail = "The parent folders could not be located.";
      break;
    }
    chain.Add(current);
    if (parent == sourceRoot) break;
    current = parent;
  }
  if (sourceRoot == NULL || sourceFolder == NULL) detail = "The parent folders could not be located.";
  CMapiFolder* currentTarget = &target;
  for (INT_PTR i = chain.GetSize() - 1; detail.IsEmpty() && i >= 0; --i) {
    CMapiFolder* link = static_cast<CMapiFolder*>(chain[i]);
    CMapiFolder* next = NULL;
    if (!currentTarget->CreateSubfolder(link->m_strName, &next, FALSE, NULL, TRUE) || next == NULL ||
        !currentTarget->OpenSubfolder(next)) {
      detail = currentTarget->GetStatusText();
      break;
    }
    currentTarget = next;
  }
  if (!detail.IsEmpty()) {
    target.GetStatus().SetText(detail);
    target.GetStatus().AddLine("Could not replicate the folders containing the folder '" +
                                   (sourceFolder != NULL ? sourceFolder->m_strName : CString()) + "'.",
                               FALSE);
    return FALSE;
  }
  if (out != NULL) *out = currentTarget;
  return TRUE;
}
