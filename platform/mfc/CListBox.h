// The class library's list box: a CWnd over a "LISTBOX" control with its messages as
// methods. Owner-drawn list boxes draw their items in DrawItem, which the parent's WM_DRAWITEM
// handler calls for a subclassed box.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win/WinOwnerDraw.h"

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)

 public:
  CListBox() = default;

  int GetCount() const;
  int AddString(LPCTSTR lpszItem);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetText(int nIndex, CString& rString) const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetSelCount() const;
  int GetSel(int nIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int FindString(int nStartAfter, LPCTSTR lpszItem) const;
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);

  // Draws one item of an owner-drawn box; the base draws nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
};
