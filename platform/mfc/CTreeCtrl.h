// The class library's tree view: a CWnd over a "SysTreeView32" control with its messages as
// methods.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win/WinCommCtrl.h"

// Gives a tree view control typed methods for adding, walking and changing items. Item handles
// come from InsertItem or the walking methods and stay valid only until the item is deleted.
class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)

 public:
  CTreeCtrl() = default;

  // With the defaults the new item becomes the last one at the top level.
  HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(LPTVINSERTSTRUCTA lpInsertStruct);
  BOOL DeleteItem(HTREEITEM hItem);
  BOOL DeleteAllItems();
  BOOL Expand(HTREEITEM hItem, UINT nCode);
  BOOL SelectItem(HTREEITEM hItem);
  HTREEITEM GetSelectedItem() const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM hItem) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetParentItem(HTREEITEM hItem) const;
  // nCode is a TVGN_ value; NULL comes back when there is no such item.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  UINT GetCount() const;
  BOOL SortChildren(HTREEITEM hItem);
};
