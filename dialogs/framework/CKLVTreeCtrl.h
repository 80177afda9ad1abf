// A helper bound to a tree-view control of a dialog, not a window itself: the framework builds a
// temporary one for each tree hook, and the tree windows derive their own. Each node's item data
// is an object of whoever filled the tree; the node's image comes from the object's class. Nodes
// are filled lazily: each new node gets a placeholder child so that it shows an expand button,
// and its first expansion removes the placeholder and lets a subclass add the real children.
#pragma once

#include "corelib/CStatusMessage.h"
#include "dialogs/framework/CBitmapImageList.h"
#include "dialogs/framework/CClassImageArray.h"
#include "platform/mfc/CPtrArray.h"
#include "platform/mfc/CTreeCtrl.h"

class CKLVTreeCtrl : public CObject {
  DECLARE_DYNCREATE(CKLVTreeCtrl)

 public:
  CKLVTreeCtrl();
  // Bound to the tree-view window pTree (not owned), without the image list.
  explicit CKLVTreeCtrl(CWnd* pTree);
  ~CKLVTreeCtrl() override;

  void Bind(CWnd* pTree);
  CTreeCtrl* GetTreeCtrl() { return &m_Tree; }
  HWND GetSafeHwnd() const { return m_Tree.m_hWnd; }

  // Binds the tree and gives it the image list (16 x 16) and the button and line styles.
  virtual BOOL Attach(CWnd* pTree);
  // The node is expanded for the first time: the base removes its placeholder.
  virtual void OnItemExpanding(HTREEITEM hItem);
  virtual void OnSelChanged(HTREEITEM hNew, HTREEITEM hOld);
  virtual void OnDeleteItem(HTREEITEM hItem);

  BOOL AddImage(UINT nBitmapId, int* pnImage);
  BOOL AddClassImage(UINT nBitmapId, CRuntimeClass* pClass);
  // The image of exactly the object's class (not of a base class); NULL when none.
  CClassImage* FindClassImage(CObject* pObject);

  // Adds a node for the object under the parent node (or the parent object's node, or the
  // root); without bAlwaysAdd a node that already holds the object is only renamed. nImage
  // below 0 takes the image of the object's class.
  BOOL AddItem(CObject* pObject, const CString& text, CObject* pParentObject, int nImage, BOOL bFirst,
               BOOL bAlwaysAdd, HTREEITEM* phItem, HTREEITEM hParent);
  BOOL InsertItem(const CString& text, HTREEITEM hParent, int nImage, int nSelectedImage, CObject* pObject,
                  HTREEITEM* phItem, BOOL bFirst);
  // Depth first from hStart (the first root when NULL) over its subtree and its following
  // siblings.
  HTREEITEM FindItem(CObject* pObject, HTREEITEM hStart);
  // The item data of an item; NULL for none.
  void* GetItemData(HTREEITEM hItem) const;
  // The item data of the selected item; NULL when nothing is selected.
  void* GetSelectedData() const;
  // The nearest ancestor object of that class or a class derived from it.
  CObject* GetAncestorDataOfItem(HTREEITEM hItem, CRuntimeClass* pClass);
  CObject* GetAncestorData(CObject* pObject, CRuntimeClass* pClass);
  void SelectAndExpand(CObject* pObject);
  void SelectRoot();
  void Expand(HTREEITEM hItem, UINT nCode);
  void ExpandItemByData(CObject* pObject, UINT nCode);
  void SortChildren(HTREEITEM hItem);
  void CheckItem(CObject* pObject);
  void SetChildrenCheck(HTREEITEM hItem, BOOL bCheck);
  // The objects of the checked nodes from hStart on; a node's descendants come before it.
  void GetCheckedData(CPtrArray& objects, HTREEITEM hStart);
  // The owner passes its tree's notifications here.
  void HandleNotify(NMHDR* pNotify);
  // Deletes the node's first child when it is the placeholder.
  void RemovePlaceholder(HTREEITEM hItem);

  CStatusMessage m_Status;
  int m_bLazyExpand;
  CBitmapImageList m_Images;
  CClassImageArray m_ClassImages;

 protected:
  CTreeCtrl m_Tree;

 private:
  BOOL IsChecked(HTREEITEM hItem) const;
  void SetCheck(HTREEITEM hItem, BOOL bCheck);
};
