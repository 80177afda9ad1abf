// The file-system folder tree: the fixed top nodes, drives with their descriptions, folders
// listed lazily, network resources, and finding the node of a path.
#include "dialogs/framework/CDirTreeCtrl.h"

#include "corelib/CFileSystem.h"
#include "corelib/StringUtils.h"
#include "dialogs/framework/CKLVDirTreeItem.h"
#include "platform/mfc/CWaitCursor.h"

CDirTreeCtrl::CDirTreeCtrl() : m_bNetworkOnly(0) {
  for (int i = 0; i < kImageCount; ++i) {
    // An index of -1 means no picture, and Init puts it back for a kind whose bitmap cannot be
    // added.
    m_nImages[i] = -1;
    m_nBitmapIds[i] = 0;
  }
}

CDirTreeCtrl::~CDirTreeCtrl() {
  for (INT_PTR i = 0; i < m_Items.GetSize(); ++i) delete static_cast<CKLVDirTreeItem*>(m_Items[i]);
}

BOOL CDirTreeCtrl::Init(CWnd* pTree) {
  if (!Attach(pTree)) return FALSE;
  for (int i = 0; i < kImageCount; ++i)
    if (!AddImage(m_nBitmapIds[i], &m_nImages[i])) m_nImages[i] = -1;
  // Clears whatever the bitmaps left in the status: Init goes on without those pictures, and an
  // old text would look like a failure.
  m_Status.ClearText();

  HTREEITEM hRoot = NULL;
  if (!m_strRootFolder.IsEmpty()) {
    CString path = m_strRootFolder;
    // The label is the last part of the path, found with the closing backslash taken off:
    // "C:\Data\Mail\" gives "Mail". For "C:\" no backslash is left, ReverseFind returns -1, and
    // the label starts at 0 as "C:".
    AddTrailingBackslash(path);
    CString bare = path.Left(path.GetLength() - 1);
    CString label = bare.Mid(bare.ReverseFind('\\') + 1);
    if (!AddFolderItem(label, NULL, m_nImages[IMAGE_FOLDER], m_nImages[IMAGE_OPEN_FOLDER], path, &hRoot)) return FALSE;
    OnItemExpanding(hRoot);
    return TRUE;
  }

  m_SystemInfo.EnumNetworkResources(NULL, NULL, FALSE);
  HTREEITEM hMyComputer = NULL;
  if (!m_bNetworkOnly) {
    CFileSystem files;
    CString desktop = files.GetDesktopFolder() ? files.m_strDesktopFolder : CString();
    HTREEITEM hDesktop = NULL;
    // The empty path given to "MyComputer" keeps OnItemExpanding from listing a folder for it; its
    // drives come from AddDrives.
    if (!AddFolderItem("Desktop", NULL, m_nImages[IMAGE_DESKTOP], m_nImages[IMAGE_DESKTOP], desktop, &hDesktop) ||
        !AddFolderItem("MyComputer", hDesktop, m_nImages[IMAGE_MYCOMPUTER], m_nImages[IMAGE_MYCOMPUTER], "",
                       &hMyComputer))
      return FALSE;
    CStringArray names;
    // The node paths are joined without a separator, so the desktop path has to end with a
    // backslash, as the paths of all folder nodes must.
    if (!desktop.IsEmpty() && files.FindFolderEntries(desktop, "*.*", names, TRUE))
      for (INT_PTR i = 0; i < names.GetSize(); ++i)
        AddFolderItem(names[i], hDesktop, m_nImages[IMAGE_FOLDER], m_nImages[IMAGE_OPEN_FOLDER],
                      desktop + names[i] + "\\", NULL);
  }

  if (m_SystemInfo.m_NetResources.GetSize() > 0) {
    HTREEITEM hNeighbourhood = NULL;
    HTREEITEM hEntire = NULL;
    if (!AddFolderItem("Network Neighbourhood", NULL, m_nImages[IMAGE_NEIGHBOURHOOD], m_nImages[IMAGE_NEIGHBOURHOOD],
                       "", &hNeighbourhood) ||
        !AddFolderItem("Entire Network", hNeighbourhood, m_nImages[IMAGE_ENTIRE_NETWORK],
                       m_nImages[IMAGE_ENTIRE_NETWORK], "", &hEntire))
      return FALSE;
    for (INT_PTR i = 0; i < m_SystemInfo.m_NetResources.GetSize(); ++i) {
      // Each node keeps a pointer into m_NetResources, so that array must not be changed while the
      // tree has nodes.
      CNetResource* pResource = &m_SystemInfo.m_NetResources[i];
      AddNode(pResource->m_strDisplayName, hEntire, m_nImages[IMAGE_NETWORK], m_nImages[IMAGE_NETWORK], "", 1,
              pResource, NULL);
    }
  }

  if (hMyComputer) AddDrives(hMyComputer);
  return TRUE;
}

void CDirTreeCtrl::AddDrives(HTREEITEM hMyComputer) {
  CFileSystem files;
  CStringArray drives;
  files.ListDrives(drives);
  for (INT_PTR i = 0; i < drives.GetSize(); ++i) {
    const CString& root = drives[i];
    CString letter = root.Left(1);
    letter.MakeUpper();
    // These two letters are passed over before their description is asked for, so the drives are
    // not touched.
    if (letter == "A" || letter == "B") continue;
    CString description;
    UINT nType = 0;
    int nImage = -1;
    if (files.GetDriveDescription(root, description, nType)) {
      switch (nType) {
        case DRIVE_REMOVABLE: nImage = m_nImages[IMAGE_REMOVABLE]; break;
        case DRIVE_REMOTE: nImage = m_nImages[IMAGE_REMOTE]; break;
        case DRIVE_CDROM: nImage = m_nImages[IMAGE_CDROM]; break;
        default: nImage = m_nImages[IMAGE_FIXED]; break;
      }
    }
    // The description of a remote drive keeps its own spelling. The label joins description and
    // drive, as in "System (C:)" for the root "C:\".
    if (nType != DRIVE_REMOTE) CapitalizeFirstLetter(description);
    AddFolderItem(description + " (" + root.Left(2) + ")", hMyComputer, nImage, nImage, root, NULL);
  }
}

BOOL CDirTreeCtrl::AddFolderItem(const CString& label, HTREEITEM hParent, int nImage, int nSelectedImage,
                                 const CString& path, HTREEITEM* phItem) {
  return AddNode(label, hParent, nImage, nSelectedImage, path, 0, NULL, phItem);
}

BOOL CDirTreeCtrl::AddNode(const CString& label, HTREEITEM hParent, int nImage, int nSelectedImage,
                           const CString& path, int bNetwork, CNetResource* pResource, HTREEITEM* phItem) {
  // The item is made first because the node carries its address. It enters m_Items after the node
  // exists; on failure nothing refers to it and it is deleted here.
  CKLVDirTreeItem* pItem = new CKLVDirTreeItem;
  pItem->m_strPath = path;
  pItem->m_bNetwork = bNetwork;
  pItem->m_pResource = pResource;
  if (InsertItem(label, hParent, nImage, nSelectedImage, pItem, phItem, FALSE)) {
    m_Items.Add(pItem);
    return TRUE;
  }
  delete pItem;
  return FALSE;
}

CString CDirTreeCtrl::PathOf(HTREEITEM hItem) const {
  const CKLVDirTreeItem* pItem = static_cast<const CKLVDirTreeItem*>(GetItemData(hItem));
  return pItem ? pItem->m_strPath : CString();
}

CString CDirTreeCtrl::GetSelectedPath() const {
  return m_Tree.m_hWnd ? PathOf(m_Tree.GetSelectedItem()) : CString();
}

void CDirTreeCtrl::OnItemExpanding(HTREEITEM hItem) {
  CWaitCursor wait;
  CKLVTreeCtrl::OnItemExpanding(hItem);
  // A node that has children was listed before, so expanding it again costs no disk or network
  // access. RefreshSelected relies on this test: it deletes the children first to force a new
  // listing.
  if (m_Tree.GetChildItem(hItem)) return;
  CKLVDirTreeItem* pItem = static_cast<CKLVDirTreeItem*>(GetItemData(hItem));
  if (!pItem) return;
  // The path decides before the network mark: a share has a path and is listed like a folder,
  // while a domain or server without one asks the network for its children.
  if (!pItem->m_strPath.IsEmpty()) {
    CFileSystem files;
    CStringArray names;
    files.FindFolderEntries(pItem->m_strPath, "*.*", names, TRUE);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
      CString upper = names[i];
      upper.MakeUpper();
      if (upper == "RECYCLE BIN") continue;
      CString label = names[i];
      CapitalizeFirstLetter(label);
      // The path takes the name as the disk gave it; capitals are changed in the label alone.
      AddFolderItem(label, hItem, m_nImages[IMAGE_FOLDER], m_nImages[IMAGE_OPEN_FOLDER],
                    pItem->m_strPath + names[i] + "\\", NULL);
    }
    if (names.GetSize() > 0) SortChildren(hItem);
  } else if (pItem->m_bNetwork && pItem->m_pResource) {
    if (!m_SystemInfo.EnumNetworkChildren(*pItem->m_pResource)) {
      AfxMessageBox(m_SystemInfo.GetStatusText(), MB_ICONERROR);
      return;
    }
    AddNetworkItems(pItem->m_pResource, hItem);
  }
}

void CDirTreeCtrl::AddNetworkItems(CNetResource* pResource, HTREEITEM hParent) {
  if (!pResource) return;
  for (INT_PTR i = 0; i < pResource->m_Children.GetSize(); ++i) {
    CNetResource* pChild = &pResource->m_Children[i];
    int nImage = m_nImages[IMAGE_FOLDER];
    int nSelected = m_nImages[IMAGE_OPEN_FOLDER] >= 0 ? m_nImages[IMAGE_OPEN_FOLDER] : m_nImages[IMAGE_FOLDER];
    switch (pChild->m_dwDisplayType) {
      case RESOURCEDISPLAYTYPE_DOMAIN: nImage = nSelected = m_nImages[IMAGE_DOMAIN]; break;
      case RESOURCEDISPLAYTYPE_SERVER: nImage = nSelected = m_nImages[IMAGE_SERVER]; break;
      case RESOURCEDISPLAYTYPE_NETWORK: nImage = nSelected = m_nImages[IMAGE_NETWORK]; break;
      default: break;
    }
    AddNode(pChild->m_strDisplayName, hParent, nImage, nSelected, pChild->m_strSharePath, 1, pChild, NULL);
  }
}

void CDirTreeCtrl::OnDeleteItem(HTREEITEM hItem) {
  void* pItem = GetItemData(hItem);
  // Only data found in m_Items is deleted, and it is taken out of the array first, so the
  // destructor cannot delete it a second time.
  for (INT_PTR i = 0; pItem && i < m_Items.GetSize(); ++i)
    if (m_Items[i] == pItem) {
      m_Items.RemoveAt(i);
      delete static_cast<CKLVDirTreeItem*>(pItem);
      return;
    }
}

void CDirTreeCtrl::FillAndExpand(HTREEITEM hItem) {
  if (!hItem) return;
  // Filled here as well as by the expansion's notice, so the search works whoever routes it.
  OnItemExpanding(hItem);
  m_Tree.Expand(hItem, TVE_EXPAND);
}

BOOL CDirTreeCtrl::FindPathItem(const CString& path, HTREEITEM hItem, HTREEITEM* phFound) {
  if (!hItem) return FALSE;
  CString nodePath = PathOf(hItem);
  CString target = path;
  nodePath.MakeUpper();
  target.MakeUpper();
  // Compares beginnings without regard to case. For "C:\Data\Mail\" the nodes "C:\" and "C:\Data\"
  // match and are opened, and equal length ends the search. The closing backslash keeps "C:\Dat\"
  // from matching. A node with an empty path matches every target.
  if (target.Left(nodePath.GetLength()) != nodePath) return FALSE;
  if (nodePath.GetLength() == target.GetLength()) {
    *phFound = hItem;
    return TRUE;
  }
  FillAndExpand(hItem);
  for (HTREEITEM h = m_Tree.GetChildItem(hItem); h; h = m_Tree.GetNextSiblingItem(h))
    if (FindPathItem(path, h, phFound)) break;
  // TRUE means the path leads through this node, not that it was found: phFound stays as it was
  // when no child matched. Callers therefore test the handle as well.
  return TRUE;
}

void CDirTreeCtrl::SelectPath(const CString& path) {
  HTREEITEM hRoot = m_Tree.m_hWnd ? m_Tree.GetRootItem() : NULL;
  if (!hRoot) return;
  FillAndExpand(hRoot);
  HTREEITEM hFound = NULL;
  if (FindPathItem(path, hRoot, &hFound)) {
    if (hFound) m_Tree.SelectItem(hFound);
    return;
  }
  // The path does not lie under the root node's own folder. In the full tree the root's first
  // child is "MyComputer", inserted before the desktop's folders, so its children, the drives, are
  // tried one by one.
  HTREEITEM hChild = m_Tree.GetChildItem(hRoot);
  FillAndExpand(hChild);
  HTREEITEM hDrive = hChild ? m_Tree.GetChildItem(hChild) : NULL;
  FillAndExpand(hDrive);
  for (; hDrive; hDrive = m_Tree.GetNextSiblingItem(hDrive))
    if (FindPathItem(path, hDrive, &hFound)) {
      if (hFound) m_Tree.SelectItem(hFound);
      return;
    }
}

void CDirTreeCtrl::RefreshSelected() {
  HTREEITEM hItem = m_Tree.m_hWnd ? m_Tree.GetSelectedItem() : NULL;
  if (!hItem) return;
  HTREEITEM hChild = m_Tree.GetChildItem(hItem);
  while (hChild) {
    // The next sibling must be read before the node is deleted, as the handle is worthless
    // afterwards.
    HTREEITEM hNext = m_Tree.GetNextSiblingItem(hChild);
    m_Tree.DeleteItem(hChild);
    hChild = hNext;
  }
  OnItemExpanding(hItem);
  m_Tree.Expand(hItem, TVE_EXPAND);
  m_Tree.SelectItem(hItem);
}
