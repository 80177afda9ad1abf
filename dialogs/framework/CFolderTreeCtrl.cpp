// The mail-folder tree: stores as root nodes, folders below them with images by role and
// container class, the mail-only, hidden-folder and stores-only views.
#include "dialogs/framework/CFolderTreeCtrl.h"

#include <cstring>

#include "corelib/CMsgStore.h"

namespace {
// Container classes after "IPF." that give a folder its kind; a longer class that begins with
// the word counts too.
struct ClassKind {
  const char* word;
  int kind;
};
const ClassKind kClassKinds[] = {{"Task", CFolderTreeCtrl::IMAGE_TASKS},
                                 {"Journal", CFolderTreeCtrl::IMAGE_JOURNAL},
                                 {"Contact", CFolderTreeCtrl::IMAGE_CONTACTS},
                                 {"Appointment", CFolderTreeCtrl::IMAGE_CALENDAR},
                                 {"StickyNote", CFolderTreeCtrl::IMAGE_NOTES}};

// The folder's PR_MESSAGE_SIZE, read afresh from the open folder.
BOOL ReadFolderSize(CMapiFolder* pFolder, LONG& nSize) {
  // A folder that is not open gives no size, and AddFolders then shows its plain name.
  if (!pFolder->IsOpen()) return FALSE;
  CDWordArray tags;
  tags.Add(PR_MESSAGE_SIZE);
  CPropArray props;
  return props.ReadProps(pFolder->m_pFolder, &tags) && props.GetLong(PR_MESSAGE_SIZE, nSize);
}
}  // namespace

CFolderTreeCtrl::CFolderTreeCtrl()
    : m_bShowSizes(0),
      m_bMailFoldersOnly(0),
      m_bHideDeletedItems(0),
      m_bHideOutbox(0),
      m_bStoresOnly(0),
      m_pExcluded(NULL),
      m_pDefaultStore(NULL) {
  for (int i = 0; i < kImageCount; ++i) {
    m_nImages[i] = -1;
    m_nBitmapIds[i] = 0;
  }
}

BOOL CFolderTreeCtrl::Init(CMapiSession* pSession, CWnd* pTree) {
  if (!Attach(pTree)) return FALSE;
  // A bitmap id of 0 means the kind has no picture; it is not tried and the index stays -1.
  for (int i = 0; i < kImageCount; ++i)
    if (m_nBitmapIds[i] && !AddImage(m_nBitmapIds[i], &m_nImages[i])) m_nImages[i] = -1;
  m_Status.ClearText();
  // Nothing is ever listed below a store in this view, so its nodes need no expanding later.
  if (m_bStoresOnly) m_bLazyExpand = 0;
  m_pDefaultStore = NULL;
  CPtrArray added;
  for (int i = 0; pSession && i < pSession->GetStoreCount(); ++i) {
    CMsgStore* pStore = pSession->GetStore(i);
    if (!pStore) continue;
    int nImage = m_nImages[IMAGE_STORE];
    if (pStore->IsDefaultStore()) {
      nImage = m_nImages[IMAGE_DEFAULT_STORE];
      // Noted before the filter below, so the default store is known even when it gets no node
      // itself.
      m_pDefaultStore = pStore;
    }
    if (m_bStoresOnly) {
      CString provider = pStore->m_strProviderName;
      provider.MakeUpper();
      if (provider != "PERSONAL FOLDERS") continue;
    }
    HTREEITEM hItem = NULL;
    if (AddItem(pStore, pStore->m_strName, NULL, nImage, FALSE, TRUE, &hItem, NULL)) added.Add(hItem);
  }
  SortChildren(NULL);
  // The handles were collected because sorting moves the nodes. Each store is filled right away,
  // and AddFolders goes down through its whole hierarchy.
  for (INT_PTR i = 0; i < added.GetSize(); ++i) OnItemExpanding(static_cast<HTREEITEM>(added[i]));
  return TRUE;
}

int CFolderTreeCtrl::FolderKind(CMapiFolder* pFolder, BOOL bDirectlyUnderStore) {
  int nKind = IMAGE_FOLDER;
  if (bDirectlyUnderStore && m_pDefaultStore && !pFolder->m_EntryID.IsEmpty()) {
    const CBinaryValue& id = pFolder->m_EntryID;
    // The special folders are told by entry ID, so their names and language do not matter. They
    // are looked for directly below a store only; a folder deeper down does not get these kinds
    // here.
    if (id.IsEqual(m_pDefaultStore->m_DeletedItemsID)) {
      if (m_bHideDeletedItems) return -1;
      nKind = IMAGE_DELETED_ITEMS;
    } else if (id.IsEqual(m_pDefaultStore->m_InboxID)) {
      nKind = IMAGE_INBOX;
    } else if (id.IsEqual(m_pDefaultStore->m_OutboxID)) {
      if (m_bHideOutbox) return -1;
      nKind = IMAGE_OUTBOX;
    } else if (id.IsEqual(m_pDefaultStore->m_SentItemsID)) {
      nKind = IMAGE_SENT_ITEMS;
    }
  } else if (bDirectlyUnderStore && pFolder->m_strName == "Drafts") {
    nKind = IMAGE_DRAFTS;
  }
  if (!pFolder->m_strContainerClass.IsEmpty()) {
    // Skips the four characters of "IPF.": "IPF.Task.Custom" leaves "Task.Custom", which begins
    // with "Task" and makes a task folder. A match replaces the kind found above; "IPF.Note"
    // matches no word and leaves it. The comparison heeds capitals.
    CString rest = pFolder->m_strContainerClass.Mid(4);
    for (const ClassKind& c : kClassKinds)
      if (rest.Left(int(strlen(c.word))) == c.word) nKind = c.kind;
  }
  // Mail-only views decide by the kind, not by the image: kinds without a bitmap share -1.
  if (m_bMailFoldersOnly && nKind != IMAGE_DELETED_ITEMS && nKind != IMAGE_FOLDER && nKind != IMAGE_SENT_ITEMS &&
      nKind != IMAGE_INBOX && nKind != IMAGE_OUTBOX)
    return -1;
  return nKind;
}

void CFolderTreeCtrl::AddFolders(CMapiFolder* pParent, HTREEITEM hParent, BOOL bStore) {
  for (int i = 0; i < pParent->GetSubfolderCount(); ++i) {
    CMapiFolder* pFolder = pParent->GetSubfolder(i);
    void* pValue = NULL;
    if (!pFolder || (m_pExcluded && m_pExcluded->Lookup(pFolder, pValue))) continue;
    int nKind = FolderKind(pFolder, bStore);
    // A folder left out here, or found in m_pExcluded, takes its subfolders with it, because the
    // recursion below is not reached.
    if (nKind < 0) continue;
    CString label = pFolder->m_strName;
    LONG nSize = 0;
    if (m_bShowSizes && ReadFolderSize(pFolder, nSize)) {
      CString size;
      // Whole kilobytes, rounded down: 1536 bytes show as 1 KB, while 1000 bytes give 0 and the
      // label stays without a size.
      size.Format(" (%d KB)", int(nSize / 1024));
      if (size != " (0 KB)") label += size;
    }
    HTREEITEM hItem = NULL;
    if (AddItem(pFolder, label, NULL, m_nImages[nKind], FALSE, TRUE, &hItem, hParent)) AddFolders(pFolder, hItem, FALSE);
    RemovePlaceholder(hItem);
  }
  SortChildren(hParent);
}

void CFolderTreeCtrl::OnItemExpanding(HTREEITEM hItem) {
  if (m_bStoresOnly) return;
  CKLVTreeCtrl::OnItemExpanding(hItem);
  if (!hItem || m_Tree.GetChildItem(hItem)) return;
  CMapiFolder* pFolder = static_cast<CMapiFolder*>(GetItemData(hItem));
  // The class of the node's object tells whether its folders lie directly below a store, which
  // FolderKind needs for the special folders.
  if (pFolder) AddFolders(pFolder, hItem, pFolder->IsKindOf(RUNTIME_CLASS(CMsgStore)));
}
