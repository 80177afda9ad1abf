// The tree helper: nodes holding objects with images by class, the lazy placeholder, look-ups
// by object, check boxes and the notifications the owner passes on.
#include "dialogs/framework/CKLVTreeCtrl.h"

namespace {
const char kPlaceholder[] = "~~~~~";
}  // namespace

IMPLEMENT_DYNCREATE(CKLVTreeCtrl, CObject)

CKLVTreeCtrl::CKLVTreeCtrl() : m_bLazyExpand(1) {}

CKLVTreeCtrl::CKLVTreeCtrl(CWnd* pTree) : CKLVTreeCtrl() { Bind(pTree); }

CKLVTreeCtrl::~CKLVTreeCtrl() { m_Tree.m_hWnd = NULL; }

void CKLVTreeCtrl::Bind(CWnd* pTree) {
  // Not attached: the control keeps its own object, and several helpers may share it.
  m_Tree.m_hWnd = pTree ? pTree->m_hWnd : NULL;
}

BOOL CKLVTreeCtrl::Attach(CWnd* pTree) {
  Bind(pTree);
  if (!m_Images.Create(16, 16)) {
    m_Status.SetText(m_Images.m_Status.GetText());
    return FALSE;
  }
  if (m_Tree.m_hWnd) {
    m_Tree.SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_Images.GetSafeHandle()));
    m_Tree.ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
  }
  return TRUE;
}

void CKLVTreeCtrl::OnItemExpanding(HTREEITEM hItem) { RemovePlaceholder(hItem); }
void CKLVTreeCtrl::OnSelChanged(HTREEITEM, HTREEITEM) {}
void CKLVTreeCtrl::OnDeleteItem(HTREEITEM) {}

// ---- Images --------------------------------------------------------------------------------------

BOOL CKLVTreeCtrl::AddImage(UINT nBitmapId, int* pnImage) {
  if (m_Images.AddBitmap(nBitmapId, pnImage)) return TRUE;
  m_Status.SetText(m_Images.m_Status.GetText());
  return FALSE;
}

BOOL CKLVTreeCtrl::AddClassImage(UINT nBitmapId, CRuntimeClass* pClass) {
  CClassImage image;
  if (!AddImage(nBitmapId, &image.m_nImage)) return FALSE;
  image.m_pClass = pClass;
  m_ClassImages.Add(image);
  return TRUE;
}

CClassImage* CKLVTreeCtrl::FindClassImage(CObject* pObject) {
  if (!pObject) return NULL;
  CRuntimeClass* pClass = pObject->GetRuntimeClass();
  for (INT_PTR i = 0; i < m_ClassImages.GetSize(); ++i)
    if (m_ClassImages[i].m_pClass == pClass) return &m_ClassImages[i];
  return NULL;
}

// ---- Nodes ---------------------------------------------------------------------------------------

BOOL CKLVTreeCtrl::AddItem(CObject* pObject, const CString& text, CObject* pParentObject, int nImage, BOOL bFirst,
                           BOOL bAlwaysAdd, HTREEITEM* phItem, HTREEITEM hParent) {
  m_Status.ClearText();
  if (!bAlwaysAdd) {
    HTREEITEM hExisting = FindItem(pObject, hParent);
    if (hExisting) {
      m_Tree.SetItemText(hExisting, text);
      if (phItem) *phItem = hExisting;
      return TRUE;
    }
  }
  if (nImage < 0) {
    CClassImage* pImage = FindClassImage(pObject);
    nImage = pImage ? pImage->m_nImage : -1;
  }
  if (!hParent && pParentObject) {
    hParent = FindItem(pParentObject, NULL);
    if (!hParent) {
      m_Status.SetText("Could not find the parent of a new item in the tree.");
      return FALSE;
    }
  }
  return InsertItem(text, hParent, nImage, nImage, pObject, phItem, bFirst);
}

BOOL CKLVTreeCtrl::InsertItem(const CString& text, HTREEITEM hParent, int nImage, int nSelectedImage,
                              CObject* pObject, HTREEITEM* phItem, BOOL bFirst) {
  if (!m_Tree.m_hWnd) return FALSE;
  m_Status.ClearText();
  if (hParent) RemovePlaceholder(hParent);
  TVINSERTSTRUCTA insert = {};
  insert.hParent = hParent ? hParent : TVI_ROOT;
  insert.hInsertAfter = bFirst ? TVI_FIRST : TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(text));
  insert.item.lParam = reinterpret_cast<LPARAM>(pObject);
  insert.item.iImage = nImage;
  insert.item.iSelectedImage = nSelectedImage;
  HTREEITEM hItem = m_Tree.InsertItem(&insert);
  if (!hItem) {
    m_Status.SetText("Could not add an item to the tree.");
    m_Status.AddWin32Error(::GetLastError());
    return FALSE;
  }
  if (phItem) *phItem = hItem;
  if (m_bLazyExpand) m_Tree.InsertItem(kPlaceholder, hItem, TVI_LAST);
  return TRUE;
}

void CKLVTreeCtrl::RemovePlaceholder(HTREEITEM hItem) {
  if (!m_Tree.m_hWnd || !hItem) return;
  HTREEITEM hChild = m_Tree.GetChildItem(hItem);
  if (hChild && m_Tree.GetItemText(hChild) == kPlaceholder) m_Tree.DeleteItem(hChild);
}

HTREEITEM CKLVTreeCtrl::FindItem(CObject* pObject, HTREEITEM hStart) {
  if (!m_Tree.m_hWnd) return NULL;
  for (HTREEITEM h = hStart ? hStart : m_Tree.GetRootItem(); h; h = m_Tree.GetNextSiblingItem(h)) {
    if (reinterpret_cast<CObject*>(m_Tree.GetItemData(h)) == pObject) return h;
    if (HTREEITEM hChild = m_Tree.GetChildItem(h))
      if (HTREEITEM hFound = FindItem(pObject, hChild)) return hFound;
  }
  return NULL;
}

void* CKLVTreeCtrl::GetItemData(HTREEITEM hItem) const {
  return hItem && m_Tree.m_hWnd ? reinterpret_cast<void*>(m_Tree.GetItemData(hItem)) : NULL;
}

void* CKLVTreeCtrl::GetSelectedData() const {
  return m_Tree.m_hWnd ? GetItemData(m_Tree.GetSelectedItem()) : NULL;
}

CObject* CKLVTreeCtrl::GetAncestorDataOfItem(HTREEITEM hItem, CRuntimeClass* pClass) {
  if (!m_Tree.m_hWnd || !hItem) return NULL;
  for (HTREEITEM h = m_Tree.GetParentItem(hItem); h; h = m_Tree.GetParentItem(h)) {
    CObject* pObject = static_cast<CObject*>(GetItemData(h));
    if (pObject && pObject->IsKindOf(pClass)) return pObject;
  }
  return NULL;
}

CObject* CKLVTreeCtrl::GetAncestorData(CObject* pObject, CRuntimeClass* pClass) {
  return GetAncestorDataOfItem(FindItem(pObject, NULL), pClass);
}

void CKLVTreeCtrl::SelectAndExpand(CObject* pObject) {
  HTREEITEM hItem = FindItem(pObject, NULL);
  if (hItem && m_Tree.SelectItem(hItem)) m_Tree.Expand(hItem, TVE_EXPAND);
}

void CKLVTreeCtrl::SelectRoot() {
  if (m_Tree.m_hWnd) m_Tree.SelectItem(m_Tree.GetRootItem());
}

void CKLVTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
  if (m_Tree.m_hWnd && hItem) m_Tree.Expand(hItem, nCode);
}

void CKLVTreeCtrl::ExpandItemByData(CObject* pObject, UINT nCode) { Expand(FindItem(pObject, NULL), nCode); }

void CKLVTreeCtrl::SortChildren(HTREEITEM hItem) {
  if (m_Tree.m_hWnd) m_Tree.SortChildren(hItem ? hItem : TVI_ROOT);
}

// ---- Check boxes ---------------------------------------------------------------------------------

BOOL CKLVTreeCtrl::IsChecked(HTREEITEM hItem) const {
  return (m_Tree.GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12) == 2;
}

void CKLVTreeCtrl::SetCheck(HTREEITEM hItem, BOOL bCheck) {
  TVITEMA item = {};
  item.mask = TVIF_HANDLE | TVIF_STATE;
  item.hItem = hItem;
  item.stateMask = TVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(bCheck ? 2 : 1);
  m_Tree.SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void CKLVTreeCtrl::CheckItem(CObject* pObject) {
  if (HTREEITEM hItem = FindItem(pObject, NULL)) SetCheck(hItem, TRUE);
}

void CKLVTreeCtrl::SetChildrenCheck(HTREEITEM hItem, BOOL bCheck) {
  if (!m_Tree.m_hWnd || !hItem) return;
  for (HTREEITEM h = m_Tree.GetChildItem(hItem); h; h = m_Tree.GetNextSiblingItem(h)) {
    SetCheck(h, bCheck);
    SetChildrenCheck(h, bCheck);
  }
}

void CKLVTreeCtrl::GetCheckedData(CPtrArray& objects, HTREEITEM hStart) {
  if (!m_Tree.m_hWnd) return;
  for (HTREEITEM h = hStart ? hStart : m_Tree.GetRootItem(); h; h = m_Tree.GetNextSiblingItem(h)) {
    if (HTREEITEM hChild = m_Tree.GetChildItem(h)) GetCheckedData(objects, hChild);
    if (IsChecked(h)) objects.Add(GetItemData(h));
  }
}

// ---- Notifications -------------------------------------------------------------------------------

void CKLVTreeCtrl::HandleNotify(NMHDR* pNotify) {
  if (!pNotify) return;
  NMTREEVIEW* pTree = reinterpret_cast<NMTREEVIEW*>(pNotify);
  switch (pNotify->code) {
    case TVN_SELCHANGED: OnSelChanged(pTree->itemNew.hItem, pTree->itemOld.hItem); break;
    case TVN_ITEMEXPANDING: OnItemExpanding(pTree->itemNew.hItem); break;
    case TVN_DELETEITEM: OnDeleteItem(pTree->itemOld.hItem); break;
    default: break;
  }
}
