// A helper bound to a tree-view control of a dialog, not a window itself: the framework
// builds a temporary one for each tree hook. Item data belongs to the window that filled the
// control. Lazy filling, images and checked objects come with the tree windows.
#pragma once

#include "platform/mfc/CTreeCtrl.h"

class CKLVTreeCtrl : public CObject {
  DECLARE_DYNCREATE(CKLVTreeCtrl)

 public:
  CKLVTreeCtrl();
  // Bound to the tree-view window pTree (not owned).
  explicit CKLVTreeCtrl(CWnd* pTree);
  ~CKLVTreeCtrl() override;

  void Bind(CWnd* pTree);
  CTreeCtrl* GetTreeCtrl() { return &m_Tree; }
  HWND GetSafeHwnd() const { return m_Tree.m_hWnd; }

  // The item data of the selected item; NULL when nothing is selected.
  void* GetSelectedData() const;
  // The item data of an item; NULL for none.
  void* GetItemData(HTREEITEM hItem) const;

 private:
  CTreeCtrl m_Tree;
};
