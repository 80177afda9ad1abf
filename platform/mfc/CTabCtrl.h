// The class library's tab control ("SysTabControl32"): a CWnd over the control with its messages as
// methods.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win/WinCommCtrl.h"

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)

 public:
  CTabCtrl() = default;

  int GetItemCount() const;
  LONG InsertItem(int nItem, LPCTSTR lpszItem);
  int GetCurSel() const;
  int SetCurSel(int nItem);
  BOOL DeleteAllItems();
};
