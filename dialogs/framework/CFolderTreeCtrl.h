// The mail-folder tree: the message stores of a session with their whole folder hierarchy, the
// default store and its Inbox, Outbox, Deleted Items and Sent Items marked by image, and the
// folder kinds (calendar, contacts, journal, notes, tasks) by their container class. The nodes
// hold the session's own store and folder objects.
#pragma once

#include "corelib/CMapiSession.h"
#include "dialogs/framework/CKLVTreeCtrl.h"
#include "platform/mfc/CMapPtrToPtr.h"

class CFolderTreeCtrl : public CKLVTreeCtrl {
 public:
  // The node kinds, in the order of the image indexes and bitmap ids.
  enum {
    IMAGE_CALENDAR,
    IMAGE_CONTACTS,
    IMAGE_DELETED_ITEMS,
    IMAGE_DRAFTS,
    IMAGE_FOLDER,
    IMAGE_INBOX,
    IMAGE_JOURNAL,
    IMAGE_STORE,
    IMAGE_DEFAULT_STORE,
    IMAGE_NOTES,
    IMAGE_OUTBOX,
    IMAGE_SENT_ITEMS,
    IMAGE_TASKS,
    kImageCount
  };

  CFolderTreeCtrl();

  // Attaches to the tree window and adds every store of the session with its folders; FALSE
  // (reason in m_Status) when attaching fails.
  BOOL Init(CMapiSession* pSession, CWnd* pTree);
  void OnItemExpanding(HTREEITEM hItem) override;

  int m_bShowSizes;
  int m_nImages[kImageCount];
  int m_nBitmapIds[kImageCount];
  int m_bMailFoldersOnly;
  int m_bHideDeletedItems;
  int m_bHideOutbox;
  int m_bStoresOnly;
  CMapPtrToPtr* m_pExcluded;  // folders left out with everything below them; not owned
  CMsgStore* m_pDefaultStore;

 private:
  // The kind of a folder below the node's store or folder; -1 when it is left out.
  int FolderKind(CMapiFolder* pFolder, BOOL bDirectlyUnderStore);
  void AddFolders(CMapiFolder* pParent, HTREEITEM hParent, BOOL bStore);
};
