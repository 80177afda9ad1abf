// One node of a context's menu tree: popups, commands and separators, with the command ids
// the client assigned and the Windows menus built for the popups.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"

class CExtMenuItem {
 public:
  CExtMenuItem() = default;
  CExtMenuItem(UINT nItemId, const CString& strText, BOOL bSeparator = FALSE, BOOL bPopup = FALSE);
  CExtMenuItem(const CExtMenuItem& other);
  CExtMenuItem(CExtMenuItem&& other) noexcept;
  CExtMenuItem& operator=(const CExtMenuItem& other);
  ~CExtMenuItem();

  // Every item of the subtree with an item id gets first + item id - 1.
  void AssignCommandIds(UINT nFirstCommandId);
  // Builds the Windows menus of this popup's subtree; raises *pHighestItem to the largest
  // item id met when given.
  BOOL BuildMenu(UINT* pHighestItem);
  // Destroys this item's own popup menu when bOwn; children keep theirs.
  void DestroyMenus(BOOL bOwn);
  // Depth first, this item first.
  CExtMenuItem* FindItem(UINT nItemId);
  HMENU GetMenuHandle() const;
  CExtMenuItem& AddChild(const CExtMenuItem& child);

  CStatusMessage m_Status;
  UINT m_nItemId = 0;
  UINT m_nCommandId = 0;
  CString m_strText;
  BOOL m_bSeparator = FALSE;
  BOOL m_bShown = TRUE;
  BOOL m_bPopup = FALSE;
  CIndexedArray<CExtMenuItem> m_Children;
  // Once inserted, a popup's menu belongs to the client's menu, so it is not destroyed with
  // the item.
  HMENU m_hPopup = NULL;
};
