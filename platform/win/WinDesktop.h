// Message boxes, the notification area, the cursor position and the foreground window of the
// headless desktop. Message boxes go through the desktop driver (platform/win/DesktopDriver.h).
#pragma once

#include "platform/win/WinTypes.h"
#include "platform/win/WinWindows.h"

// ---- Message boxes -------------------------------------------------------------------------------
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

// Shows a box from any thread. Its owner (when a window of this process) is disabled while it
// is up; the calling thread keeps serving messages sent to it. Every box is logged with text,
// caption, type, owner and answer. Without a driver, caption and text go to standard error and
// the default button (MB_DEFBUTTONn) answers. Returns the id of the chosen button; 0 with
// ERROR_INVALID_PARAMETER for an unknown box type.
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
#define MessageBox MessageBoxA
BOOL MessageBeep(UINT uType);

// ---- Notification area ------------------------------------------------------------------------------
#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010

typedef struct _NOTIFYICONDATAA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  CHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  };
  CHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  GUID guidItem;
  HICON hBalloonIcon;
} NOTIFYICONDATAA, *PNOTIFYICONDATAA;
typedef NOTIFYICONDATAA NOTIFYICONDATA;
// Callers size the structure for the platform they were written for (488 bytes); every size
// that covers the fields up to szTip is accepted, and no more than that is read.
static_assert(sizeof(NOTIFYICONDATAA) >= 488, "callers clear and pass 488 bytes");

// Adds, changes or removes the icon (hWnd, uID). NIM_ADD of a present icon and NIM_MODIFY or
// NIM_DELETE of an absent one fail.
BOOL Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData);
#define Shell_NotifyIcon Shell_NotifyIconA

// ---- Cursor and foreground -----------------------------------------------------------------------------
BOOL GetCursorPos(LPPOINT lpPoint);
BOOL SetCursorPos(int X, int Y);
// Makes the window the foreground window (any process); FALSE for no window.
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();
