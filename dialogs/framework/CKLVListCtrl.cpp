// The list helper: item data and selection over the bound list view.
#include "dialogs/framework/CKLVListCtrl.h"

IMPLEMENT_DYNCREATE(CKLVListCtrl, CObject)

CKLVListCtrl::CKLVListCtrl() {}

CKLVListCtrl::CKLVListCtrl(CWnd* pList) { Bind(pList); }

CKLVListCtrl::~CKLVListCtrl() { m_List.m_hWnd = NULL; }

void CKLVListCtrl::Bind(CWnd* pList) {
  // Not attached: the control keeps its own object, and several helpers may share it.
  m_List.m_hWnd = pList ? pList->m_hWnd : NULL;
}

int CKLVListCtrl::GetItemCount() const { return m_List.m_hWnd ? m_List.GetItemCount() : 0; }

void* CKLVListCtrl::GetItemData(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetItemCount()) return NULL;
  return reinterpret_cast<void*>(m_List.GetItemData(nIndex));
}

BOOL CKLVListCtrl::SetItemData(int nIndex, void* pData) {
  return m_List.m_hWnd && m_List.SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}

void CKLVListCtrl::DeleteItemByData(void* pData) {
  for (int i = 0; i < GetItemCount(); ++i) {
    if (GetItemData(i) == pData) {
      m_List.DeleteItem(i);
      return;
    }
  }
}

int CKLVListCtrl::GetSelectedIndex() const { return m_List.m_hWnd ? m_List.GetNextItem(-1, LVNI_SELECTED) : -1; }
