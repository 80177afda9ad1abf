// Image handles and strings from the resource table; menus and popup menu tracking.
#include "platform/win/WinResources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>

#include "platform/win/DesktopDriver.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/WinErrors.h"

namespace {

// ---- Images ----------------------------------------------------------------------------------------
struct Image {
  std::string type;
  int id = 0;
};

// Guards the image table. Entries are never removed here, so a handle stays valid until the
// process ends.
std::mutex g_imageMu;
// Allocated once and never deleted, so no static destructor can pull the table away from code
// still running at exit.
std::map<std::pair<std::string, int>, std::unique_ptr<Image>>& Images() {
  static auto* m = new std::map<std::pair<std::string, int>, std::unique_ptr<Image>>();
  return *m;
}

constexpr int kSystemIdFirst = 32512;

// Resolves the name to a number, checks that the resource exists, then hands out one shared Image
// per (type, id) pair. Loading the same icon twice therefore returns the same handle. A string
// name other than "#<digits>" fails with ERROR_RESOURCE_NAME_NOT_FOUND.
HANDLE LoadImageById(HINSTANCE instance, LPCSTR name, const char* type) {
  int id = 0;
  if (IS_INTRESOURCE(name)) {
    id = int(reinterpret_cast<uintptr_t>(name));
  } else if (name && name[0] == '#' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    id = std::atoi(name + 1);  // "#<id>" names a resource by its number
  } else {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The system's own icons and cursors need no resource of the program.
  if (instance || id < kSystemIdFirst) {
    // With an instance given, even an id of 32512 or above must be in the table; only a null
    // instance skips the lookup. LoadCursorA(nullptr, 32512) goes straight to the slot {"CURSOR",
    // 32512}.
    DWORD error = 0;
    if (!platform::ResourceTable::Get().FindImage(type, id, &error)) {
      SetLastError(error);
      return nullptr;
    }
  }
  std::lock_guard<std::mutex> lock(g_imageMu);
  auto& slot = Images()[{type, id}];
  if (!slot) slot = std::make_unique<Image>(Image{type, id});
  return slot.get();
}

// Each thread has its own current cursor, so SetCursor and GetCursor need no lock.
thread_local HCURSOR t_cursor = nullptr;

// ---- Menus -------------------------------------------------------------------------------------------
struct Menu;
struct MenuItem {
  UINT id = 0;
  UINT flags = 0;
  std::string text;
  // Set for popup items only. The pointer can outlive the submenu when that is destroyed by
  // itself, so check it against Menus() before following it.
  Menu* sub = nullptr;
};
struct Menu {
  std::vector<MenuItem> items;
};

// Guards the set of live menus and the items of each one. It is not recursive: the helpers below
// expect it to be held and must not lock it again.
std::mutex g_menuMu;
std::set<Menu*>& Menus() {
  static auto* s = new std::set<Menu*>();
  return *s;
}

// Looks the handle up by address without dereferencing it, so a null, foreign or already destroyed
// handle yields null instead of a bad read. Lock held.
Menu* ToMenu(HMENU h) {
  Menu* m = reinterpret_cast<Menu*>(h);
  return Menus().count(m) ? m : nullptr;
}

Menu* NewMenu() {
  Menu* m = new Menu();
  Menus().insert(m);
  return m;
}

// Frees submenus before their parent, so attaching a popup passes its ownership to the parent
// menu. A submenu that was destroyed earlier is no longer in Menus() and is skipped, which
// prevents a double delete.
void DestroyTree(Menu* m) {
  for (auto& it : m->items)
    if (it.sub && Menus().count(it.sub)) DestroyTree(it.sub);
  Menus().erase(m);
  delete m;
}

// Copies a template into new live menus, one per popup level. Later changes to the menu leave the
// template alone, and each load gives an independent tree.
Menu* BuildMenu(const std::vector<platform::MenuTemplateItem>& items) {
  Menu* m = NewMenu();
  for (const auto& t : items) {
    MenuItem it;
    it.id = t.id;
    it.text = t.text;
    it.flags = (t.separator ? MF_SEPARATOR : 0) | (t.grayed ? MF_GRAYED : 0) | (t.checked ? MF_CHECKED : 0);
    if (t.popup) {
      it.flags |= MF_POPUP;
      it.sub = BuildMenu(t.items);
      // Popups have no command id; UINT(-1) is the same marker AppendMenuA and InsertMenuItemA
      // store.
      it.id = UINT(-1);
    }
    m->items.push_back(it);
  }
  return m;
}

// Finds an item by command id (searching submenus) or by position. Lock held.
MenuItem* FindItem(Menu* m, UINT which, UINT flags) {
  if (!m) return nullptr;
  // A position counts separators and popups too and refers to this menu only; submenus are not
  // entered.
  if (flags & MF_BYPOSITION) return which < m->items.size() ? &m->items[which] : nullptr;
  // Depth first: a match inside a submenu wins over a later item at this level. The result points
  // into a vector, so it is good only until the lock is released or that menu's items change.
  for (auto& it : m->items) {
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == which) return &it;
    if (it.sub)
      if (MenuItem* found = FindItem(ToMenu(reinterpret_cast<HMENU>(it.sub)), which, flags)) return found;
  }
  return nullptr;
}

// Writes the tree as one list, each popup directly before its own items, with one tab per level.
// An "Open" two popups deep becomes "\t\tOpen".
void Flatten(Menu* m, const std::string& indent, std::vector<platform::DesktopMenuItem>* out) {
  for (const auto& it : m->items) {
    platform::DesktopMenuItem d;
    // Zero means "nothing chosen" in TrackPopupMenu, so a popup row cannot be taken for a command.
    d.id = (it.flags & MF_POPUP) ? 0 : it.id;
    d.text = indent + it.text;
    d.separator = (it.flags & MF_SEPARATOR) != 0;
    d.popup = (it.flags & MF_POPUP) != 0;
    d.grayed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    d.checked = (it.flags & MF_CHECKED) != 0;
    out->push_back(d);
    if (it.sub && ToMenu(reinterpret_cast<HMENU>(it.sub))) Flatten(it.sub, indent + "\t", out);
  }
}

}  // namespace

namespace platform {
// Finds the handle by comparing addresses, so an unknown one is never dereferenced; it gives 0 and
// leaves `type` untouched. The type returned is a string literal, which callers may keep after the
// lock is gone.
int ResourceIdOf(HANDLE image, const char** type) {
  std::lock_guard<std::mutex> lock(g_imageMu);
  for (auto& [key, img] : Images())
    if (img.get() == image) {
      if (type) *type = img->type == "ICON" ? "ICON" : img->type == "CURSOR" ? "CURSOR" : "BITMAP";
      return img->id;
    }
  return 0;
}

// Used by the desktop when it tracks a menu.
bool DescribeMenu(HMENU hMenu, std::vector<DesktopMenuItem>* items) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  Menu* m = ToMenu(hMenu);
  if (!m) return false;
  Flatten(m, "", items);
  return true;
}
UINT ChooseMenuItem(const DesktopMenu& menu);  // WinDesktop.cpp
}  // namespace platform

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  return static_cast<HICON>(LoadImageById(hInstance, lpIconName, "ICON"));
}

HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  return static_cast<HCURSOR>(LoadImageById(hInstance, lpCursorName, "CURSOR"));
}

// The requested size and load flags are ignored; only the type selects the kind of image.
HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int, int, UINT) {
  const char* kind = type == IMAGE_BITMAP ? "BITMAP" : type == IMAGE_ICON ? "ICON" : type == IMAGE_CURSOR ? "CURSOR" : nullptr;
  if (!kind) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadImageById(hInst, name, kind);
}

HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  return static_cast<HBITMAP>(LoadImageById(hInstance, lpBitmapName, "BITMAP"));
}

// Frees nothing, because every load of the same icon shares one Image. The result only tells
// whether the handle is known.
BOOL DestroyIcon(HICON hIcon) { return platform::ResourceIdOf(hIcon) ? TRUE : FALSE; }

HCURSOR SetCursor(HCURSOR hCursor) {
  HCURSOR old = t_cursor;
  t_cursor = hCursor;
  return old;
}

HCURSOR GetCursor() { return t_cursor; }

int LoadStringA(HINSTANCE, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  DWORD error = 0;
  const std::string* s = platform::ResourceTable::Get().FindString(uID, &error);
  if (!s) {
    SetLastError(error);
    if (lpBuffer && cchBufferMax > 0) lpBuffer[0] = '\0';
    return 0;
  }
  if (!lpBuffer) return 0;
  // A zero size asks for direct access: `lpBuffer` is then the address of a pointer, which
  // receives the table's own text. Nothing is copied, and the full length is returned.
  if (cchBufferMax == 0) {
    *reinterpret_cast<LPCSTR*>(lpBuffer) = s->c_str();
    return int(s->size());
  }
  // One character is kept for the zero: a 10-character string with a buffer of 4 gives 3
  // characters and returns 3.
  size_t n = std::min(s->size(), size_t(cchBufferMax) - 1);
  std::memcpy(lpBuffer, s->data(), n);
  lpBuffer[n] = '\0';
  return int(n);
}

HMENU CreateMenu() {
  std::lock_guard<std::mutex> lock(g_menuMu);
  return reinterpret_cast<HMENU>(NewMenu());
}

// Must not take g_menuMu itself, since CreateMenu locks it.
HMENU CreatePopupMenu() { return CreateMenu(); }

BOOL DestroyMenu(HMENU hMenu) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  Menu* m = ToMenu(hMenu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  DestroyTree(m);
  return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  return ToMenu(hMenu) ? TRUE : FALSE;
}

// Only numeric names are looked up; a string name fails with the error preset here. The caller
// receives a new tree to release with DestroyMenu.
HMENU LoadMenuA(HINSTANCE, LPCSTR lpMenuName) {
  DWORD error = ERROR_RESOURCE_NAME_NOT_FOUND;
  const platform::MenuTemplate* t =
      IS_INTRESOURCE(lpMenuName)
          ? platform::ResourceTable::Get().FindMenu(int(reinterpret_cast<uintptr_t>(lpMenuName)), &error)
          : nullptr;
  if (!t) {
    SetLastError(error);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_menuMu);
  return reinterpret_cast<HMENU>(BuildMenu(t->items));
}

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  Menu* m = ToMenu(hMenu);
  // For MF_POPUP the id argument is really a menu handle, so it is validated before anything is
  // changed.
  if (!m || ((uFlags & MF_POPUP) && !ToMenu(reinterpret_cast<HMENU>(uIDNewItem)))) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  MenuItem it;
  // MF_BYPOSITION says how to find an item and is not a state of it, so it is not stored.
  it.flags = uFlags & ~MF_BYPOSITION;
  it.text = lpNewItem && !(uFlags & MF_SEPARATOR) ? lpNewItem : "";
  if (uFlags & MF_POPUP) {
    it.sub = reinterpret_cast<Menu*>(uIDNewItem);
    it.id = UINT(-1);
  } else {
    it.id = UINT(uIDNewItem);
  }
  m->items.push_back(it);
  return TRUE;
}

BOOL InsertMenuItemA(HMENU hMenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmii) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  Menu* m = ToMenu(hMenu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!lpmii || lpmii->cbSize != sizeof(MENUITEMINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The submenu is checked before the item is built, so a bad handle leaves the menu unchanged.
  Menu* sub = nullptr;
  if (lpmii->fMask & MIIM_SUBMENU) {
    sub = ToMenu(lpmii->hSubMenu);
    if (!sub) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
  }
  MenuItem it;
  bool separator = (lpmii->fMask & MIIM_TYPE) && (lpmii->fType & MFT_SEPARATOR);
  it.flags = separator ? MF_SEPARATOR : 0;
  if (!separator && (lpmii->fMask & MIIM_TYPE) && lpmii->dwTypeData) it.text = lpmii->dwTypeData;
  if (sub) {
    it.flags |= MF_POPUP;
    it.sub = sub;
    it.id = UINT(-1);
  } else if (lpmii->fMask & MIIM_ID) {
    it.id = lpmii->wID;
  }
  // By command: before the item with that id in this menu; an unknown id or position appends.
  size_t at = m->items.size();
  // Positions are clamped: 9 in a menu of 3 items inserts at 3, which is the end.
  if (fByPosition) {
    at = std::min<size_t>(item, m->items.size());
  } else {
    // Unlike FindItem, this stays at one level, as the new item must go into `hMenu` itself.
    // Popups are skipped because their id is only the UINT(-1) marker.
    for (size_t i = 0; i < m->items.size(); ++i)
      if (!(m->items[i].flags & MF_POPUP) && m->items[i].id == item) at = i;
  }
  m->items.insert(m->items.begin() + long(at), it);
  return TRUE;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  Menu* m = ToMenu(hMenu);
  if (!m || nPos < 0 || size_t(nPos) >= m->items.size()) return nullptr;
  return reinterpret_cast<HMENU>(m->items[size_t(nPos)].sub);
}

int GetMenuItemCount(HMENU hMenu) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  Menu* m = ToMenu(hMenu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return int(m->items.size());
}

// UINT(-1) stands for a popup as well as for a bad menu or position; a separator gives 0.
UINT GetMenuItemID(HMENU hMenu, int nPos) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  Menu* m = ToMenu(hMenu);
  if (!m || nPos < 0 || size_t(nPos) >= m->items.size()) return UINT(-1);
  const MenuItem& it = m->items[size_t(nPos)];
  return (it.flags & MF_POPUP) ? UINT(-1) : (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  MenuItem* it = FindItem(ToMenu(hMenu), uIDItem, flags);
  if (!it) return 0;
  // Without a buffer the full text length is returned, so a caller can size one.
  if (!lpString || cchMax <= 0) return int(it->text.size());
  size_t n = std::min(it->text.size(), size_t(cchMax) - 1);
  std::memcpy(lpString, it->text.data(), n);
  lpString[n] = '\0';
  return int(n);
}

// A plain enabled, unchecked item gives 0, so test for a missing item with UINT(-1).
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  MenuItem* it = FindItem(ToMenu(hMenu), uId, uFlags);
  return it ? (it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR)) : UINT(-1);
}

// `uEnable` carries both the search mode and the new state. Graying an enabled item returns 0;
// enabling it again returns MF_GRAYED.
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  MenuItem* it = FindItem(ToMenu(hMenu), uIDEnableItem, uEnable);
  if (!it) return UINT(-1);
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  it->flags = (it->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  MenuItem* it = FindItem(ToMenu(hMenu), uIDCheckItem, uCheck);
  if (!it) return DWORD(-1);
  DWORD old = it->flags & MF_CHECKED;
  // Only the check bit is replaced; grayed, popup and separator bits stay as they were.
  it->flags = (it->flags & ~UINT(MF_CHECKED)) | (uCheck & MF_CHECKED);
  return old;
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  std::lock_guard<std::mutex> lock(g_menuMu);
  Menu* m = ToMenu(hMenu);
  MenuItem* it = FindItem(m, uPosition, uFlags);
  if (!it) return FALSE;
  // A search by command may have found the item inside a submenu, so its owner is located by the
  // item's address. Erasing leaves `it` invalid, hence the immediate return. A removed popup's
  // menu is not destroyed and keeps its handle.
  for (Menu* owner : Menus()) {
    for (auto i = owner->items.begin(); i != owner->items.end(); ++i)
      if (&*i == it) {
        owner->items.erase(i);
        return TRUE;
      }
  }
  return FALSE;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, LPCRECT) {
  platform::DesktopMenu menu;
  if (!platform::DescribeMenu(hMenu, &menu.items)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // A window is required only when the choice may have to be posted to it; with TPM_RETURNCMD the
  // id goes back to the caller instead.
  if (!(uFlags & TPM_RETURNCMD) && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  menu.owner = hWnd;
  menu.processId = DWORD(::getpid());
  menu.point = {x, y};
  menu.flags = uFlags;
  // DescribeMenu has released g_menuMu by now, so other threads can use menus while the choice is
  // pending. The answer is checked against the copied items, not the live menu.
  UINT chosen = platform::ChooseMenuItem(menu);
  // Only an enabled command item of this menu can be chosen.
  bool valid = false;
  for (const auto& it : menu.items)
    if (chosen && it.id == chosen && !it.popup && !it.separator && !it.grayed) valid = true;
  // Zero covers both a cancelled menu and a rejected id.
  if (!valid) return 0;
  if (uFlags & TPM_RETURNCMD) return BOOL(chosen);
  if (!(uFlags & TPM_NONOTIFY)) PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}
