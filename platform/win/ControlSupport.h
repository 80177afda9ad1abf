// Helpers shared by the control classes of the headless desktop: the per-window state of a
// control and the notifications it sends to its parent.
#pragma once

#include <memory>
#include <string>

#include "platform/win/WinWindows.h"
#include "platform/win/WindowManager.h"

namespace platform {

// The control state of type T of the window, made on first use. Only the window's own thread
// touches it (messages from other threads are served there), unless its class serves some
// messages on any thread (WindowManager::ServeOnAnyThread) and locks its state for them.
template <typename T>
std::shared_ptr<T> ControlStateOf(HWND hwnd) {
  std::shared_ptr<T> state;
  WindowManager::With(hwnd, [&](Window& w) {
    if (!w.control) w.control = std::make_shared<T>();
    state = std::dynamic_pointer_cast<T>(w.control);
  });
  return state ? state : std::make_shared<T>();
}

// Fills the header and sends WM_NOTIFY to the control's parent; returns the parent's answer.
LRESULT SendNotify(HWND ctl, UINT code, NMHDR* header);
// Sends WM_COMMAND with the control's id and the code to its parent.
void SendCommandNotify(HWND ctl, WORD code);
DWORD WindowStyle(HWND hwnd);

// A window procedure body for a control class C whose Handle(msg, wParam, lParam, &handled)
// takes the messages it knows; the rest go to DefWindowProcA.
template <typename C>
LRESULT HandleOrDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  LRESULT r = C(hwnd).Handle(msg, wParam, lParam, &handled);
  return handled ? r : DefWindowProcA(hwnd, msg, wParam, lParam);
}
std::string WindowText(HWND hwnd);

}  // namespace platform
