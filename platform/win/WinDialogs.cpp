// The dialog manager: dialogs from templates, modal loops, the default dialog procedure,
// keyboard handling and the dialog item helpers.
#include <cstring>
#include <string>

#include "platform/win/ResourceTable.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinWindows.h"
#include "platform/win/WindowManager.h"

using platform::Window;
using platform::WindowManager;

namespace {

// Fixed dialog base units: 6 x 13 pixels for 4 x 8 dialog units.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;
// Integer division drops fractions: 50 units are 75 pixels, and 14 units of height are 22 pixels,
// from 22.75.
int PixelsX(int du) { return du * kBaseX / 4; }
int PixelsY(int du) { return du * kBaseY / 8; }

// Returns the first child, in the window's own child order, that can take the focus by Tab:
// visible, enabled and marked WS_TABSTOP. The result is null when there is none.
HWND FirstTabStop(HWND dlg) {
  auto w = WindowManager::Snapshot(dlg);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    auto cw = WindowManager::Snapshot(c);
    if (cw && (cw->style & WS_TABSTOP) && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED)) return c;
  }
  return nullptr;
}

// The id Enter chooses: the default push button when the dialog has one, else IDOK.
int DefaultButtonId(HWND dlg) {
  auto w = WindowManager::Snapshot(dlg);
  if (!w) return IDOK;
  for (HWND c : w->children) {
    auto cw = WindowManager::Snapshot(c);
    // The button type is a number in the low bits, not a set of flags, so it is masked and
    // compared as a whole. BS_AUTOCHECKBOX is 3 and would pass a test for the bit of
    // BS_DEFPUSHBUTTON, which is 1.
    if (cw && strcasecmp(cw->className.c_str(), "BUTTON") == 0 && (cw->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      return cw->id;
  }
  return IDOK;
}

// Sends the command as if the button had been clicked and returns after the dialog has handled it.
// If the dialog has no control with this id, as with IDCANCEL in a box without Cancel, the handle
// passed along is null.
void SendCommand(HWND dlg, int id) {
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

}  // namespace

namespace platform {

// The window procedure of class "#32770": the dialog procedure first, then DefDlgProcA.
LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = nullptr;
  WindowManager::With(hwnd, [&](Window& w) {
    proc = w.dlgProc;
    // Cleared before each message, so a procedure that handles one without setting DWLP_MSGRESULT
    // answers 0 and not the value left by an earlier message.
    w.dlgMsgResult = 0;
  });
  if (proc) {
    INT_PTR handled = proc(hwnd, msg, wParam, lParam);
    if (handled) {
      // These answer through the return value itself; the rest through DWLP_MSGRESULT.
      if (msg == WM_INITDIALOG || msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLOREDIT ||
          msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORLISTBOX)
        return handled;
      LRESULT r = 0;
      // Looked up again because the procedure may have destroyed the window. In that case the
      // lookup does nothing and the answer is 0.
      WindowManager::With(hwnd, [&](Window& w) { r = w.dlgMsgResult; });
      return r;
    }
  }
  return DefDlgProcA(hwnd, msg, wParam, lParam);
}

HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, HINSTANCE instance, HWND parent, DLGPROC proc,
                              LPARAM param) {
  int x = PixelsX(tmpl.x), y = PixelsY(tmpl.y);
  RECT pr{};
  // Template positions are relative to the parent's window, so a top-level dialog is shifted to
  // screen coordinates. A WS_CHILD dialog stays relative to its parent.
  if (parent && GetWindowRect(parent, &pr) && !(tmpl.style & WS_CHILD)) {
    x += pr.left;
    y += pr.top;
  }
  // Created hidden even if the template asks for a visible dialog, so it appears only after its
  // controls exist and WM_INITDIALOG has filled them.
  HWND dlg = CreateWindowWith(tmpl.exStyle, "#32770", tmpl.caption.c_str(), tmpl.style & ~WS_VISIBLE, x, y,
                              PixelsX(tmpl.cx), PixelsY(tmpl.cy), parent, nullptr, instance, nullptr,
                              [&](Window& w) {
                                w.dlgProc = proc;
                                w.templateId = tmpl.id;
                              });
  if (!dlg) return nullptr;
  for (const DialogControl& c : tmpl.controls) {
    HWND ctl = CreateWindowExA(c.exStyle, c.className.c_str(), c.text.c_str(), c.style | WS_CHILD, PixelsX(c.x),
                               PixelsY(c.y), PixelsX(c.cx), PixelsY(c.cy), dlg,
                               reinterpret_cast<HMENU>(intptr_t(c.id)), instance, nullptr);
    if (!ctl) {
      // Destroying the half-built dialog could change the last error, so the control's error is
      // kept and restored for the caller.
      DWORD err = GetLastError();
      DestroyWindow(dlg);
      SetLastError(err);
      return nullptr;
    }
  }
  HWND focus = FirstTabStop(dlg);
  // The procedure returns TRUE to accept the proposed focus and FALSE when it has set the focus
  // itself. The control is checked again because the procedure may have destroyed it.
  if (WindowManager::CallProc(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && focus &&
      IsWindow(focus))
    SetFocus(focus);
  if (IsWindow(dlg) && (tmpl.style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOW);
  // A procedure that destroys the dialog during WM_INITDIALOG makes the creation fail for the
  // caller.
  return IsWindow(dlg) ? dlg : nullptr;
}

// Handles messages until done() is true, and returns false if a quit message ended it. done() is
// tested before each wait, so a dialog that ended before the loop began returns at once.
bool RunModalLoop(HWND top, const std::function<bool()>& done, const std::function<void()>& idle) {
  bool wasBusy = true;
  while (!done()) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // The idle work runs once each time the queue runs empty, not again until another message
      // has been handled. If done() is still false and the queue still empty, the next pass blocks
      // in GetMessageA.
      if (wasBusy) {
        wasBusy = false;
        if (idle) idle();
        NotifyModalIdle(top);
        continue;  // the idle work may have ended the loop or queued something
      }
    }
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // The quit message has been consumed here, so it is posted again with its exit code for the
      // loops further out.
      PostQuitMessage(int(msg.wParam));
      return false;
    }
    wasBusy = true;
    // Keyboard handling applies only while the dialog exists. Other windows' messages are
    // dispatched as usual, which keeps them alive during the modal loop.
    if (!IsWindow(top) || !IsDialogMessageA(top, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return true;
}

INT_PTR RunDialogModal(HWND dlg, HWND owner) {
  HWND topOwner = owner;
  while (topOwner && (GetWindowLongPtrA(topOwner, GWL_STYLE) & WS_CHILD)) topOwner = GetParent(topOwner);
  // Only an owner that is enabled now is disabled and later restored. If an outer modal dialog has
  // already disabled it, the inner one leaves it that way when it ends.
  bool reenable = topOwner && WindowManager::IsLocal(topOwner) && IsWindowEnabled(topOwner);
  if (reenable) EnableWindow(topOwner, FALSE);
  ShowWindow(dlg, SW_SHOW);
  bool ended = false;
  INT_PTR result = 0;
  bool normal = RunModalLoop(dlg, [&] {
    // Stays true when the window no longer exists, since the lookup then skips the lambda. A
    // dialog destroyed without EndDialog thus ends the loop, with the result last read, 0 at the
    // start.
    ended = true;
    WindowManager::With(dlg, [&](Window& w) {
      ended = w.dialogEnded;
      result = w.dialogResult;
    });
    return ended;
  });
  if (reenable) EnableWindow(topOwner, TRUE);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  // A quit message gives 0 whatever the dialog stored; MessageBoxA turns that into IDCANCEL.
  return normal ? result : 0;
}

}  // namespace platform

namespace {
// The template named by MAKEINTRESOURCE(id); nullptr with the resource error set.
const platform::DialogTemplate* FindTemplate(LPCSTR name) {
  // The error for a template given by string name, since only numeric ids are looked up.
  // FindDialog may replace it with its own.
  DWORD error = ERROR_RESOURCE_NAME_NOT_FOUND;
  const platform::DialogTemplate* tmpl =
      IS_INTRESOURCE(name) ? platform::ResourceTable::Get().FindDialog(int(reinterpret_cast<uintptr_t>(name)), &error)
                           : nullptr;
  if (!tmpl) SetLastError(error);
  return tmpl;
}
}  // namespace

HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  const platform::DialogTemplate* tmpl = FindTemplate(lpTemplateName);
  if (!tmpl) return nullptr;
  return platform::CreateDialogFromTemplate(*tmpl, hInstance, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  const platform::DialogTemplate* tmpl = FindTemplate(lpTemplateName);
  if (!tmpl) return -1;
  // Works on a copy because the found template is const. Without WS_VISIBLE the dialog is first
  // shown by RunDialogModal, after the owner was disabled.
  platform::DialogTemplate hidden = *tmpl;
  hidden.style &= ~WS_VISIBLE;
  HWND dlg = platform::CreateDialogFromTemplate(hidden, hInstance, hWndParent, lpDialogFunc, dwInitParam);
  // -1 tells a dialog that could not be created from one that ended with 0.
  if (!dlg) return -1;
  return platform::RunDialogModal(dlg, hWndParent);
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  DWORD thread = 0;
  // Only marks the dialog as ended, stores the result and hides it. The window is destroyed by
  // RunDialogModal after its loop, so a procedure can call this and still use the dialog until it
  // returns.
  if (!WindowManager::With(hDlg, [&](Window& w) {
        w.dialogEnded = true;
        w.dialogResult = nResult;
        w.style &= ~WS_VISIBLE;
        thread = w.threadId;
      })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Wakes the modal loop, which may be waiting for a posted message.
  WindowManager::PostLocal(hDlg, WM_NULL, 0, 0);
  WindowManager::Wake(thread);
  return TRUE;
}

LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    // Closing is passed on as the Cancel command, so the dialog procedure decides whether the
    // dialog ends; nothing is destroyed here.
    case WM_CLOSE: SendCommand(hDlg, IDCANCEL); return 0;
    case WM_INITDIALOG: return 0;
    case WM_NEXTDLGCTL: {
      HWND target = nullptr;
      // With a nonzero low word, wParam is the control to focus. Otherwise wParam gives the
      // direction: zero for the next tab stop, nonzero for the previous one.
      if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
      } else {
        HWND cur = GetFocus();
        auto w = WindowManager::Snapshot(hDlg);
        if (w && !w->children.empty()) {
          // Starts at the last child, so that when the focus is on none of them the forward search
          // begins with the first: with 4 children, (3 + 1) % 4 is 0.
          size_t n = w->children.size(), at = n - 1;
          for (size_t i = 0; i < n; ++i)
            if (w->children[i] == cur) at = i;
          for (size_t step = 1; step <= n && !target; ++step) {
            // Adding n keeps the backward index from dropping below zero: from child 0 of 4, one
            // step back is (0 + 4 - 1) % 4 = 3. The last step returns to the starting child, so a
            // lone tab stop keeps the focus.
            HWND c = w->children[wParam ? (at + n - step) % n : (at + step) % n];
            auto cw = WindowManager::Snapshot(c);
            if (cw && (cw->style & WS_TABSTOP) && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED)) target = c;
          }
        }
      }
      if (target) SetFocus(target);
      return 0;
    }
    case WM_SYSCOMMAND:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETICON:
    case WM_GETICON:
    // Window text, icons, system commands and creation need the general window behaviour. The
    // remaining messages not handled above are answered with 0 and go no further.
    case WM_NCCREATE: return DefWindowProcA(hDlg, Msg, wParam, lParam);
  }
  return 0;
}

BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
  // Returns TRUE when the message was used up, in which case the caller must not translate or
  // dispatch it. Only key presses aimed at the dialog or a window inside it are considered.
  if (!lpMsg || lpMsg->message != WM_KEYDOWN) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  switch (lpMsg->wParam) {
    case VK_RETURN: SendCommand(hDlg, DefaultButtonId(hDlg)); return TRUE;
    case VK_ESCAPE: SendCommand(hDlg, IDCANCEL); return TRUE;
    case VK_TAB: SendMessageA(hDlg, WM_NEXTDLGCTL, 0, 0); return TRUE;
  }
  return FALSE;
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  if (!lpRect || !IsWindow(hDlg)) return FALSE;
  lpRect->left = PixelsX(lpRect->left);
  lpRect->right = PixelsX(lpRect->right);
  lpRect->top = PixelsY(lpRect->top);
  lpRect->bottom = PixelsY(lpRect->bottom);
  return TRUE;
}

// The horizontal unit is in the low word and the vertical one in the high word. They are the same
// constants the conversions use, so callers that do their own arithmetic get matching sizes.
LONG GetDialogBaseUnits() { return MAKELONG(kBaseX, kBaseY); }

BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowTextA(item, lpString) : FALSE;
}

UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  // The buffer is emptied first, so a missing control leaves an empty string and not old contents.
  if (lpString && cchMax > 0) lpString[0] = '\0';
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? UINT(GetWindowTextA(item, lpString, cchMax)) : 0;
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  // The same bits print differently: 0xFFFFFFFF is "-1" when signed and "4294967295" when not.
  std::string text = bSigned ? std::to_string(int(uValue)) : std::to_string(uValue);
  return SetDlgItemTextA(hDlg, nIDDlgItem, text.c_str());
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  char buf[64];
  // Reported as failed until the whole text has been accepted. The return value alone cannot tell
  // a failure from a real 0.
  if (lpTranslated) *lpTranslated = FALSE;
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (!item) return 0;
  GetWindowTextA(item, buf, sizeof buf);
  const char* p = buf;
  while (*p == ' ') ++p;
  bool negative = false;
  if (bSigned && *p == '-') {
    negative = true;
    ++p;
  }
  // At least one digit is required, so an empty text or a lone minus sign fails.
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + unsigned(*p++ - '0');
    // Checked after every digit, so v cannot overflow 64 bits however long the text is. The signed
    // limit is one above the largest positive value, to let -2147483648 through.
    if (v > (bSigned ? 0x80000000ULL : 0xFFFFFFFFULL)) return 0;
  }
  while (*p == ' ') ++p;
  // Anything but spaces after the number fails, so "12a" is not read as 12. Here 2147483648
  // without a minus sign is refused in the signed case, having passed the check in the loop.
  if (*p || (bSigned && !negative && v > 0x7FFFFFFFULL)) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  return negative ? UINT(-int64_t(v)) : UINT(v);
}

LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  // 0 may be the control's own answer or mean that there is no such control.
  return item ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  if (!item) return FALSE;
  // Sets the state directly, without the notification a click would send to the dialog.
  SendMessageA(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  // A missing control reads as unchecked.
  return item ? UINT(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (HWND item = GetDlgItem(hDlg, id)) SendMessageA(item, BM_SETCHECK, id == nIDCheckButton, 0);
  return TRUE;
}
