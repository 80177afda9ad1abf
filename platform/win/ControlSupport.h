// Helpers shared by the control classes of the headless desktop: the per-window state of a
// control and the notifications it sends to its parent.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include "platform/win/WinWindows.h"
#include "platform/win/WindowManager.h"

namespace platform {

// The control state of type T of the window, made on first use. Only the window's own thread
// touches it (messages from other threads are served there); a class that serves messages on
// any thread works on its state under the table lock instead (WindowManager::ServeOnAnyThread).
template <typename T>
std::shared_ptr<T> ControlStateOf(HWND hwnd) {
  // Asked for every message a control takes: one copy of the pointer, and no cast to look for
  // when the state is of the very type.
  std::shared_ptr<T> state;
  WindowManager::With(hwnd, [&](Window& w) {
    if (!w.control) w.control = std::make_shared<T>();
    const ControlState& held = *w.control;
    if (typeid(held) == typeid(T)) state = std::static_pointer_cast<T>(w.control);
    else state = std::dynamic_pointer_cast<T>(w.control);
  });
  if (!state) state = std::make_shared<T>();
  return state;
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
