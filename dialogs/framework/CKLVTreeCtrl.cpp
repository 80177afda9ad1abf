// The tree helper: item data over the bound tree view.
#include "dialogs/framework/CKLVTreeCtrl.h"

IMPLEMENT_DYNCREATE(CKLVTreeCtrl, CObject)

CKLVTreeCtrl::CKLVTreeCtrl() {}

CKLVTreeCtrl::CKLVTreeCtrl(CWnd* pTree) { Bind(pTree); }

CKLVTreeCtrl::~CKLVTreeCtrl() { m_Tree.m_hWnd = NULL; }

void CKLVTreeCtrl::Bind(CWnd* pTree) {
  // Not attached: the control keeps its own object, and several helpers may share it.
  m_Tree.m_hWnd = pTree ? pTree->m_hWnd : NULL;
}

void* CKLVTreeCtrl::GetItemData(HTREEITEM hItem) const {
  return hItem && m_Tree.m_hWnd ? reinterpret_cast<void*>(m_Tree.GetItemData(hItem)) : NULL;
}

void* CKLVTreeCtrl::GetSelectedData() const {
  return m_Tree.m_hWnd ? GetItemData(m_Tree.GetSelectedItem()) : NULL;
}
