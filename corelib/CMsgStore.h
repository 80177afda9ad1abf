// One opened message store, which is also the top folder of its own tree (the IPM subtree):
// its identity from the stores table, the folder tree, its default folders, opening folders
// and messages by entry ID, and rebuilding a folder chain in another store.
#pragma once

#include "corelib/CMapiFolder.h"

class CMsgStore : public CMapiFolder {
  DECLARE_DYNCREATE(CMsgStore)

 public:
  CMsgStore() = default;
  CMsgStore(CMsgStore&& other) noexcept;
  ~CMsgStore() override;

  BOOL ReadProperties();
  BOOL GetIpmSubtreeID(CBinaryValue& out);
  // Opens the IPM subtree as this store's own folder and loads the tree below it. TRUE even
  // when the hierarchy cannot be read (its text stays in the status).
  BOOL LoadFolders(BOOL thisLevelOnly, BOOL mailOnly, BOOL refresh = TRUE) override;
  BOOL OpenRootFolder();
  BOOL OpenFolder(CMapiFolder& folder);
  using CMapiFolder::OpenMessage;
  BOOL OpenMessage(CMapiMessage& message);
  // Learns the Inbox, Outbox, Deleted Items and Sent Items entry IDs once.
  BOOL GetDefaultFolders();
  BOOL OpenDeletedItems(CMapiFolder& folder);
  CMapiFolder* FindInboxFolder() { return FindDirectSubfolder(m_InboxID); }
  CMapiFolder* FindDeletedItemsFolder() { return FindDirectSubfolder(m_DeletedItemsID); }
  BOOL IsDefaultStore() const { return m_bDefault; }
  // Recreates under the target the chain of folders from the source root down to the source
  // folder; the deepest one comes back in *out.
  BOOL ReplicateFolderPath(CMapiFolder& target, CMapiFolder* sourceRoot, CMapiFolder* sourceFolder, CMapiFolder** out);
  // Removes the advise connections, closes the tree and releases the store.
  void Close();
  void CloseAll();
  void ClearConnections();

  // The store's own entry ID is the folder part's m_StoreEntryID.
  IMsgStore* m_pStore = NULL;
  CString m_strProviderName;
  CBinaryValue m_ServiceUID;
  CBinaryValue m_InstanceKey;
  BOOL m_bDefault = FALSE;
  CDWordArray m_Connections;
  CBinaryValue m_InboxID;
  CBinaryValue m_OutboxID;
  CBinaryValue m_DeletedItemsID;
  CBinaryValue m_SentItemsID;

 private:
  CMapiFolder* FindDirectSubfolder(const CBinaryValue& id) const;
  // Opens the entry as the wanted type (MAPI_FOLDER or MAPI_MESSAGE); failing, or meeting
  // another type, the failure text and the error go to the status.
  BOOL OpenByEntryID(const CBinaryValue& id, ULONG flags, ULONG wanted, LPUNKNOWN* out, const CString& failure);
};
