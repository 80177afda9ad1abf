// Run-time dialog helpers.
#include "platform/win/RuntimeDialog.h"

#include "platform/win/DesktopDriver.h"
#include "platform/win/WinThreads.h"
#include "platform/win/WindowStation.h"

namespace platform {

DialogControl RuntimeControl(int id, const char* className, const std::string& text, DWORD style, int x, int y, int cx,
                             int cy) {
  DialogControl c;
  c.id = id;
  c.className = className;
  c.text = text;
  // Both flags are forced in, so style only adds bits and cannot make the control hidden or
  // top-level.
  c.style = WS_CHILD | WS_VISIBLE | style;
  c.x = x, c.y = y, c.cx = cx, c.cy = cy;
  return c;
}

bool AnyDesktopDriver() {
  if (Desktop::Driver()) return true;
  DWORD pid = WindowStation::DriverProcess();
  // A recorded id equal to this process adds nothing, because the test above already found no
  // driver here.
  return pid != 0 && pid != GetCurrentProcessId();
}

}  // namespace platform
