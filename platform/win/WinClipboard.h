// The clipboard of the machine: one entry (a bitmap of the resources or a text) shared by
// every process of the machine root, so a test or another program can read what was put there.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

#define CF_TEXT 1
#define CF_BITMAP 2

#define ERROR_CLIPBOARD_NOT_OPEN 1418L

// Opens the clipboard for this process; FALSE with ERROR_ACCESS_DENIED while it is open here.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
// Needs the clipboard open (ERROR_CLIPBOARD_NOT_OPEN).
BOOL EmptyClipboard();
// CF_BITMAP: a bitmap handle of the resources (the clipboard keeps its own copy, so the caller
// may delete the handle); CF_TEXT: a NUL-terminated text. Returns hMem, NULL on failure.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The entry in that format, NULL when the clipboard holds another or nothing. CF_TEXT gives a
// pointer that stays valid until the next clipboard call of this thread.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);

namespace platform {
// The entry as "BITMAP <id>", "TEXT <text>" or "" when empty (for tests and drivers).
std::string ClipboardContents();
// Puts that form back on the clipboard without opening it.
void SetClipboardContents(const std::string& contents);
}  // namespace platform
