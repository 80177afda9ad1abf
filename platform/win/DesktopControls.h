// User actions on the common controls, for the automation driver: each changes the control's
// state as the user's mouse or keyboard would and then sends the notifications Windows sends.
// The actions are posted to the control's thread (like Desktop::Click), so a driver can call
// them from its OnModalIdle and they run once the modal loop takes them; they work on windows
// of any process of the machine root. Each returns false when the control is missing.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinCommCtrl.h"

// Private messages through which the actions reach the controls (integer parameters only, so
// they cross processes).
#define ZBM_USER_SELECT (WM_USER + 0x7E0)     // tab (wParam index); list view (wParam item)
#define ZBM_USER_STEP (WM_USER + 0x7E1)       // up-down: wParam arrow presses, negative = down
#define ZBM_USER_SETPOS (WM_USER + 0x7E2)     // trackbar: wParam position
#define ZBM_USER_SCROLL (WM_USER + 0x7E3)     // scroll bar: wParam SB_ code, lParam thumb position
#define ZBM_USER_SETTIME (WM_USER + 0x7E4)    // date-time picker: as DTM_SETSYSTEMTIME (this process)
#define ZBM_USER_CHECK (WM_USER + 0x7E5)      // list view item (wParam) / tree item (lParam) check toggle
#define ZBM_USER_ACTIVATE (WM_USER + 0x7E6)   // list view: wParam item double-clicked
#define ZBM_USER_COLUMN (WM_USER + 0x7E7)     // list view: wParam column header clicked
#define ZBM_USER_TREESELECT (WM_USER + 0x7E8) // tree view: lParam item clicked
#define ZBM_USER_EXPAND (WM_USER + 0x7E9)     // tree view: lParam item's button clicked
#define ZBM_USER_LISTSEL (WM_USER + 0x7EA)    // list view: wParam item ctrl-clicked (added to selection)

namespace platform {

class DesktopControls {
 public:
  // Tab control: picks the tab (TCN_SELCHANGING, which may refuse, then TCN_SELCHANGE).
  static bool SelectTab(HWND dialog, int id, int index);
  // Up-down control: presses the up (positive) or down arrow `presses` times in one go
  // (UDN_DELTAPOS, position and buddy text, WM_VSCROLL/WM_HSCROLL SB_THUMBPOSITION and
  // SB_ENDSCROLL).
  static bool Spin(HWND dialog, int id, int presses);
  // Trackbar: drags the thumb to the position (TB_THUMBPOSITION, TB_ENDTRACK).
  static bool SetTrackbar(HWND dialog, int id, int position);
  // Scroll bar: a click or drag with the SB_ code (the thumb position for SB_THUMBPOSITION and
  // SB_THUMBTRACK); the parent decides the new position.
  static bool Scroll(HWND dialog, int id, int code, int thumbPosition = 0);
  // Date-time picker of this process: picks the time (DTN_DATETIMECHANGE). Runs at once.
  static bool SetDateTime(HWND dialog, int id, const SYSTEMTIME& time);
  // List box with multiple selection: selects exactly the given items, then LBN_SELCHANGE.
  static bool SelectListBoxItems(HWND dialog, int id, const std::vector<int>& indices);
  // List view: a click on the item (it alone selected and focused), a ctrl-click (added to the
  // selection), a click on its check box, a double click (LVN_ITEMACTIVATE), a header click.
  static bool ClickListItem(HWND dialog, int id, int item);
  static bool CtrlClickListItem(HWND dialog, int id, int item);
  static bool CheckListItem(HWND dialog, int id, int item);
  static bool ActivateListItem(HWND dialog, int id, int item);
  static bool ClickListColumn(HWND dialog, int id, int column);
  // Tree view (this process): the item at the label path ("Top\\Child\\Leaf", labels compared
  // without regard to case), or NULL. Select clicks it, Expand clicks its button, Check its box.
  static HTREEITEM FindTreeItem(HWND dialog, int id, const std::string& path);
  static bool SelectTreeItem(HWND dialog, int id, const std::string& path);
  static bool ExpandTreeItem(HWND dialog, int id, const std::string& path);
  static bool CheckTreeItem(HWND dialog, int id, const std::string& path);
};

}  // namespace platform
