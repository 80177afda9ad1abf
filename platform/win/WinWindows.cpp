// Window classes, creation, destruction, text, relations, state and placement.
#include "platform/win/WinWindows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>
#include <unistd.h>

#include "platform/win/WinErrors.h"
#include "platform/win/WindowManager.h"
#include "platform/win/WindowStation.h"

using platform::Window;
using platform::WindowManager;
using platform::WindowStation;

namespace {

struct ClassEntry {
  std::string name;
  WNDCLASSA wc{};
  WORD atom = 0;
};

struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

std::mutex g_classMu;
std::map<std::string, ClassEntry, CaseLess>& Classes() {
  static auto* c = new std::map<std::string, ClassEntry, CaseLess>();
  return *c;
}

thread_local std::function<void(HWND)> t_createHook;

constexpr RECT kDesktopRect{0, 0, 1024, 768};

HWND Handle(intptr_t v) { return reinterpret_cast<HWND>(v); }
intptr_t Value(HWND h) { return reinterpret_cast<intptr_t>(h); }

// Asks the process that owns a foreign handle; false when no process answers for it.
bool AskOwner(HWND h, const platform::StationFields& request, platform::StationFields* reply) {
  DWORD pid = WindowStation::OwnerProcess(h);
  if (!pid || pid == DWORD(::getpid())) return false;
  return WindowStation::Call(pid, request, reply);
}

// Remote window state, as the INFO operation reports it.
bool RemoteInfo(HWND h, Window* out) {
  platform::StationFields r;
  if (!AskOwner(h, {"INFO", std::to_string(Value(h))}, &r) || r.size() < 13 || r[0] != "1") return false;
  out->hwnd = h;
  out->className = r[1];
  out->text = r[2];
  out->style = DWORD(std::atoll(r[3].c_str()));
  out->exStyle = DWORD(std::atoll(r[4].c_str()));
  out->id = std::atoi(r[5].c_str());
  out->parent = Handle(std::atoll(r[6].c_str()));
  out->owner = Handle(std::atoll(r[7].c_str()));
  out->templateId = std::atoi(r[8].c_str());
  out->rect = {LONG(std::atol(r[9].c_str())), LONG(std::atol(r[10].c_str())), LONG(std::atol(r[11].c_str())),
               LONG(std::atol(r[12].c_str()))};
  return true;
}

// A copy of the window's state, local or remote; false (with the error set) when it is none.
bool Describe(HWND h, Window* out) {
  if (auto w = WindowManager::Snapshot(h)) {
    *out = *w;
    return true;
  }
  if (RemoteInfo(h, out)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

// Runs fn on a window of this process; sets ERROR_INVALID_WINDOW_HANDLE when it is none.
bool Edit(HWND h, const std::function<void(Window&)>& fn) {
  if (WindowManager::With(h, fn)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

void DestroyTree(HWND h) {
  for (HWND top : WindowManager::TopLevel()) {
    auto w = WindowManager::Snapshot(top);
    if (w && w->owner == h) DestroyTree(top);
  }
  auto q = WindowManager::CurrentQueue();
  if (q->focus == h) q->focus = nullptr;
  if (q->active == h) q->active = nullptr;
  WindowManager::With(h, [](Window& w) {
    w.dialogEnded = true;  // a modal loop on it ends
    w.style &= ~WS_VISIBLE;
  });
  WindowManager::CallProc(h, WM_DESTROY, 0, 0);
  auto w = WindowManager::Snapshot(h);
  if (w)
    for (HWND c : w->children) DestroyTree(c);
  {
    std::lock_guard<std::mutex> lock(q->mu);
    std::erase_if(q->timers, [h](const platform::Timer& t) { return t.hwnd == h; });
    std::erase_if(q->posted, [h](const MSG& m) { return m.hwnd == h; });  // as Windows drops them
  }
  WindowManager::CallProc(h, WM_NCDESTROY, 0, 0);
  WindowManager::Remove(h);
}

}  // namespace

namespace platform {

LRESULT WindowTextMessage(Window& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT: w.text = lParam ? reinterpret_cast<const char*>(lParam) : ""; return TRUE;
    case WM_GETTEXT: {
      if (!wParam || !lParam) return 0;
      size_t n = std::min(w.text.size(), size_t(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), w.text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(w.text.size());
  }
  return 0;
}

void SetCreateHook(std::function<void(HWND)> hook) { t_createHook = std::move(hook); }

HWND CreateWindowWith(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                      HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                      const std::function<void(Window&)>& prepare) {
  EnsureStandardClasses();
  WNDCLASSA wc{};
  std::string clsName;
  {
    std::lock_guard<std::mutex> lock(g_classMu);
    auto it = className ? Classes().find(className) : Classes().end();
    if (it == Classes().end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    wc = it->second.wc;
    clsName = it->second.name;
  }
  const bool child = (style & WS_CHILD) != 0;
  Window parentState;
  if (parent && parent != DesktopHandle() && !Describe(parent, &parentState)) return nullptr;
  if (child && (!parent || !WindowManager::IsLocal(parent))) {
    SetLastError(child && !parent ? ERROR_NOT_CHILD_WINDOW : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (cx == CW_USEDEFAULT) {
    cx = 400;
    cy = 300;
  }
  auto w = std::make_shared<Window>();
  w->hwnd = WindowStation::NewHandle();
  if (!w->hwnd) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  w->className = clsName;
  w->proc = wc.lpfnWndProc;
  w->text = title ? title : "";
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->threadId = CurrentThreadId();
  w->instance = instance;
  if (child) {
    w->parent = parent;
    w->id = int(reinterpret_cast<intptr_t>(menu));
    x += parentState.rect.left;
    y += parentState.rect.top;
  } else if (parent && parent != DesktopHandle()) {
    // The owner of a top-level window is the top-level window above the given one.
    HWND owner = parent;
    Window o = parentState;
    while (o.parent && Describe(o.parent, &o)) owner = o.hwnd;
    w->owner = owner;
  }
  w->rect = {LONG(x), LONG(y), LONG(x + cx), LONG(y + cy)};
  if (w->style & WS_MINIMIZE) w->minimized = true;
  if (prepare) prepare(*w);
  WindowManager::CurrentQueue();
  WindowManager::Add(w);
  if (!child) WindowStation::EnsureServing();
  HWND h = w->hwnd;
  if (auto hook = std::move(t_createHook)) {
    t_createHook = nullptr;
    hook(h);
  }
  CREATESTRUCTA cs{param, instance, menu, parent, cy, cx, y, x, LONG(style), title, className, exStyle};
  if (!WindowManager::CallProc(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      WindowManager::CallProc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyTree(h);
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (!IsWindow(h)) return nullptr;  // destroyed while being created
  WindowManager::CallProc(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy));
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return h;
}

}  // namespace platform

// ---- Classes ---------------------------------------------------------------------------------------

WORD RegisterClassA(const WNDCLASSA* lpWndClass) {
  if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static WORD nextAtom = 0xC000;
  std::lock_guard<std::mutex> lock(g_classMu);
  auto& classes = Classes();
  if (classes.count(lpWndClass->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  ClassEntry& e = classes[lpWndClass->lpszClassName];
  e.name = lpWndClass->lpszClassName;
  e.wc = *lpWndClass;
  e.wc.lpszClassName = nullptr;  // the caller's text need not outlive the call
  e.atom = nextAtom++;
  return e.atom;
}

BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE) {
  std::lock_guard<std::mutex> lock(g_classMu);
  if (!lpClassName || !Classes().erase(lpClassName)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  return TRUE;
}

int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
  Window w;
  if (!Describe(hWnd, &w) || !lpClassName || nMaxCount <= 0) return 0;
  int n = std::min<int>(int(w.className.size()), nMaxCount - 1);
  std::memcpy(lpClassName, w.className.data(), size_t(n));
  lpClassName[n] = '\0';
  return n;
}

// ---- Creation and destruction ----------------------------------------------------------------------

HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  return platform::CreateWindowWith(dwExStyle, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight,
                                    hWndParent, hMenu, hInstance, lpParam, {});
}

BOOL DestroyWindow(HWND hWnd) {
  auto w = WindowManager::Snapshot(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->threadId != platform::CurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DestroyTree(hWnd);
  return TRUE;
}

BOOL IsWindow(HWND hWnd) {
  if (!hWnd) return FALSE;
  if (hWnd == platform::DesktopHandle() || WindowManager::IsLocal(hWnd)) return TRUE;
  platform::StationFields r;
  return AskOwner(hWnd, {"ISWINDOW", std::to_string(Value(hWnd))}, &r) && !r.empty() && r[0] == "1";
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  if (auto w = WindowManager::Snapshot(hWnd)) {
    if (lpdwProcessId) *lpdwProcessId = DWORD(::getpid());
    return w->threadId;
  }
  platform::StationFields r;
  DWORD pid = WindowStation::OwnerProcess(hWnd);
  if (AskOwner(hWnd, {"THREAD", std::to_string(Value(hWnd))}, &r) && !r.empty() && std::atoll(r[0].c_str())) {
    if (lpdwProcessId) *lpdwProcessId = pid;
    return DWORD(std::atoll(r[0].c_str()));
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

// ---- Window data -----------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex) {
  LONG_PTR v = 0;
  bool known = true;
  if (!Edit(hWnd, [&](Window& w) {
        switch (nIndex) {
          case GWLP_WNDPROC: v = reinterpret_cast<LONG_PTR>(w.proc); break;
          case GWLP_HINSTANCE: v = reinterpret_cast<LONG_PTR>(w.instance); break;
          case GWLP_ID: v = w.id; break;
          case GWL_STYLE: v = LONG_PTR(w.style | (w.minimized ? WS_MINIMIZE : 0)); break;
          case GWL_EXSTYLE: v = LONG_PTR(w.exStyle); break;
          case GWLP_USERDATA: v = w.userData; break;
          case DWLP_MSGRESULT: v = w.dlgMsgResult; break;
          case DWLP_DLGPROC: v = reinterpret_cast<LONG_PTR>(w.dlgProc); break;
          case DWLP_USER: v = w.dlgUser; break;
          default: known = false;
        }
      })) {
    Window w;
    if (!RemoteInfo(hWnd, &w)) return 0;
    SetLastError(0);
    if (nIndex == GWL_STYLE) return LONG_PTR(w.style);
    if (nIndex == GWL_EXSTYLE) return LONG_PTR(w.exStyle);
    if (nIndex == GWLP_ID) return w.id;
    return 0;
  }
  if (!known) SetLastError(ERROR_INVALID_PARAMETER);
  return v;
}

LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR v) {
  LONG_PTR old = 0;
  bool known = true;
  if (!Edit(hWnd, [&](Window& w) {
        switch (nIndex) {
          case GWLP_WNDPROC: old = reinterpret_cast<LONG_PTR>(w.proc); w.proc = reinterpret_cast<WNDPROC>(v); break;
          case GWLP_HINSTANCE: old = reinterpret_cast<LONG_PTR>(w.instance); w.instance = reinterpret_cast<HINSTANCE>(v); break;
          case GWLP_ID: old = w.id; w.id = int(v); break;
          case GWL_STYLE: old = LONG_PTR(w.style); w.style = DWORD(v) & ~WS_MINIMIZE; break;
          case GWL_EXSTYLE: old = LONG_PTR(w.exStyle); w.exStyle = DWORD(v); break;
          case GWLP_USERDATA: old = w.userData; w.userData = v; break;
          case DWLP_MSGRESULT: old = w.dlgMsgResult; w.dlgMsgResult = v; break;
          case DWLP_DLGPROC: old = reinterpret_cast<LONG_PTR>(w.dlgProc); w.dlgProc = reinterpret_cast<DLGPROC>(v); break;
          case DWLP_USER: old = w.dlgUser; w.dlgUser = v; break;
          default: known = false;
        }
      }))
    return 0;
  if (!known) SetLastError(ERROR_INVALID_PARAMETER);
  return old;
}

// ---- Text --------------------------------------------------------------------------------------------

int GetWindowTextLengthA(HWND hWnd) { return int(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  lpString[0] = '\0';
  return int(SendMessageA(hWnd, WM_GETTEXT, WPARAM(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")) ? TRUE : FALSE;
}

namespace {

// The processes in the desktop's order: this one, then the others.
std::vector<DWORD> DesktopProcesses() {
  std::vector<DWORD> pids{DWORD(::getpid())};
  for (DWORD pid : WindowStation::OtherProcesses()) pids.push_back(pid);
  return pids;
}

struct DesktopEntry {
  HWND hwnd;
  std::string className;
  std::string title;
};

// The top-level windows of every process, in the desktop's order.
std::vector<DesktopEntry> DesktopWindows() {
  std::vector<DesktopEntry> found;
  for (DWORD pid : DesktopProcesses()) {
    platform::StationFields r;
    if (!WindowStation::Call(pid, {"TOPLEVEL"}, &r)) continue;
    for (size_t i = 0; i + 2 < r.size(); i += 3) found.push_back({Handle(std::atoll(r[i].c_str())), r[i + 1], r[i + 2]});
  }
  return found;
}

bool Matches(const std::string& className, const std::string& title, LPCSTR lpszClass, LPCSTR lpszWindow) {
  return (!lpszClass || strcasecmp(lpszClass, className.c_str()) == 0) && (!lpszWindow || title == lpszWindow);
}

}  // namespace

HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  const platform::StationFields req{"FIND", lpClassName ? "1" : "0", lpClassName ? lpClassName : "",
                                    lpWindowName ? "1" : "0", lpWindowName ? lpWindowName : ""};
  for (DWORD pid : DesktopProcesses()) {
    platform::StationFields r;
    if (WindowStation::Call(pid, req, &r) && !r.empty() && std::atoll(r[0].c_str()))
      return Handle(std::atoll(r[0].c_str()));
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

HWND FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow) {
  std::vector<DesktopEntry> candidates;
  if (!hWndParent || hWndParent == GetDesktopWindow()) {
    candidates = DesktopWindows();
  } else {
    Window parent;
    if (!Describe(hWndParent, &parent)) return nullptr;
    std::vector<HWND> children = parent.children;
    if (!WindowManager::IsLocal(hWndParent)) {
      platform::StationFields r;
      children.clear();
      if (AskOwner(hWndParent, {"CHILDREN", std::to_string(Value(hWndParent))}, &r))
        for (const std::string& h : r) children.push_back(Handle(std::atoll(h.c_str())));
    }
    for (HWND c : children) {
      Window child;
      if (Describe(c, &child)) candidates.push_back({c, child.className, child.text});
    }
  }
  // The search starts after the given window wherever it stands, whatever its class or title.
  auto at = candidates.begin();
  if (hWndChildAfter) {
    at = std::find_if(candidates.begin(), candidates.end(), [&](const DesktopEntry& e) { return e.hwnd == hWndChildAfter; });
    if (at != candidates.end()) ++at;
  }
  for (; at != candidates.end(); ++at)
    if (Matches(at->className, at->title, lpszClass, lpszWindow)) return at->hwnd;
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

// ---- Relations -----------------------------------------------------------------------------------------

HWND GetParent(HWND hWnd) {
  Window w;
  if (!Describe(hWnd, &w)) return nullptr;
  return (w.style & WS_CHILD) ? w.parent : w.owner;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
  Window w;
  if (!Describe(hWnd, &w)) return nullptr;
  if (uCmd == GW_OWNER) return w.owner;
  if (uCmd == GW_CHILD) return w.children.empty() ? nullptr : w.children.front();
  std::vector<HWND> siblings;
  if (w.parent) {
    Window p;
    if (Describe(w.parent, &p)) siblings = p.children;
  } else {
    siblings = WindowManager::TopLevel();
  }
  auto it = std::find(siblings.begin(), siblings.end(), hWnd);
  if (siblings.empty() || it == siblings.end()) return nullptr;
  switch (uCmd) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetDesktopWindow() { return platform::DesktopHandle(); }

BOOL IsChild(HWND hWndParent, HWND hWnd) {
  Window w;
  while (Describe(hWnd, &w) && (w.style & WS_CHILD)) {
    if (w.parent == hWndParent) return TRUE;
    hWnd = w.parent;
  }
  return FALSE;
}

int GetDlgCtrlID(HWND hWnd) {
  Window w;
  return Describe(hWnd, &w) && (w.style & WS_CHILD) ? w.id : 0;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  // Looked up in place: a worker reporting progress finds its controls for every step.
  HWND found = nullptr;
  if (WindowManager::With(hDlg, [&](Window& w) {
        for (HWND c : w.children)
          if (Window* cw = WindowManager::LockedFind(c); cw && cw->id == nIDDlgItem) {
            found = c;
            return;
          }
      })) {
    if (!found) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return found;
  }
  platform::StationFields r;
  if (AskOwner(hDlg, {"DLGITEM", std::to_string(Value(hDlg)), std::to_string(nIDDlgItem)}, &r) && !r.empty() &&
      std::atoll(r[0].c_str()))
    return Handle(std::atoll(r[0].c_str()));
  SetLastError(IsWindow(hDlg) ? ERROR_CONTROL_ID_NOT_FOUND : ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  for (const DesktopEntry& e : DesktopWindows())
    if (!lpEnumFunc(e.hwnd, lParam)) return FALSE;
  return TRUE;
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  auto w = WindowManager::Snapshot(hWndParent);
  if (!w) return FALSE;
  for (HWND c : w->children) {
    if (!lpEnumFunc(c, lParam)) return FALSE;
    if (!EnumChildWindows(c, lpEnumFunc, lParam) && WindowManager::Snapshot(c) &&
        !WindowManager::Snapshot(c)->children.empty())
      return FALSE;
  }
  return TRUE;
}

// ---- State and placement ---------------------------------------------------------------------------------

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  bool wasVisible = false, nowVisible = false, topLevel = false;
  bool minimizedChanged = false;
  RECT rc{};
  if (!Edit(hWnd, [&](Window& w) {
        wasVisible = (w.style & WS_VISIBLE) != 0;
        topLevel = !(w.style & WS_CHILD);
        bool wasMin = w.minimized;
        switch (nCmdShow) {
          case SW_HIDE: w.style &= ~WS_VISIBLE; break;
          case SW_MINIMIZE:
          case SW_SHOWMINIMIZED:
          case SW_SHOWMINNOACTIVE:
            w.style |= WS_VISIBLE;
            w.minimized = true;
            break;
          case SW_RESTORE:
          case SW_SHOWNORMAL:
          case SW_SHOWMAXIMIZED:
            w.style |= WS_VISIBLE;
            w.minimized = false;
            break;
          default: w.style |= WS_VISIBLE;
        }
        nowVisible = (w.style & WS_VISIBLE) != 0;
        minimizedChanged = wasMin != w.minimized;
        rc = w.rect;
      })) {
    // A window of another process is shown by its owner.
    platform::StationFields r;
    if (!AskOwner(hWnd, {"SHOW", std::to_string(Value(hWnd)), std::to_string(nCmdShow)}, &r) || r.size() < 2 ||
        r[0] != "1")
      return FALSE;
    SetLastError(0);
    return r[1] == "1";
  }
  if (wasVisible != nowVisible) WindowManager::SendLocal(hWnd, WM_SHOWWINDOW, nowVisible, 0);
  if (minimizedChanged) {
    bool minimized = IsIconic(hWnd);
    WindowManager::SendLocal(hWnd, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                             minimized ? 0 : MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
  }
  if (!wasVisible && nowVisible && topLevel) platform::NotifyWindowShown(hWnd);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
  Window w;
  while (Describe(hWnd, &w)) {
    if (!(w.style & WS_VISIBLE)) return FALSE;
    if (!(w.style & WS_CHILD)) return TRUE;
    hWnd = w.parent;
  }
  return FALSE;
}

BOOL IsIconic(HWND hWnd) {
  Window w;
  return Describe(hWnd, &w) && (w.minimized || (w.style & WS_MINIMIZE)) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  bool wasDisabled = false;
  if (!Edit(hWnd, [&](Window& w) {
        wasDisabled = (w.style & WS_DISABLED) != 0;
        if (bEnable)
          w.style &= ~WS_DISABLED;
        else
          w.style |= WS_DISABLED;
      }))
    return FALSE;
  if (wasDisabled == bool(bEnable)) WindowManager::SendLocal(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
  Window w;
  return Describe(hWnd, &w) && !(w.style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  RECT before{}, after{};
  if (!Edit(hWnd, [&](Window& w) {
        before = w.rect;
        POINT origin{0, 0};
        if ((w.style & WS_CHILD) && w.parent)
          if (Window* p = WindowManager::LockedFind(w.parent)) origin = {p->rect.left, p->rect.top};
        LONG width = before.right - before.left, height = before.bottom - before.top;
        if (!(uFlags & SWP_NOMOVE)) {
          w.rect.left = origin.x + X;
          w.rect.top = origin.y + Y;
        }
        if (!(uFlags & SWP_NOSIZE)) {
          width = cx;
          height = cy;
        }
        w.rect.right = w.rect.left + width;
        w.rect.bottom = w.rect.top + height;
        if (!(uFlags & SWP_NOZORDER)) {
          if (hWndInsertAfter == HWND_TOPMOST) w.exStyle |= WS_EX_TOPMOST;
          if (hWndInsertAfter == HWND_NOTOPMOST) w.exStyle &= ~WS_EX_TOPMOST;
        }
        after = w.rect;
      }))
    return FALSE;
  // Children move with their parent.
  LONG dx = after.left - before.left, dy = after.top - before.top;
  if (dx || dy) {
    std::function<void(HWND)> shift = [&](HWND parent) {
      auto p = WindowManager::Snapshot(parent);
      if (!p) return;
      for (HWND c : p->children) {
        WindowManager::With(c, [&](Window& cw) {
          cw.rect.left += dx;
          cw.rect.right += dx;
          cw.rect.top += dy;
          cw.rect.bottom += dy;
        });
        shift(c);
      }
    };
    shift(hWnd);
  }
  if (after.right - after.left != before.right - before.left || after.bottom - after.top != before.bottom - before.top)
    WindowManager::SendLocal(hWnd, WM_SIZE, SIZE_RESTORED,
                             MAKELPARAM(after.right - after.left, after.bottom - after.top));
  if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOWNA);
  if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (hWnd == platform::DesktopHandle()) {
    *lpRect = kDesktopRect;
    return TRUE;
  }
  Window w;
  if (!lpRect || !Describe(hWnd, &w)) return FALSE;
  *lpRect = w.rect;
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  RECT r;
  if (!lpRect || !GetWindowRect(hWnd, &r)) return FALSE;
  *lpRect = {0, 0, r.right - r.left, r.bottom - r.top};
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  RECT r;
  if (!lpPoint || !GetWindowRect(hWnd, &r)) return FALSE;
  lpPoint->x -= r.left;
  lpPoint->y -= r.top;
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  RECT r;
  if (!lpPoint || !GetWindowRect(hWnd, &r)) return FALSE;
  lpPoint->x += r.left;
  lpPoint->y += r.top;
  return TRUE;
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* p) {
  Window w;
  if (!p || !Describe(hWnd, &w)) return FALSE;
  p->flags = 0;
  p->showCmd = !(w.style & WS_VISIBLE) ? SW_HIDE : (w.minimized || (w.style & WS_MINIMIZE)) ? SW_SHOWMINIMIZED
                                                                                            : SW_SHOWNORMAL;
  p->ptMinPosition = {-1, -1};
  p->ptMaxPosition = {-1, -1};
  p->rcNormalPosition = w.rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* p) {
  if (!p) return FALSE;
  const RECT& r = p->rcNormalPosition;
  if (!SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER)) return FALSE;
  ShowWindow(hWnd, int(p->showCmd));
  return TRUE;
}

BOOL BringWindowToTop(HWND hWnd) { return IsWindow(hWnd); }

HWND SetFocus(HWND hWnd) {
  auto q = WindowManager::CurrentQueue();
  HWND old = q->focus;
  if (hWnd && !WindowManager::IsLocal(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (old == hWnd) return old;
  q->focus = hWnd;
  if (old) WindowManager::SendLocal(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  if (hWnd) WindowManager::SendLocal(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  auto q = WindowManager::CurrentQueue();
  if (q->focus && !WindowManager::IsLocal(q->focus)) q->focus = nullptr;
  return q->focus;
}

HWND GetActiveWindow() {
  auto q = WindowManager::CurrentQueue();
  if (q->active && !WindowManager::IsLocal(q->active)) q->active = nullptr;
  return q->active;
}

BOOL InvalidateRect(HWND hWnd, LPCRECT, BOOL) { return hWnd == nullptr || IsWindow(hWnd); }
// Painting is synchronous: the window gets WM_PAINT at once.
BOOL UpdateWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) return FALSE;
  SendMessageA(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}
BOOL RedrawWindow(HWND hWnd, LPCRECT, HRGN, UINT flags) {
  if (hWnd == nullptr) return TRUE;
  if (!IsWindow(hWnd)) return FALSE;
  if (flags & (RDW_INVALIDATE | RDW_UPDATENOW)) SendMessageA(hWnd, WM_PAINT, 0, 0);
  if (flags & RDW_ALLCHILDREN)
    for (HWND child = GetWindow(hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      RedrawWindow(child, nullptr, nullptr, flags);
  return TRUE;
}

// ---- Default procedure ------------------------------------------------------------------------------------

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      LRESULT result = 0;
      if (!Edit(hWnd, [&](Window& w) { result = platform::WindowTextMessage(w, Msg, wParam, lParam); }))
        return Msg == WM_GETTEXT && wParam && lParam ? (reinterpret_cast<char*>(lParam)[0] = '\0', 0) : 0;
      return result;
    }
    case WM_SETICON: {
      HICON old = nullptr;
      int k = wParam == ICON_BIG ? 1 : 0;
      Edit(hWnd, [&](Window& w) {
        old = w.icons[k];
        w.icons[k] = reinterpret_cast<HICON>(lParam);
      });
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      HICON icon = nullptr;
      int k = wParam == ICON_BIG ? 1 : 0;
      Edit(hWnd, [&](Window& w) { icon = w.icons[k]; });
      return reinterpret_cast<LRESULT>(icon);
    }
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hWnd, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hWnd, SW_MINIMIZE);
      if ((wParam & 0xFFF0) == SC_RESTORE) ShowWindow(hWnd, SW_RESTORE);
      return 0;
  }
  return 0;
}
