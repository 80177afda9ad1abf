// The list view wrapper.
#include "platform/mfc/CListCtrl.h"

// Translates method calls into list view messages, packing arguments into LVCOLUMN or LVITEM
// structures where a message needs them. The structures start zeroed, and the mask names the
// fields that count. Rows, texts and states stay in the control, and the check box methods are
// built on the item state methods.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

int CListCtrl::GetItemCount() const { return int(SendMessage(LVM_GETITEMCOUNT)); }

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN col{};
  col.mask = LVCF_TEXT | LVCF_FMT;
  col.pszText = const_cast<LPSTR>(lpszColumnHeading);
  col.fmt = nFormat;
  // A negative width or subitem is left out of the mask, so the control uses its own default
  // instead of reading -1.
  if (nWidth >= 0) {
    col.mask |= LVCF_WIDTH;
    col.cx = nWidth;
  }
  if (nSubItem >= 0) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = nSubItem;
  }
  return int(SendMessage(LVM_INSERTCOLUMN, WPARAM(nCol), LPARAM(&col)));
}

BOOL CListCtrl::DeleteColumn(int nCol) { return BOOL(SendMessage(LVM_DELETECOLUMN, WPARAM(nCol))); }

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  LVITEM item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = nItem;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.iImage = nImage;
  // Returns the index the item really got, which can differ from nItem in a sorted list or when
  // nItem is past the end.
  return InsertItem(&item);
}

int CListCtrl::InsertItem(const LVITEM* pItem) { return int(SendMessage(LVM_INSERTITEM, 0, LPARAM(pItem))); }

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  LVITEM item{};
  // This message takes the row from WPARAM and needs no mask; subitem 0 is the item's own label.
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPSTR>(lpszText);
  return BOOL(SendMessage(LVM_SETITEMTEXT, WPARAM(nItem), LPARAM(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // Starts empty so that a failed request yields an empty string. Texts longer than 1023
  // characters are cut.
  char buf[1024] = "";
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = buf;
  item.cchTextMax = sizeof buf;
  SendMessage(LVM_GETITEMTEXT, WPARAM(nItem), LPARAM(&item));
  return CString(buf);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  return SendMessage(LVM_GETITEM, 0, LPARAM(&item)) ? DWORD_PTR(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  item.lParam = LPARAM(dwData);
  return BOOL(SendMessage(LVM_SETITEM, 0, LPARAM(&item)));
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM item{};
  item.state = nState;
  // Only the bits set in nMask change; the others keep their values.
  item.stateMask = nMask;
  return BOOL(SendMessage(LVM_SETITEMSTATE, WPARAM(nItem), LPARAM(&item)));
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const { return UINT(SendMessage(LVM_GETITEMSTATE, WPARAM(nItem), nMask)); }
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  return int(SendMessage(LVM_GETNEXTITEM, WPARAM(nItem), MAKELPARAM(nFlags, 0)));
}
int CListCtrl::GetSelectedCount() const { return int(SendMessage(LVM_GETSELECTEDCOUNT)); }
int CListCtrl::FindItem(LVFINDINFO* pFindInfo, int nStart) const {
  return int(SendMessage(LVM_FINDITEM, WPARAM(nStart), LPARAM(pFindInfo)));
}
BOOL CListCtrl::DeleteItem(int nItem) { return BOOL(SendMessage(LVM_DELETEITEM, WPARAM(nItem))); }
BOOL CListCtrl::DeleteAllItems() { return BOOL(SendMessage(LVM_DELETEALLITEMS)); }
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
  // A zero WPARAM makes the new value replace the whole set of extended styles, so to add one,
  // combine it with GetExtendedStyle first.
  return DWORD(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(dwNewStyle)));
}
DWORD CListCtrl::GetExtendedStyle() const { return DWORD(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
BOOL CListCtrl::GetCheck(int nItem) const {
  // The state image index sits in bits 12 to 15, where 1 is unchecked and 2 is checked: 0x2000 >>
  // 12 is 2. An item without a check box has 0 and reads as unchecked.
  return (GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) == 2;
}
BOOL CListCtrl::SetCheck(int nItem, BOOL bCheck) {
  return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(bCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
  // The compare function receives the items' lParam values, not their indexes, so SetItemData
  // should have given each row something to compare by.
  return BOOL(SendMessage(LVM_SORTITEMS, WPARAM(dwData), reinterpret_cast<LPARAM>(pfnCompare)));
}
