// Window objects: the handle maps, creation through the window hook, routing and wrappers.
#include "platform/mfc/CWnd.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/win/DesktopDriver.h"
#include "platform/win/WindowManager.h"

namespace {

// Ties window handles to CWnd objects and turns window messages into calls on them. CreateEx and
// SubclassWindow enter the object in the permanent map and install AfxWndProc, which finds the
// object again for each message and calls WindowProc. That tries the message map through OnWndMsg
// and otherwise falls back to the window's earlier procedure. WM_NCDESTROY ends the tie. Handles
// without an object get a temporary wrapper from FromHandle. One non-recursive mutex guards both
// maps, so it must not be held while calling anything that looks up a handle.
struct HandleMaps {
  std::mutex mu;
  std::map<HWND, CWnd*> permanent;
  std::map<HWND, std::unique_ptr<CWnd>> temporary;
};

HandleMaps& Maps() {
  static auto* m = new HandleMaps();  // used by window objects destroyed at exit
  return *m;
}

// The message being handled on this thread, for Default().
struct CurrentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// AfxWndProc sets this around each message and puts the outer value back afterwards.
thread_local CurrentMessage t_current{};

// Erases the entry only when it still points to w, so one object cannot remove the mapping of
// another.
void Unmap(HWND h, CWnd* w) {
  std::lock_guard<std::mutex> lock(Maps().mu);
  auto it = Maps().permanent.find(h);
  if (it != Maps().permanent.end() && it->second == w) Maps().permanent.erase(it);
}

}  // namespace

namespace platform {
void HookWindowCreate(CWnd* pWnd) {
  // The hook keeps the bare pointer, so pWnd must stay alive until the hook is cleared, which
  // CreateEx does once CreateWindowExA returns.
  SetCreateHook([pWnd](HWND h) { pWnd->SubclassWindow(h); });
}
}  // namespace platform

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr), m_bContinueModal(FALSE), m_nModalResult(-1), m_bTemporary(FALSE) {}

// Makes a temporary wrapper: it is not in the permanent map, and its destructor leaves the window
// alone.
CWnd::CWnd(HWND hWnd) : CWnd() {
  m_hWnd = hWnd;
  m_bTemporary = TRUE;
}

// Only the object registered for the handle destroys the window. The derived part is already gone
// here, so messages sent by DestroyWindow reach CWnd's own virtual methods; a class that must see
// them has to destroy the window earlier.
CWnd::~CWnd() {
  if (m_hWnd && !m_bTemporary && FromHandlePermanent(m_hWnd) == this) {
    // A window must not outlive its object: its messages would reach freed memory.
    if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    // For a subclassed window, WM_NCDESTROY has normally cleared m_hWnd by now. This covers an
    // object that was only attached, or whose window was already gone.
    if (m_hWnd) Detach();
  }
}

// Uses find rather than indexing, so an unknown handle gives nullptr without leaving an empty
// entry behind.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  std::lock_guard<std::mutex> lock(Maps().mu);
  auto it = Maps().permanent.find(hWnd);
  return it == Maps().permanent.end() ? nullptr : it->second;
}

// The map owns the temporary wrapper and hands out the same one for later calls with that handle,
// so callers must not delete it.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  // This lookup takes and releases the mutex itself, so it has to come before the lock below.
  if (CWnd* w = FromHandlePermanent(hWnd)) return w;
  std::lock_guard<std::mutex> lock(Maps().mu);
  auto& slot = Maps().temporary[hWnd];
  if (!slot) slot = std::make_unique<CWnd>(hWnd);
  return slot.get();
}

// Fails for a null handle, for an object that already has a window and for a handle that already
// has an object. It leaves the window procedure alone, so messages reach the object only after
// SubclassWindow.
BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew || m_hWnd) return FALSE;
  std::lock_guard<std::mutex> lock(Maps().mu);
  if (Maps().permanent.count(hWndNew)) return FALSE;
  Maps().permanent[hWndNew] = this;
  m_hWnd = hWndNew;
  return TRUE;
}

// Breaks the tie and returns the handle; the window lives on and its procedure is not put back.
// UnsubclassWindow does both.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) Unmap(h, this);
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Attached first, so that AfxWndProc can find the object from the first message it receives.
  if (!Attach(hWnd)) return FALSE;
  WNDPROC old = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
  // Storing AfxWndProc as the earlier procedure would make DefWindowProc call back into it without
  // end.
  if (old != AfxWndProc) {
    m_pfnSuper = old;
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
  }
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, int(nID)) : nullptr;
  return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  // Must run before Detach, which clears m_hWnd.
  if (m_pfnSuper) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  // An object holds one window at a time; a second creation is refused before the hook is set.
  if (m_hWnd) return FALSE;
  platform::HookWindowCreate(this);
  HWND h = ::CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent,
                             nIDorHMenu, nullptr, lpParam);
  // Cleared on success and failure alike, so that a window created later is not tied to this
  // object.
  platform::SetCreateHook(nullptr);
  return h != nullptr;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
  // WS_CHILD is always added, and for a child window the menu argument carries the control ID. The
  // rectangle becomes a position and a size: left 10, top 20, right 110, bottom 50 gives a window
  // of 100 by 30 at (10, 20).
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(uintptr_t(nID)));
}

// m_hWnd is not cleared here; AfxWndProc does that when WM_NCDESTROY arrives.
BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

// ---- Routing -------------------------------------------------------------------------------------

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* w = CWnd::FromHandlePermanent(hWnd);
  // A window without a permanent object still gets the system's standard handling.
  if (!w) return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
  // A handler may send further messages that come through here again. Without the saved copy, a
  // later Default() in the outer handler would repeat the inner message.
  CurrentMessage saved = t_current;
  t_current = {hWnd, nMsg, wParam, lParam};
  LRESULT r = w->WindowProc(nMsg, wParam, lParam);
  t_current = saved;
  // This is the last message a window receives. PostNcDestroy comes last because an override may
  // delete the object; after it only the local result is used.
  if (nMsg == WM_NCDESTROY) {
    w->m_pfnSuper = nullptr;
    w->Detach();
    w->PostNcDestroy();
  }
  return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  *pResult = 0;
  // Commands and notifications are looked up by control ID and code rather than by the message
  // number alone.
  if (message == WM_COMMAND) return OnCommand(wParam, lParam);
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, pResult);
  // No entry answers FALSE, which sends the message on to DefWindowProc. Once a handler has run,
  // the message counts as handled whatever result it gave.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
  if (!e) return FALSE;
  e->pfnHandler(this, 0, wParam, lParam, pResult);
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed control keeps its built-in behaviour through its earlier procedure.
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// The low word is the ID and the high word the notification code: wParam 0x000103E9 gives ID 1001
// and code 1.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr); }

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (!hdr) return FALSE;
  // The entry must match both the code and the sender's ID. Without one, FALSE leads to default
  // handling.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_NOTIFY, hdr->code, UINT(hdr->idFrom));
  if (!e) return FALSE;
  e->pfnHandler(this, UINT(hdr->idFrom), wParam, lParam, pResult);
  return TRUE;
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Repeats the current message with its original parameters, so values a handler changed in its own
// arguments have no effect. Outside a message for this window it returns 0.
LRESULT CWnd::Default() {
  if (t_current.hwnd != m_hWnd) return 0;
  return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

// The base handlers pass the message on, so an override that calls its base keeps the standard
// behaviour.
void CWnd::OnClose() { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
int CWnd::OnCreate(LPCREATESTRUCTA) { return int(Default()); }

// ---- Modal loops ---------------------------------------------------------------------------------

int CWnd::RunModalLoop(DWORD dwFlags) {
  // Set before the loop starts, so that EndModalLoop called from inside it takes effect. The
  // result stays -1 until then.
  m_bContinueModal = TRUE;
  m_nModalResult = -1;
  // The handle is copied because m_hWnd becomes null if the window is destroyed during the loop;
  // the idle callback then sees through IsWindow that it is gone.
  HWND self = m_hWnd;
  bool normal = platform::RunModalLoop(self, [this] { return !m_bContinueModal; }, [self, dwFlags] {
    if (!(dwFlags & MLF_NOKICKIDLE) && ::IsWindow(self)) ::SendMessageA(self, WM_KICKIDLE, 0, 0);
  });
  m_bContinueModal = FALSE;
  // When the platform loop reports that it did not end normally, a result already stored is
  // dropped in favour of -1.
  return normal ? m_nModalResult : -1;
}

void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  // The empty message wakes a loop waiting for input so that it checks the flag again. A repeated
  // call replaces the result but posts nothing.
  if (m_bContinueModal) {
    m_bContinueModal = FALSE;
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
  }
}

void CWnd::EndModalState() {
  // Leaves an already enabled window alone, so no needless enable call is made.
  if (m_hWnd && !::IsWindowEnabled(m_hWnd)) ::EnableWindow(m_hWnd, TRUE);
}

// ---- Wrappers --------------------------------------------------------------------------------------

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
  int len = ::GetWindowTextLengthA(m_hWnd);
  // The buffer holds len characters and a terminator, hence len + 1 in the read that follows.
  // ReleaseBuffer then sets the length from the text received, which can be shorter than the
  // length reported.
  LPTSTR buf = rString.GetBufferSetLength(len);
  ::GetWindowTextA(m_hWnd, buf, len + 1);
  rString.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  // The special insert-after values (&CWnd::wndTopMost and the like) are handles cast to pointers.
  HWND after = reinterpret_cast<HWND>(const_cast<CWnd*>(pWndInsertAfter));
  intptr_t v = reinterpret_cast<intptr_t>(after);
  // Values from -2 to 1 are the HWND_NOTOPMOST, HWND_TOPMOST, HWND_TOP and HWND_BOTTOM markers and
  // pass through unchanged. Anything else is a real object whose handle is read; reading one from
  // a marker would touch invalid memory.
  if (pWndInsertAfter && (v < -2 || v > 1)) after = pWndInsertAfter->m_hWnd;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
// Converts the two corners as points, relying on RECT keeping left beside top and right beside
// bottom.
void CWnd::ScreenToClient(LPRECT r) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
void CWnd::ClientToScreen(LPRECT r) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* p) const { return ::GetWindowPlacement(m_hWnd, p); }
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* p) { return ::SetWindowPlacement(m_hWnd, p); }

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  RECT self, around;
  ::GetWindowRect(m_hWnd, &self);
  HWND center = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
  // Falls back to the desktop when there is no owner or parent, or when its rectangle cannot be
  // read.
  if (!center || !::GetWindowRect(center, &around)) ::GetWindowRect(::GetDesktopWindow(), &around);
  int w = self.right - self.left, h = self.bottom - self.top;
  // Half the spare space goes on each side: in an area 1000 wide starting at 0, a window 400 wide
  // lands at 300. A window wider than the area gets a negative offset and sticks out on both
  // sides.
  int x = around.left + ((around.right - around.left) - w) / 2;
  int y = around.top + ((around.bottom - around.top) - h) / 2;
  // Both rectangles are in screen coordinates, but a child is placed relative to its parent's
  // client area.
  if (::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & WS_CHILD) {
    POINT p{x, y};
    ::ScreenToClient(::GetParent(m_hWnd), &p);
    x = p.x;
    y = p.y;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
BOOL CWnd::RedrawWindow(LPCRECT r, HRGN rgn, UINT flags) { return ::RedrawWindow(m_hWnd, r, rgn, flags); }
DWORD CWnd::GetStyle() const { return DWORD(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return DWORD(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }
// Bits are removed before others are added, so a bit in both masks ends up set: style 6 with 2
// removed and 1 added gives 5. FALSE means nothing changed, and the last argument is not used.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
  DWORD old = GetStyle(), now = (old & ~dwRemove) | dwAdd;
  if (old == now) return FALSE;
  ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, LONG_PTR(now));
  return TRUE;
}
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT) {
  DWORD old = GetExStyle(), now = (old & ~dwRemove) | dwAdd;
  if (old == now) return FALSE;
  ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, LONG_PTR(now));
  return TRUE;
}
// Returns the icon that was set before, which the caller may need to free.
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}
// May be a temporary wrapper, or nullptr when there is no parent.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::SetDlgItemText(int nID, LPCTSTR s) { ::SetDlgItemTextA(m_hWnd, nID, s); }
int CWnd::GetDlgItemText(int nID, LPTSTR s, int n) const { return int(::GetDlgItemTextA(m_hWnd, nID, s, n)); }
int CWnd::GetDlgItemText(int nID, CString& rString) const {
  // Emptied first, so a missing control leaves an empty string and a length of 0.
  rString.Empty();
  HWND item = ::GetDlgItem(m_hWnd, nID);
  if (!item) return 0;
  FromHandle(item)->GetWindowText(rString);
  return rString.GetLength();
}
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
// 0 can be a real value or a failed conversion; lpTrans, when given, tells which.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
void CWnd::CheckRadioButton(int nFirst, int nLast, int nCheck) { ::CheckRadioButton(m_hWnd, nFirst, nLast, nCheck); }
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}

// Waits until the window has handled the message and returns its answer, whereas PostMessage only
// queues it.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
// Without a callback the ticks arrive as WM_TIMER messages for this window.
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  // Copied into a local string so that the caption stays valid while the box is open; a NULL
  // caption takes the application's title.
  std::string caption = lpszCaption ? lpszCaption : platform::Desktop::ApplicationTitle();
  return ::MessageBoxA(m_hWnd, lpszText, caption.c_str(), nType);
}
