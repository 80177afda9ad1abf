// The class library's list view: a CWnd over a "SysListView32" control with its messages as
// methods.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win/WinCommCtrl.h"

// Gives a list view control typed methods for its columns, rows, texts, states and sorting. It
// adds no data of its own, so all calls act on the control's current contents. Columns come first
// in a report view, then InsertItem makes a row and SetItemText fills its further columns.
class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

 public:
  CListCtrl() = default;

  int GetItemCount() const;
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage = 0);
  int InsertItem(const LVITEM* pItem);
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  CString GetItemText(int nItem, int nSubItem) const;
  // 0 for an index past the end.
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  UINT GetItemState(int nItem, UINT nMask) const;
  // An nItem of -1 starts from the beginning; otherwise the search leaves nItem itself out.
  int GetNextItem(int nItem, int nFlags) const;
  int GetSelectedCount() const;
  // Returns -1 when nothing matches.
  int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const;
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  DWORD GetExtendedStyle() const;
  BOOL GetCheck(int nItem) const;
  BOOL SetCheck(int nItem, BOOL bCheck = TRUE);
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
};
