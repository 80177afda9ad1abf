// The CTabCtrl wrapper.
#include "platform/mfc/CTabCtrl.h"

// Turns each method call into a single message to the control and returns its answer, cast to the
// method's type.
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

int CTabCtrl::GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  TCITEM item = {};
  // The mask marks pszText as the one field to read.
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPSTR>(lpszItem);
  return LONG(SendMessage(TCM_INSERTITEM, WPARAM(nItem), LPARAM(&item)));
}
int CTabCtrl::GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
int CTabCtrl::SetCurSel(int nItem) { return int(SendMessage(TCM_SETCURSEL, WPARAM(nItem))); }
BOOL CTabCtrl::DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
