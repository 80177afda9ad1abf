// Dialog templates built in code for the address book and the profile chooser, run modal on the
// window stand-in so that the automation driver sees and operates them like any dialog.
#include "platform/mapi/MapiDialogs.h"

#include <cstdio>

#include "platform/mapi/MapiDefs.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/RuntimeDialog.h"
#include "platform/win/WindowManager.h"

namespace platform {
namespace {

std::string Line(const PropMap& p) {
  auto name = p.find(PROP_ID(PR_DISPLAY_NAME)), addr = p.find(PROP_ID(PR_EMAIL_ADDRESS));
  std::string out = name == p.end() ? "" : name->second.s;
  if (addr != p.end() && !addr->second.s.empty() && addr->second.s != out) out += " (" + addr->second.s + ")";
  return out;
}

LRESULT Selected(HWND dlg, int list) { return SendDlgItemMessageA(dlg, list, LB_GETCURSEL, 0, 0); }

INT_PTR CALLBACK AddressProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(lParam));
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  auto* d = reinterpret_cast<AddressDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
  const int id = LOWORD(wParam);
  if (id == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  if (!d) return FALSE;
  const bool double_click = id == kAbNamesList && HIWORD(wParam) == LBN_DBLCLK;
  if (id == kAbAddButton || (double_click && !d->single)) {
    const LRESULT k = Selected(dlg, kAbNamesList);
    if (k < 0 || static_cast<size_t>(k) >= d->offered.size()) return TRUE;
    PropMap p = d->offered[static_cast<size_t>(k)];
    p[PROP_ID(PR_RECIPIENT_TYPE)] = Prop::Long(PR_RECIPIENT_TYPE, d->well_type);
    d->chosen.push_back(p);
    const std::string line = Line(p);
    SendDlgItemMessageA(dlg, kAbWellList, LB_ADDSTRING, 0, LPARAM(line.c_str()));
    return TRUE;
  }
  if (id == kAbRemoveButton) {
    const LRESULT k = Selected(dlg, kAbWellList);
    if (k < 0 || static_cast<size_t>(k) >= d->chosen.size()) return TRUE;
    d->chosen.erase(d->chosen.begin() + k);
    SendDlgItemMessageA(dlg, kAbWellList, LB_DELETESTRING, WPARAM(k), 0);
    return TRUE;
  }
  if (id == IDOK || (double_click && d->single)) {
    if (d->single) {
      const LRESULT k = Selected(dlg, kAbNamesList);
      if (k < 0 || static_cast<size_t>(k) >= d->offered.size()) return TRUE;  // nothing chosen: the dialog stays
      d->chosen = {d->offered[static_cast<size_t>(k)]};
    }
    EndDialog(dlg, IDOK);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ProfileProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(lParam));
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  auto* chosen = reinterpret_cast<std::string*>(GetWindowLongPtrA(dlg, DWLP_USER));
  const int id = LOWORD(wParam);
  if (id == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  if (id != IDOK || !chosen) return FALSE;
  const LRESULT k = Selected(dlg, kProfileList);
  if (k < 0) return TRUE;
  char buf[512] = {};
  if (SendDlgItemMessageA(dlg, kProfileList, LB_GETTEXTLEN, WPARAM(k), 0) < LRESULT(sizeof buf))
    SendDlgItemMessageA(dlg, kProfileList, LB_GETTEXT, WPARAM(k), LPARAM(buf));
  *chosen = buf;
  EndDialog(dlg, IDOK);
  return TRUE;
}

bool NoOneAnswers(const std::string& caption) {
  if (AnyDesktopDriver()) return false;
  std::fprintf(stderr, "%s: no one to answer the dialog; cancelled\n", caption.c_str());
  std::fflush(stderr);
  return true;
}

}  // namespace

bool RunAddressDialog(HWND owner, AddressDialog& d) {
  if (NoOneAnswers(d.caption)) return false;
  EnsureStandardClasses();
  DialogTemplate t;
  t.caption = d.caption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.cx = 320, t.cy = d.single ? 160 : 220;
  t.controls.push_back(RuntimeControl(-1, "STATIC", "&Type name or select from list:", SS_LEFT, 5, 5, 200, 10));
  t.controls.push_back(
      RuntimeControl(kAbNamesList, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 5, 18, 200, 120));
  if (!d.single) {
    t.controls.push_back(
        RuntimeControl(kAbAddButton, "BUTTON", d.well_title + " ->", BS_PUSHBUTTON | WS_TABSTOP, 5, 145, 50, 14));
    t.controls.push_back(
        RuntimeControl(kAbWellList, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 60, 145, 200, 50));
    t.controls.push_back(
        RuntimeControl(kAbRemoveButton, "BUTTON", "&Remove", BS_PUSHBUTTON | WS_TABSTOP, 265, 145, 50, 14));
  }
  const int bottom = t.cy - 20;
  t.controls.push_back(RuntimeControl(IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 210, bottom, 50, 14));
  t.controls.push_back(RuntimeControl(IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 265, bottom, 50, 14));

  AddressDialog run = d;
  HWND dlg = CreateDialogFromTemplate(t, nullptr, owner, AddressProc, LPARAM(&run));
  if (!dlg) return false;
  for (const auto& p : run.offered) SendDlgItemMessageA(dlg, kAbNamesList, LB_ADDSTRING, 0, LPARAM(Line(p).c_str()));
  for (const auto& p : run.chosen) SendDlgItemMessageA(dlg, kAbWellList, LB_ADDSTRING, 0, LPARAM(Line(p).c_str()));
  if (RunDialogModal(dlg, owner) != IDOK) return false;
  d.chosen = std::move(run.chosen);
  return true;
}

std::string RunProfileDialog(HWND owner, const std::vector<std::string>& profiles, const std::string& preselect) {
  if (NoOneAnswers("Choose Profile")) return "";
  EnsureStandardClasses();
  DialogTemplate t;
  t.caption = "Choose Profile";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.cx = 220, t.cy = 110;
  t.controls.push_back(RuntimeControl(-1, "STATIC", "Profile &Name:", SS_LEFT, 5, 5, 200, 10));
  t.controls.push_back(
      RuntimeControl(kProfileList, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 5, 18, 210, 60));
  t.controls.push_back(RuntimeControl(IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 110, 88, 50, 14));
  t.controls.push_back(RuntimeControl(IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 165, 88, 50, 14));
  std::string chosen;
  HWND dlg = CreateDialogFromTemplate(t, nullptr, owner, ProfileProc, LPARAM(&chosen));
  if (!dlg) return "";
  for (size_t k = 0; k < profiles.size(); ++k) {
    SendDlgItemMessageA(dlg, kProfileList, LB_ADDSTRING, 0, LPARAM(profiles[k].c_str()));
    if (profiles[k] == preselect) SendDlgItemMessageA(dlg, kProfileList, LB_SETCURSEL, WPARAM(k), 0);
  }
  if (RunDialogModal(dlg, owner) != IDOK) return "";
  return chosen;
}

}  // namespace platform
