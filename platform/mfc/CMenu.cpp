// Menu objects over the menu stand-in.
#include "platform/mfc/CMenu.h"

#include "platform/mfc/CWnd.h"

// Wraps one HMENU and forwards item calls straight to the Win32 menu functions. Loading and
// creating go through Attach, which accepts a handle only while the object is empty. GetSubMenu
// hands out cached wrappers whose handles belong to the parent menu, so every path that drops
// wrappers detaches them first.
IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::CMenu() : m_hMenu(nullptr) {}

CMenu::~CMenu() {
  // A wrapper still holding its handle would destroy the popup in its own destructor, although the
  // parent menu owns it.
  for (auto& [pos, sub] : m_subMenus) sub->Detach();
  DestroyMenu();
}

BOOL CMenu::Attach(HMENU hMenu) {
  if (m_hMenu || !hMenu) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  for (auto& [pos, sub] : m_subMenus) sub->Detach();
  m_subMenus.clear();
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::LoadMenu(UINT nIDResource) { return Attach(::LoadMenuA(nullptr, MAKEINTRESOURCE(nIDResource))); }
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  for (auto& [pos, sub] : m_subMenus) sub->Detach();
  m_subMenus.clear();
  BOOL ok = ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
  return ok;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

CMenu* CMenu::GetSubMenu(int nPos) {
  HMENU h = ::GetSubMenu(m_hMenu, nPos);
  if (!h) return nullptr;
  auto& slot = m_subMenus[nPos];
  // The cached wrapper is reused only while the same popup sits at this position. If removing an
  // item has shifted another popup here, a new wrapper replaces it and pointers to the old one
  // become invalid.
  if (!slot || slot->m_hMenu != h) {
    if (slot) slot->Detach();
    slot = std::make_unique<CMenu>();
    slot->Attach(h);
  }
  return slot.get();
}

UINT CMenu::GetMenuItemCount() const { return UINT(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // Without a buffer this call only measures: a caption of 3 characters gives 3, and the second
  // call passes 4 to fit the terminator.
  int len = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
  LPTSTR buf = rString.GetBufferSetLength(len);
  ::GetMenuStringA(m_hMenu, nIDItem, buf, len + 1, nFlags);
  rString.ReleaseBuffer();
  return rString.GetLength();
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}
