// Resources by id (icons, cursors, bitmaps, menus, strings) and menus. An unknown id fails as on
// Windows: NULL (or 0) with ERROR_RESOURCE_NAME_NOT_FOUND, or ERROR_RESOURCE_TYPE_NOT_FOUND
// when the program has no resource of that type at all.
#pragma once

#include "platform/win/WinTypes.h"
#include "platform/win/WinWindows.h"

// ---- Icons, cursors, bitmaps, strings ------------------------------------------------------------
// The system's own icons and cursors (hInstance NULL).
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_ERROR MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_WARNING MAKEINTRESOURCE(32515)
#define IDI_INFORMATION MAKEINTRESOURCE(32516)
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_HAND MAKEINTRESOURCE(32649)

// A name is an id (MAKEINTRESOURCE) or its text "#<id>". Loading the same id twice gives the
// same handle; these handles need no freeing.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
BOOL DestroyIcon(HICON hIcon);
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// Copies string uID into lpBuffer (at most cchBufferMax - 1 characters); returns the length,
// 0 when there is no such string. With cchBufferMax 0, *(LPCSTR*)lpBuffer receives a read-only
// pointer to the string.
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// LoadImageA: bitmaps, icons and cursors of the resources by id (sizes and flags are
// accepted and change nothing on the headless desktop).
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000
#define LR_LOADTRANSPARENT 0x0020
#define LR_LOADMAP3DCOLORS 0x1000
HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
#define LoadImage LoadImageA

namespace platform {
// The resource id and type ("ICON", "CURSOR", "BITMAP") behind a handle from the functions
// above; 0 when the handle is none of theirs.
int ResourceIdOf(HANDLE image, const char** type = nullptr);
}  // namespace platform

// ---- Menus ---------------------------------------------------------------------------------------
#define ERROR_INVALID_MENU_HANDLE 1401L

#define MF_STRING 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_ENABLED 0x00000000L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_SEPARATOR 0x00000800L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
// The menu of the resources with the given id: a menu bar whose items are its popups.
HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// The parts of an item that InsertMenuItemA reads: the type (string or separator, with the
// text), the command id and the submenu; other masks are accepted and ignored.
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MFT_STRING MF_STRING
#define MFT_SEPARATOR MF_SEPARATOR

typedef struct tagMENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;
typedef MENUITEMINFOA MENUITEMINFO;
// Inserts before the item at position `item` (fByPosition) or before the item with command id
// `item`; past the end appends. A wrong cbSize fails with ERROR_INVALID_PARAMETER, a bad
// menu or submenu with ERROR_INVALID_MENU_HANDLE.
BOOL InsertMenuItemA(HMENU hMenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmii);
#define InsertMenuItem InsertMenuItemA
HMENU GetSubMenu(HMENU hMenu, int nPos);
int GetMenuItemCount(HMENU hMenu);
// The id of the item at nPos; (UINT)-1 for a popup or a position past the end.
UINT GetMenuItemID(HMENU hMenu, int nPos);
int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// Return the previous state, (UINT)-1 when there is no such item.
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// Shows the popup to the desktop driver. The chosen item is posted to hWnd as WM_COMMAND with
// its id (or, with TPM_RETURNCMD, returned). Returns non-zero when an item was chosen (the id
// with TPM_RETURNCMD); 0 when the menu was dismissed.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, LPCRECT prcRect);

#define LoadIcon LoadIconA
#define LoadCursor LoadCursorA
#define LoadBitmap LoadBitmapA
#define LoadString LoadStringA
#define LoadMenu LoadMenuA
#define AppendMenu AppendMenuA
#define GetMenuString GetMenuStringA
