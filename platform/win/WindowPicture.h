// Pictures of windows: a top-level window of this process drawn as it would look on a screen,
// at its layout (title bar with its icon, and the controls as platform/win/ControlPainter.h
// draws them), saved as a PNG file. Desktop::SaveWindowPicture reaches windows of other
// processes through the window station; the owning process draws.
#pragma once

#include <string>

#include "platform/win/WinWindows.h"

namespace platform {

// Draws a window of this process and its visible children into pngPath. False with error set
// when hwnd is no window of this process or the file cannot be written.
bool DrawWindowPicture(HWND hwnd, const std::string& pngPath, std::string* error);

}  // namespace platform
