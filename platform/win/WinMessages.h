// Window messages and the per-thread message queues: posting, sending, the message loop
// functions and timers. A thread gets its queue the first time it creates a window or calls
// one of these functions; a message sent to a window of another thread (or process) blocks the
// sender until the owning thread takes sent messages in GetMessage, PeekMessage or a modal loop.
#pragma once

#include "platform/win/WinTypes.h"

// ---- Messages ----------------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENUPOPUP 0x0117
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_SIZE kinds
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_SYSCOMMAND commands
#define SC_CLOSE 0xF060
#define SC_MINIMIZE 0xF020
#define SC_RESTORE 0xF120

// WM_SETICON kinds
#define ICON_SMALL 0
#define ICON_BIG 1

// Keys used by the dialog keyboard handling
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_TAB 0x09

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// ---- Queue functions ---------------------------------------------------------------------
// PeekMessage flags
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// Only serve messages sent by other threads; take nothing from the posted queue.
#define PM_QS_SENDMESSAGE 0x00400000

// Waits for a posted message of the calling thread (serving sent messages meanwhile). hWnd
// (when not NULL) and the filter range restrict which posted messages are taken; WM_QUIT is
// always taken. Returns 0 for WM_QUIT, -1 with ERROR_INVALID_WINDOW_HANDLE for a bad hWnd,
// otherwise non-zero.
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Serves pending sent messages, then reports whether a posted message (or a due timer) is
// waiting, removing it with PM_REMOVE. Never blocks.
BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Blocks until something arrives in the calling thread's queue.
BOOL WaitMessage();
// No keyboard layout here: returns FALSE and queues nothing.
BOOL TranslateMessage(const MSG* lpMsg);
// Calls the window procedure of msg->hwnd (or the TIMERPROC of a WM_TIMER that names one).
LRESULT DispatchMessageA(const MSG* lpMsg);

// Queues a message for the thread that owns hWnd, in this or another process of the machine
// root; hWnd NULL posts to the calling thread. FALSE with ERROR_INVALID_WINDOW_HANDLE when hWnd
// is no window.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Calls the window procedure on the owning thread and returns its result. Across threads the
// caller blocks (serving its own sent messages) until the owner serves it. Across processes
// only integer parameters travel, except WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH which are
// carried as texts. 0 with ERROR_INVALID_WINDOW_HANDLE when hWnd is no window.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// SendMessageA that waits at most uTimeout milliseconds (real time, whatever the clock of a
// test does) for the owning thread. A message the owner has not begun to serve by then is
// withdrawn and never delivered; one it is serving runs to its end without the caller. Non-zero when served (*lpdwResult, when given, gets the
// result); 0 with ERROR_TIMEOUT when the time ran out, with ERROR_INVALID_WINDOW_HANDLE when
// hWnd is no window. Only SMTO_NORMAL is offered: the caller serves messages sent to it while
// it waits.
#define SMTO_NORMAL 0x0000
LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                            DWORD_PTR* lpdwResult);
// FALSE with ERROR_INVALID_THREAD_ID when the thread has no message queue.
BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with nExitCode to the calling thread; it is taken once the queue is empty.
void PostQuitMessage(int nExitCode);
// TRUE while the calling thread runs a window procedure for a message sent by another thread.
BOOL InSendMessage();

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// ---- Timers --------------------------------------------------------------------------------
// WM_TIMER is generated from the clock of platform/win/Clock.h when the queue is otherwise
// empty, at most one pending per timer. With hWnd NULL the id is chosen by the system.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

DWORD GetMessageTime();

#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define PostMessage PostMessageA
#define SendMessage SendMessageA
#define SendMessageTimeout SendMessageTimeoutA
#define PostThreadMessage PostThreadMessageA
#define CallWindowProc CallWindowProcA
