// The file-system folder tree: "Desktop" with "MyComputer" and its drives, the desktop's own
// folders and the network's containers, servers and shares, or one root folder with its
// sub-folders. Folders are listed when their node is first expanded.
#pragma once

#include "corelib/CSystemInfo.h"
#include "dialogs/framework/CKLVTreeCtrl.h"

class CDirTreeCtrl : public CKLVTreeCtrl {
 public:
  // The node kinds, in the order of the image indexes and bitmap ids.
  enum {
    IMAGE_DESKTOP,
    IMAGE_MYCOMPUTER,
    IMAGE_REMOVABLE,
    IMAGE_FIXED,
    IMAGE_REMOTE,
    IMAGE_FOLDER,
    IMAGE_OPEN_FOLDER,
    IMAGE_CDROM,
    IMAGE_NEIGHBOURHOOD,
    IMAGE_NETWORK,
    IMAGE_SERVER,
    IMAGE_ENTIRE_NETWORK,
    IMAGE_DOMAIN,
    kImageCount
  };

  CDirTreeCtrl();
  ~CDirTreeCtrl() override;

  // Attaches to the tree window and builds the first levels; FALSE (reason in m_Status) when
  // attaching or adding one of the fixed nodes fails. A bitmap that cannot be loaded only
  // leaves its nodes without a picture.
  BOOL Init(CWnd* pTree);
  BOOL AddFolderItem(const CString& label, HTREEITEM hParent, int nImage, int nSelectedImage, const CString& path,
                     HTREEITEM* phItem);
  // "" when no node is selected or the node stands for no folder.
  CString GetSelectedPath() const;
  // Selects the node of the path, listing and expanding the folders on the way; a path found
  // nowhere selects nothing and leaves the matching folders above it expanded.
  void SelectPath(const CString& path);
  BOOL FindPathItem(const CString& path, HTREEITEM hItem, HTREEITEM* phFound);
  // Lists the selected node's folders again, then expands and selects it.
  void RefreshSelected();
  void AddNetworkItems(CNetResource* pResource, HTREEITEM hParent);

  void OnItemExpanding(HTREEITEM hItem) override;
  void OnDeleteItem(HTREEITEM hItem) override;

  int m_nImages[kImageCount];
  int m_bNetworkOnly;
  CString m_strRootFolder;
  int m_nBitmapIds[kImageCount];
  CSystemInfo m_SystemInfo;

 private:
  // Every item made for a node; an item whose node is deleted goes at once, the rest with the
  // tree (the window may end without telling of its nodes).
  CPtrArray m_Items;
  CString PathOf(HTREEITEM hItem) const;
  // Inserts a node with a new item; the item is deleted again when the node cannot be added.
  BOOL AddNode(const CString& label, HTREEITEM hParent, int nImage, int nSelectedImage, const CString& path,
               int bNetwork, CNetResource* pResource, HTREEITEM* phItem);
  void FillAndExpand(HTREEITEM hItem);
  void AddDrives(HTREEITEM hMyComputer);
};
