// Helpers for the stand-in's own dialogs made at run time (the file dialogs and the like): one
// control of a template, and whether any desktop driver can answer a dialog.
#pragma once

#include <string>

#include "platform/win/ResourceTable.h"

namespace platform {

// A visible child control of a run-time template (rectangle in dialog units).
DialogControl RuntimeControl(int id, const char* className, const std::string& text, DWORD style, int x, int y, int cx,
                             int cy);

// Whether a driver of this process or of another process of the machine root answers dialogs. A
// dialog that no one answers would wait for ever; the stand-in cancels it instead.
bool AnyDesktopDriver();

}  // namespace platform
