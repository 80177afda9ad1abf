// The headless desktop and its automation driver. Windows, dialogs, message boxes and popup
// menus have no screen; a driver registered by a test sees them appear and acts on them as a
// user would. A driver registered in one process also serves every other process of the machine
// root through the window station. Without a driver a message box prints its caption and text
// to standard error and answers its default button, and a popup menu chooses nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinWindows.h"

namespace platform {

struct DesktopControl {
  HWND hwnd = nullptr;
  int id = 0;
  std::string className;
  std::string text;
  DWORD style = 0;
};

// What the driver sees of a top-level window that appeared. A message box is a dialog of class
// "#32770" with the box text in the static control 0xFFFF and one button per answer.
struct DesktopWindow {
  HWND hwnd = nullptr;
  DWORD processId = 0;
  std::string className;
  std::string text;  // title
  DWORD style = 0;
  HWND owner = nullptr;
  int templateId = 0;  // dialog template id; 0 for other windows
  bool messageBox = false;
  UINT boxType = 0;  // MB_* flags of a message box
  std::string boxText;
  std::vector<DesktopControl> controls;
};

struct DesktopMenuItem {
  UINT id = 0;
  std::string text;
  bool separator = false;
  bool popup = false;
  bool grayed = false;
  bool checked = false;
};

struct DesktopMenu {
  HWND owner = nullptr;
  DWORD processId = 0;
  POINT point{};
  UINT flags = 0;
  std::vector<DesktopMenuItem> items;  // a submenu's items follow its popup item, indented by text "\t"
};

// One message box shown anywhere in the root, from the box log.
struct BoxRecord {
  DWORD processId = 0;
  HWND owner = nullptr;
  UINT type = 0;
  int answer = 0;
  std::string caption;
  std::string text;
};

// One notification-area icon, as Shell_NotifyIconA left it.
struct NotifyIconRecord {
  HWND hwnd = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;
  int iconResource = 0;  // resource id of the icon, 0 when none or not from the resources
  std::string tip;
};

class DesktopDriver {
 public:
  virtual ~DesktopDriver() = default;
  // A top-level window, dialog or message box appeared. For a window of this process it runs on
  // the window's thread before its modal loop starts; for another process's window it runs on a
  // thread of the driver, one event after the other.
  virtual void OnWindowShown(const DesktopWindow& window) {}
  // A modal loop of this process has emptied its queue; top is its dialog or box.
  virtual void OnModalIdle(HWND top) {}
  // A popup menu is tracked: returns the chosen item id, or 0 to dismiss it.
  virtual UINT OnTrackPopupMenu(const DesktopMenu& menu) { return 0; }
};

class Desktop {
 public:
  // Installs the driver of the machine root (nullptr removes it). The caller keeps ownership
  // and removes it before destroying it.
  static void SetDriver(DesktopDriver* driver);
  static DesktopDriver* Driver();

  // Actions as a user makes them, on windows of any process. Click presses a button (a check
  // box or radio button changes state first); SetText types into a control (EN_CHANGE
  // follows; refused for a disabled control or a read-only edit, cut at an edit's limit);
  // Check clicks a check box or radio button when its state differs; Select picks an item of
  // a list or combo box and notifies the dialog (LBN_SELCHANGE/CBN_SELCHANGE); Enter, Escape
  // and CloseBox act on the dialog as the keys and the close box do.
  static bool Click(HWND dialog, int id);
  static bool SetText(HWND dialog, int id, const std::string& text);
  static bool Check(HWND dialog, int id, bool checked);
  static bool Select(HWND dialog, int id, int index);
  static bool PressEnter(HWND dialog);
  static bool PressEscape(HWND dialog);
  static bool CloseBox(HWND window);
  // Reads a window of any process with its controls.
  static bool Describe(HWND hwnd, DesktopWindow* out);
  static std::string ControlText(HWND dialog, int id);
  // Draws a window of any process, with its controls and their contents, into a PNG file at
  // the Linux path pngPath (see WindowPicture.h). False when the window is gone or the file
  // cannot be written.
  static bool SaveWindowPicture(HWND hwnd, const std::string& pngPath);

  // Every message box shown in the machine root, oldest first.
  static std::vector<BoxRecord> Boxes();
  // The notification-area icons present now.
  static std::vector<NotifyIconRecord> NotifyIcons();
  // The mouse position GetCursorPos reports, and the window SetForegroundWindow chose last.
  static void SetCursorPos(POINT point);
  static HWND Foreground();

  // The caption of a box shown without one (AfxMessageBox): the application's title.
  static void SetApplicationTitle(const std::string& title);
  static std::string ApplicationTitle();
};

}  // namespace platform
