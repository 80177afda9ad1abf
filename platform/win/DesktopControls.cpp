// The automation driver's user actions on the common controls (see DesktopControls.h).
#include "platform/win/DesktopControls.h"

#include <strings.h>

#include <cstdlib>

#include "platform/win/WindowManager.h"
#include "platform/win/WindowStation.h"

namespace platform {

namespace {

bool PostTo(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND ctl = GetDlgItem(dialog, id);
  return ctl && PostMessageA(ctl, msg, wParam, lParam);
}

std::string ItemText(HWND tree, HTREEITEM item) {
  char buf[512] = "";
  TVITEMA tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buf;
  tv.cchTextMax = sizeof buf;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  return buf;
}

}  // namespace

bool DesktopControls::SelectTab(HWND dialog, int id, int index) {
  return PostTo(dialog, id, ZBM_USER_SELECT, WPARAM(index), 0);
}

bool DesktopControls::Spin(HWND dialog, int id, int presses) {
  return PostTo(dialog, id, ZBM_USER_STEP, WPARAM(presses), 0);
}

bool DesktopControls::SetTrackbar(HWND dialog, int id, int position) {
  return PostTo(dialog, id, ZBM_USER_SETPOS, WPARAM(position), 0);
}

bool DesktopControls::Scroll(HWND dialog, int id, int code, int thumbPosition) {
  return PostTo(dialog, id, ZBM_USER_SCROLL, WPARAM(code), thumbPosition);
}

bool DesktopControls::SetDateTime(HWND dialog, int id, const SYSTEMTIME& time) {
  HWND ctl = GetDlgItem(dialog, id);
  return ctl && SendMessageA(ctl, ZBM_USER_SETTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

bool DesktopControls::SelectListBoxItems(HWND dialog, int id, const std::vector<int>& indices) {
  HWND ctl = GetDlgItem(dialog, id);
  if (!ctl) return false;
  SendMessageA(ctl, LB_SETSEL, FALSE, -1);
  for (int i : indices)
    if (SendMessageA(ctl, LB_SETSEL, TRUE, i) == LB_ERR) return false;
  if (!indices.empty()) SendMessageA(ctl, LB_SETCURSEL, WPARAM(indices.back()), 0);
  return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(ctl));
}

bool DesktopControls::ClickListItem(HWND dialog, int id, int item) {
  return PostTo(dialog, id, ZBM_USER_SELECT, WPARAM(item), 0);
}

bool DesktopControls::CtrlClickListItem(HWND dialog, int id, int item) {
  return PostTo(dialog, id, ZBM_USER_LISTSEL, WPARAM(item), 0);
}

bool DesktopControls::CheckListItem(HWND dialog, int id, int item) {
  return PostTo(dialog, id, ZBM_USER_CHECK, WPARAM(item), 0);
}

bool DesktopControls::ActivateListItem(HWND dialog, int id, int item) {
  return PostTo(dialog, id, ZBM_USER_ACTIVATE, WPARAM(item), 0);
}

bool DesktopControls::ClickListColumn(HWND dialog, int id, int column) {
  return PostTo(dialog, id, ZBM_USER_COLUMN, WPARAM(column), 0);
}

HTREEITEM DesktopControls::FindTreeItem(HWND dialog, int id, const std::string& path) {
  // Item texts come back through pointers, so another process's tree is searched by its owner.
  if (!WindowManager::IsLocal(dialog)) {
    StationFields reply;
    const DWORD owner = WindowStation::OwnerProcess(dialog);
    if (!owner || !WindowStation::Call(owner, {"TREEFIND", std::to_string(uintptr_t(dialog)), std::to_string(id), path},
                                       &reply) || reply.empty())
      return nullptr;
    return reinterpret_cast<HTREEITEM>(uintptr_t(std::strtoull(reply[0].c_str(), nullptr, 10)));
  }
  HWND tree = GetDlgItem(dialog, id);
  if (!tree) return nullptr;
  HTREEITEM parent = nullptr;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    std::string label = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    HTREEITEM item = reinterpret_cast<HTREEITEM>(
        SendMessageA(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
    while (item && strcasecmp(ItemText(tree, item).c_str(), label.c_str()) != 0)
      item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    if (!item || end == std::string::npos) return item;
    parent = item;
    start = end + 1;
  }
  return nullptr;
}

bool DesktopControls::SelectTreeItem(HWND dialog, int id, const std::string& path) {
  HTREEITEM item = FindTreeItem(dialog, id, path);
  return item && PostTo(dialog, id, ZBM_USER_TREESELECT, 0, reinterpret_cast<LPARAM>(item));
}

bool DesktopControls::ExpandTreeItem(HWND dialog, int id, const std::string& path) {
  HTREEITEM item = FindTreeItem(dialog, id, path);
  return item && PostTo(dialog, id, ZBM_USER_EXPAND, 0, reinterpret_cast<LPARAM>(item));
}

bool DesktopControls::CheckTreeItem(HWND dialog, int id, const std::string& path) {
  HTREEITEM item = FindTreeItem(dialog, id, path);
  return item && PostTo(dialog, id, ZBM_USER_CHECK, 0, reinterpret_cast<LPARAM>(item));
}

}  // namespace platform
