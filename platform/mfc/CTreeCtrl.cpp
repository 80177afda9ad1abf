// The tree view wrapper.
#include "platform/mfc/CTreeCtrl.h"

// Turns method calls into TVM_ messages sent to the control, which owns the items; this object
// keeps no item list of its own. Text, data and child flags travel in a zeroed TVITEMA whose mask
// names the fields that count, so a field set without its mask bit is ignored. The walking methods
// all end in GetNextItem and differ only in the TVGN_ code they pass.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCTA tis{};
  tis.hParent = hParent;
  tis.hInsertAfter = hInsertAfter;
  tis.item.mask = TVIF_TEXT;
  // The field is not const because the same structure also serves for reading text; on an insert
  // the control only reads it.
  tis.item.pszText = const_cast<LPSTR>(lpszItem);
  return InsertItem(&tis);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCTA lpInsertStruct) {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEM, 0, LPARAM(lpInsertStruct)));
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) { return BOOL(SendMessage(TVM_DELETEITEM, 0, LPARAM(hItem))); }
// TVI_ROOT in place of an item makes TVM_DELETEITEM clear the whole tree.
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }
BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) { return BOOL(SendMessage(TVM_EXPAND, nCode, LPARAM(hItem))); }
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) { return BOOL(SendMessage(TVM_SELECTITEM, TVGN_CARET, LPARAM(hItem))); }
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, nCode, LPARAM(hItem)));
}
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(NULL, TVGN_CARET); }
HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(NULL, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  // Starts empty so that a failed query gives an empty string. Up to 1023 characters fit beside
  // the terminator.
  char buf[1024] = "";
  TVITEMA item{};
  item.mask = TVIF_TEXT;
  item.hItem = hItem;
  item.pszText = buf;
  item.cchTextMax = sizeof buf;
  SendMessage(TVM_GETITEM, 0, LPARAM(&item));
  return CString(buf);
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
  TVITEMA item{};
  item.mask = TVIF_TEXT;
  item.hItem = hItem;
  item.pszText = const_cast<LPSTR>(lpszItem);
  return BOOL(SendMessage(TVM_SETITEM, 0, LPARAM(&item)));
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEMA item{};
  item.mask = TVIF_PARAM;
  item.hItem = hItem;
  // A result of 0 means either a failed query or a stored 0; callers cannot tell them apart.
  return SendMessage(TVM_GETITEM, 0, LPARAM(&item)) ? DWORD_PTR(item.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  TVITEMA item{};
  item.mask = TVIF_PARAM;
  item.hItem = hItem;
  item.lParam = LPARAM(dwData);
  return BOOL(SendMessage(TVM_SETITEM, 0, LPARAM(&item)));
}

// This message takes the item in wParam and the mask in lParam and returns the state bits
// directly, without a TVITEMA.
UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
  return UINT(SendMessage(TVM_GETITEMSTATE, WPARAM(hItem), nStateMask));
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEMA item{};
  item.mask = TVIF_CHILDREN;
  item.hItem = hItem;
  // A failed query counts as having no children.
  return SendMessage(TVM_GETITEM, 0, LPARAM(&item)) && item.cChildren != 0;
}

UINT CTreeCtrl::GetCount() const { return UINT(SendMessage(TVM_GETCOUNT)); }
BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) { return BOOL(SendMessage(TVM_SORTCHILDREN, 0, LPARAM(hItem))); }
