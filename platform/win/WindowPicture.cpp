// Draws a window and its controls in the classic grey look. Control contents are read with the
// controls' own messages, sent from this process, so owner threads answer as they would a user.
#include "platform/win/WindowPicture.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "platform/win/PictureCanvas.h"
#include "platform/win/WinCommCtrl.h"
#include "platform/win/WindowManager.h"

namespace platform {

namespace {

constexpr uint32_t kFace = 0xF0F0F0, kWhite = 0xFFFFFF, kText = 0x000000, kGrey = 0x6D6D6D, kTitle = 0x2B5797,
                   kSelected = 0x3399FF, kBar = 0x06B025;
constexpr int kTitleHeight = 22;
constexpr int kRow = 16;

std::string Text(HWND h, UINT msg, WPARAM index) {
  char buf[1024] = "";
  LRESULT n = WindowManager::SendLocal(h, msg, index, reinterpret_cast<LPARAM>(buf));
  if (n < 0) return "";
  buf[sizeof buf - 1] = '\0';
  return buf;
}

LRESULT Send(HWND h, UINT msg, WPARAM w = 0, LPARAM l = 0) { return WindowManager::SendLocal(h, msg, w, l); }

class Painter {
 public:
  Painter(PictureCanvas& canvas, int originX, int originY) : c_(canvas), ox_(originX), oy_(originY) {}

  void DrawChildren(const Window& parent) {
    for (HWND child : parent.children) {
      auto w = WindowManager::Snapshot(child);
      if (!w || !(w->style & WS_VISIBLE)) continue;
      DrawControl(*w);
      if (!w->children.empty() && !IsClass(*w, "COMBOBOX")) DrawChildren(*w);
    }
  }

 private:
  static bool IsClass(const Window& w, const char* name) { return strcasecmp(w.className.c_str(), name) == 0; }

  void DrawControl(const Window& w) {
    const int x = w.rect.left - ox_, y = w.rect.top - oy_;
    const int cx = w.rect.right - w.rect.left, cy = w.rect.bottom - w.rect.top;
    const uint32_t ink = (w.style & WS_DISABLED) ? kGrey : kText;
    if (IsClass(w, "BUTTON")) return Button(w, x, y, cx, cy, ink);
    if (IsClass(w, "STATIC")) {
      c_.Text(x, y + 1, w.text, ink, cx);
      return;
    }
    if (IsClass(w, "EDIT") || IsClass(w, "RichEdit20A") || IsClass(w, "RICHEDIT") ||
        IsClass(w, "SysDateTimePick32")) {
      c_.Fill(x, y, cx, cy, (w.style & (WS_DISABLED | ES_READONLY)) ? kFace : kWhite);
      c_.Edge(x, y, cx, cy, false);
      int line = 0;
      size_t at = 0;
      do {  // multi-line text, one line per row
        size_t end = w.text.find('\n', at);
        std::string part = w.text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!part.empty() && part.back() == '\r') part.pop_back();
        if (w.style & ES_PASSWORD) part.assign(part.size(), '*');
        if (y + 3 + line * 13 + 13 <= y + cy || line == 0) c_.Text(x + 3, y + 3 + line * 13, part, ink, cx - 6);
        at = end == std::string::npos ? end : end + 1;
        ++line;
      } while (at != std::string::npos);
      return;
    }
    if (IsClass(w, "LISTBOX")) return ListBox(w, x, y, cx, cy, ink);
    if (IsClass(w, "COMBOBOX")) {
      c_.Fill(x, y, cx, std::min(cy, 21), kWhite);
      c_.Edge(x, y, cx, std::min(cy, 21), false);
      LRESULT sel = Send(w.hwnd, CB_GETCURSEL);
      std::string shown = sel >= 0 ? Text(w.hwnd, CB_GETLBTEXT, WPARAM(sel)) : w.text;
      c_.Text(x + 3, y + 4, shown, ink, cx - 22);
      c_.Fill(x + cx - 17, y + 2, 15, 17, kFace);
      c_.Text(x + cx - 14, y + 4, "v", ink);
      return;
    }
    if (IsClass(w, "SysListView32")) return ListView(w, x, y, cx, cy);
    if (IsClass(w, "SysTreeView32")) return TreeView(w, x, y, cx, cy);
    if (IsClass(w, "SysTabControl32")) return Tabs(w, x, y, cx, cy);
    if (IsClass(w, "msctls_progress32")) {
      c_.Fill(x, y, cx, cy, 0xE6E6E6);
      c_.Frame(x, y, cx, cy, 0xBCBCBC);
      const LRESULT pos = Send(w.hwnd, PBM_GETPOS);
      const int low = int(Send(w.hwnd, PBM_GETRANGE, TRUE)), high = int(Send(w.hwnd, PBM_GETRANGE, FALSE));
      if (high > low) c_.Fill(x + 1, y + 1, int((cx - 2) * std::clamp<LRESULT>(pos - low, 0, high - low) / (high - low)), cy - 2, kBar);
      return;
    }
    if (IsClass(w, "msctls_trackbar32")) {
      c_.Fill(x, y + cy / 2 - 2, cx, 4, 0xDADADA);
      const LRESULT pos = Send(w.hwnd, TBM_GETPOS), low = Send(w.hwnd, TBM_GETRANGEMIN), high = Send(w.hwnd, TBM_GETRANGEMAX);
      const int at = high > low ? int((cx - 10) * (pos - low) / (high - low)) : 0;
      c_.Fill(x + at, y + 2, 10, cy - 4, 0x007ACC);
      return;
    }
    if (IsClass(w, "msctls_updown32")) {
      c_.Fill(x, y, cx, cy, kFace);
      c_.Edge(x, y, cx, cy / 2, true);
      c_.Edge(x, y + cy / 2, cx, cy - cy / 2, true);
      return;
    }
    if (IsClass(w, "#32770")) return;  // a tab page: its controls are drawn as children
    c_.Frame(x, y, cx, cy, 0xBCBCBC);
  }

  void Button(const Window& w, int x, int y, int cx, int cy, uint32_t ink) {
    const DWORD type = w.style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) {
      c_.Frame(x, y + 6, cx, cy - 6, 0xDCDCDC);
      const int tw = c_.TextWidth(w.text);
      c_.Fill(x + 6, y, tw + 4, 13, kFace);
      c_.Text(x + 8, y, w.text, ink);
      return;
    }
    const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (check || radio) {
      const int by = y + (cy - 13) / 2;
      c_.Fill(x, by, 13, 13, kWhite);
      c_.Frame(x, by, 13, 13, 0x333333);
      if (Send(w.hwnd, BM_GETCHECK) == BST_CHECKED) c_.Fill(x + 3, by + 3, 7, 7, radio ? 0x333333 : 0x0078D7);
      c_.Text(x + 17, by, w.text, ink, cx - 17);
      return;
    }
    c_.Fill(x, y, cx, cy, 0xE1E1E1);
    c_.Frame(x, y, cx, cy, (w.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? 0x0078D7 : 0xADADAD);
    const int tw = std::min(c_.TextWidth(w.text), cx - 4);
    c_.Text(x + (cx - tw) / 2, y + (cy - 13) / 2, w.text, ink, cx - 4);
  }

  void ListBox(const Window& w, int x, int y, int cx, int cy, uint32_t ink) {
    c_.Fill(x, y, cx, cy, kWhite);
    c_.Edge(x, y, cx, cy, false);
    const LRESULT count = Send(w.hwnd, LB_GETCOUNT);
    const bool multi = w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
    const LRESULT current = multi ? LB_ERR : Send(w.hwnd, LB_GETCURSEL);
    for (LRESULT k = 0; k < count && 2 + (k + 1) * kRow <= cy; ++k) {
      const bool selected = multi ? Send(w.hwnd, LB_GETSEL, WPARAM(k)) > 0 : k == current;
      const int ry = y + 2 + int(k) * kRow;
      if (selected) c_.Fill(x + 2, ry, cx - 4, kRow, kSelected);
      c_.Text(x + 4, ry + 1, Text(w.hwnd, LB_GETTEXT, WPARAM(k)), selected ? kWhite : ink, cx - 8);
    }
  }

  void ListView(const Window& w, int x, int y, int cx, int cy) {
    c_.Fill(x, y, cx, cy, kWhite);
    c_.Edge(x, y, cx, cy, false);
    std::vector<int> widths;
    int hx = x + 2;
    for (int col = 0; col < 32; ++col) {
      char buf[256] = "";
      LVCOLUMNA lvc{};
      lvc.mask = LVCF_TEXT | LVCF_WIDTH;
      lvc.pszText = buf;
      lvc.cchTextMax = sizeof buf;
      if (!Send(w.hwnd, LVM_GETCOLUMNA, WPARAM(col), reinterpret_cast<LPARAM>(&lvc))) break;
      widths.push_back(lvc.cx);
      c_.Fill(hx, y + 2, lvc.cx, 20, kFace);
      c_.VLine(hx + lvc.cx - 1, y + 2, 20, 0xDCDCDC);
      c_.Text(hx + 4, y + 5, buf, kText, lvc.cx - 8);
      hx += lvc.cx;
    }
    if (widths.empty()) widths.push_back(cx - 4);
    const bool boxes = Send(w.hwnd, LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_CHECKBOXES;
    const LRESULT count = Send(w.hwnd, LVM_GETITEMCOUNT);
    const int top = y + 24;
    for (LRESULT k = 0; k < count && top + (k + 1) * kRow <= y + cy; ++k) {
      const int ry = top + int(k) * kRow;
      const UINT state = UINT(Send(w.hwnd, LVM_GETITEMSTATE, WPARAM(k), LVIS_SELECTED | LVIS_STATEIMAGEMASK));
      const bool selected = state & LVIS_SELECTED;
      if (selected) c_.Fill(x + 2, ry, cx - 4, kRow, kSelected);
      int cxCol = x + 2;
      for (size_t col = 0; col < widths.size(); ++col) {
        int tx = cxCol + 4;
        if (col == 0 && boxes) {
          c_.Fill(tx, ry + 2, 11, 11, kWhite);
          c_.Frame(tx, ry + 2, 11, 11, 0x333333);
          if (((state & LVIS_STATEIMAGEMASK) >> 12) == 2) c_.Fill(tx + 3, ry + 5, 5, 5, 0x0078D7);
          tx += 15;
        }
        char buf[512] = "";
        LVITEMA item{};
        item.iSubItem = int(col);
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        Send(w.hwnd, LVM_GETITEMTEXTA, WPARAM(k), reinterpret_cast<LPARAM>(&item));
        c_.Text(tx, ry + 1, buf, selected ? kWhite : kText, widths[col] - (tx - cxCol) - 4);
        cxCol += widths[col];
      }
    }
  }

  void TreeView(const Window& w, int x, int y, int cx, int cy) {
    c_.Fill(x, y, cx, cy, kWhite);
    c_.Edge(x, y, cx, cy, false);
    const bool boxes = w.style & TVS_CHECKBOXES;
    int row = 0;
    const int rows = (cy - 4) / kRow;
    std::vector<std::pair<HTREEITEM, int>> stack;
    for (HTREEITEM h = HTREEITEM(Send(w.hwnd, TVM_GETNEXTITEM, TVGN_ROOT)); h;
         h = HTREEITEM(Send(w.hwnd, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h))))
      stack.emplace_back(h, 0);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty() && row < rows) {
      auto [h, depth] = stack.back();
      stack.pop_back();
      char buf[512] = "";
      TVITEMA item{};
      item.mask = TVIF_TEXT | TVIF_STATE | TVIF_HANDLE | TVIF_CHILDREN;
      item.hItem = h;
      item.stateMask = TVIS_EXPANDED | TVIS_SELECTED | TVIS_STATEIMAGEMASK;
      item.pszText = buf;
      item.cchTextMax = sizeof buf;
      Send(w.hwnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
      const int ry = y + 2 + row * kRow;
      int tx = x + 4 + depth * 16;
      HTREEITEM first = HTREEITEM(Send(w.hwnd, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(h)));
      if (first || item.cChildren) {
        c_.Frame(tx, ry + 3, 9, 9, 0x919191);
        c_.HLine(tx + 2, ry + 7, 5, kText);
        if (!(item.state & TVIS_EXPANDED)) c_.VLine(tx + 4, ry + 5, 5, kText);
      }
      tx += 13;
      if (boxes) {
        c_.Frame(tx, ry + 2, 11, 11, 0x333333);
        if (((item.state & TVIS_STATEIMAGEMASK) >> 12) == 2) c_.Fill(tx + 3, ry + 5, 5, 5, 0x0078D7);
        tx += 15;
      }
      const bool selected = item.state & TVIS_SELECTED;
      if (selected) c_.Fill(tx - 1, ry, c_.TextWidth(buf) + 4, kRow, kSelected);
      c_.Text(tx + 1, ry + 1, buf, selected ? kWhite : kText, x + cx - tx - 4);
      ++row;
      if (item.state & TVIS_EXPANDED) {
        std::vector<std::pair<HTREEITEM, int>> kids;
        for (HTREEITEM k = first; k; k = HTREEITEM(Send(w.hwnd, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(k))))
          kids.emplace_back(k, depth + 1);
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
      }
    }
  }

  void Tabs(const Window& w, int x, int y, int cx, int cy) {
    c_.Fill(x, y + 20, cx, cy - 20, 0xFFFFFF);
    c_.Frame(x, y + 20, cx, cy - 20, 0xD9D9D9);
    const LRESULT count = Send(w.hwnd, TCM_GETITEMCOUNT), current = Send(w.hwnd, TCM_GETCURSEL);
    int tx = x + 2;
    for (LRESULT k = 0; k < count; ++k) {
      char buf[256] = "";
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = buf;
      item.cchTextMax = sizeof buf;
      Send(w.hwnd, TCM_GETITEMA, WPARAM(k), reinterpret_cast<LPARAM>(&item));
      const int tw = c_.TextWidth(buf) + 12;
      c_.Fill(tx, y + (k == current ? 0 : 2), tw, k == current ? 21 : 18, k == current ? 0xFFFFFF : kFace);
      c_.Frame(tx, y + (k == current ? 0 : 2), tw, k == current ? 21 : 18, 0xD9D9D9);
      c_.Text(tx + 6, y + 4, buf, kText);
      tx += tw;
    }
  }

  PictureCanvas& c_;
  int ox_, oy_;
};

}  // namespace

bool DrawWindowPicture(HWND hwnd, const std::string& pngPath, std::string* error) {
  auto w = WindowManager::Snapshot(hwnd);
  if (!w) {
    if (error) *error = "not a window of this process";
    return false;
  }
  const int cx = std::max<int>(1, w->rect.right - w->rect.left), cy = std::max<int>(1, w->rect.bottom - w->rect.top);
  const bool caption = w->parent == nullptr;
  PictureCanvas canvas(cx + 2, cy + (caption ? kTitleHeight : 0) + 1, kFace);
  if (caption) {
    canvas.Fill(0, 0, cx + 2, kTitleHeight, kTitle);
    canvas.Text(8, 5, w->text, kWhite, cx - 40);
    canvas.Text(cx - 14, 5, "x", kWhite);
  }
  canvas.Frame(0, 0, canvas.Width(), canvas.Height(), 0x707070);
  Painter(canvas, w->rect.left - 1, w->rect.top - (caption ? kTitleHeight : 0)).DrawChildren(*w);
  return canvas.SavePng(pngPath, error);
}

}  // namespace platform
