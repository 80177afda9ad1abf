// The class library's menu: owns an HMENU (destroyed with the object unless detached).
// Submenus returned by GetSubMenu belong to their menu and are not destroyed on their own.
#pragma once

#include <map>
#include <memory>

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/win/WinResources.h"

class CWnd;

class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)

 public:
  CMenu();
  ~CMenu() override;

  HMENU m_hMenu;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }

  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  // Loads menu nIDResource of the resources; FALSE with the resource error.
  BOOL LoadMenu(UINT nIDResource);
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL DestroyMenu();

  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL);
  // The popup at nPos, or NULL; the object lives as long as this menu object.
  CMenu* GetSubMenu(int nPos);
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  BOOL RemoveMenu(UINT nPosition, UINT nFlags);
  // Shows the popup; the chosen command goes to pWnd as WM_COMMAND.
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = NULL);

 private:
  std::map<int, std::unique_ptr<CMenu>> m_subMenus;
};
