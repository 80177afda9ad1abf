// A helper bound to a list-view control of a dialog, not a window itself: the framework
// builds a temporary one for each list hook, and windows build their own. Item data belongs
// to the window that filled the control. Columns, rows and sorting come with the list windows.
#pragma once

#include "platform/mfc/CListCtrl.h"

class CKLVListCtrl : public CObject {
  DECLARE_DYNCREATE(CKLVListCtrl)

 public:
  CKLVListCtrl();
  // Bound to the list-view window pList (not owned).
  explicit CKLVListCtrl(CWnd* pList);
  ~CKLVListCtrl() override;

  void Bind(CWnd* pList);
  CListCtrl* GetListCtrl() { return &m_List; }
  HWND GetSafeHwnd() const { return m_List.m_hWnd; }

  int GetItemCount() const;
  // The item data of the item; NULL past the end.
  void* GetItemData(int nIndex) const;
  BOOL SetItemData(int nIndex, void* pData);
  // Deletes the first item whose data is pData; nothing when none is.
  void DeleteItemByData(void* pData);
  // The index of the first selected item, -1 when none.
  int GetSelectedIndex() const;

 private:
  CListCtrl m_List;
};
