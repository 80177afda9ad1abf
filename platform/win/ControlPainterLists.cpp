// The control painter's lists: list boxes (owner-drawn ones through their owners), combo boxes,
// list views and tree views.
#include <algorithm>

#include "platform/win/ControlPaint.h"
#include "platform/win/ControlPainter.h"
#include "platform/win/PictureDC.h"
#include "platform/win/TextLayout.h"
#include "platform/win/WinCommCtrl.h"

namespace platform {

namespace {

constexpr int kRow = 16;  // rows of list views and tree views
constexpr int kHeader = 20;
// The most height a combo box is drawn with; a window 120 tall shows just its top 21 pixels.
constexpr int kClosedCombo = 21;
// Cells keep an ampersand as a plain character, and a text too long for its column ends in an
// ellipsis.
constexpr UINT kCell = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr DWORD kOwnerDrawVariable = 0x0020;  // LBS_OWNERDRAWVARIABLE

RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

}  // namespace

// Narrows the inner area step by step: first the border, then the scroll bar. What is left is both
// the clip and the width of the rows.
void ControlPainter::ListBox(const Window& w, const Box& b, uint32_t ink) {
  Box in = Field(w, b, kWhite);
  const int count = int(Send(w.hwnd, LB_GETCOUNT));
  // At least 1, because the height is a divisor below and the message may answer zero or an error.
  const int height = std::max(1, int(Send(w.hwnd, LB_GETITEMHEIGHT)));
  const int top = std::max(0, int(Send(w.hwnd, LB_GETTOPINDEX)));
  const int visible = std::max(1, in.h / height);
  // A list with LBS_DISABLENOSCROLL gets its bar even when all items fit; ScrollBar then draws it
  // with grey arrows and no thumb.
  if ((w.style & WS_VSCROLL) && (count > visible || (w.style & LBS_DISABLENOSCROLL)))
    in.w -= ScrollBar(in, top, visible, count);
  // Taken after the bar's width is off, so that long texts and selected rows cannot paint over the
  // bar.
  PictureCanvas::ClipScope clip(c_, in.x, in.y, in.w, in.h);
  if (w.style & (LBS_OWNERDRAWFIXED | kOwnerDrawVariable)) {
    // The owner draws its items, as on a screen.
    HDC dc = CreatePictureDC(&c_, in.x, in.y, Rect(in.x, in.y, in.w, in.h));
    // The owner gets the inner area through the device context, which is deleted before the
    // return; the plain rows below are not drawn for such a list.
    PaintOwnerDrawnItems(w.hwnd, dc);
    DeleteDC(dc);
    return;
  }
  // With multiple selection there is no single current item to compare with, so the loop asks
  // about the items one by one. An error answer is negative and counts as not selected.
  const bool multi = w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
  const int current = multi ? LB_ERR : int(Send(w.hwnd, LB_GETCURSEL));
  // Goes on while a row starts inside the area, so a cut-off last row is drawn too. With rows of
  // 13 in a height of 100, seven fit whole and an eighth starts at 91.
  for (int k = top; k < count && (k - top) * height < in.h; ++k) {
    const bool selected = multi ? Send(w.hwnd, LB_GETSEL, WPARAM(k)) > 0 : k == current;
    const int ry = in.y + (k - top) * height;
    if (selected) c_.Fill(in.x, ry, in.w, height, kSelected);
    TextLayout::Draw(c_, ItemText(w.hwnd, LB_GETTEXT, WPARAM(k)), Rect(in.x + 2, ry, in.w - 4, height),
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS, selected ? kWhite : ink, PictureFont{});
  }
}

void ControlPainter::ComboBox(const Window& w, const Box& b, uint32_t ink) {
  // Closed, a combo box shows its field and the button of its list.
  const int h = std::min(b.h, kClosedCombo);
  // The low two bits hold the kind of combo box as a number, not as separate flags, so they are
  // compared together.
  const bool list = (w.style & 0x3) == CBS_DROPDOWNLIST;
  const bool enabled = !(w.style & WS_DISABLED);
  if (list) {
    c_.Fill(b.x, b.y, b.w, h, enabled ? kButton : 0xCCCCCC);
    c_.Frame(b.x, b.y, b.w, h, enabled ? kButtonBorder : 0xBFBFBF);
  } else {
    c_.Fill(b.x, b.y, b.w, h, enabled ? kWhite : kFace);
    c_.Frame(b.x, b.y, b.w, h, kBorder);
  }
  const LRESULT sel = Send(w.hwnd, CB_GETCURSEL);
  // Without a selected item the window's own text is shown.
  const std::string shown = sel >= 0 ? ItemText(w.hwnd, CB_GETLBTEXT, WPARAM(sel)) : w.text;
  // The 22 pixels are the left margin of 4 and the 18 kept for the arrow at the right.
  TextLayout::Draw(c_, shown, Rect(b.x + 4, b.y, b.w - 22, h), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, ink,
                   PictureFont{});
  Arrow(c_, b.x + b.w - 18, b.y, 17, h, 'v', enabled ? 0x606060 : 0xBFBFBF);
}

void ControlPainter::ListView(const Window& w, const Box& b) {
  Box in = Field(w, b, kWhite);
  std::vector<std::pair<std::string, int>> columns;
  // The number of columns is not asked for: the loop ends at the first index the control refuses,
  // or after 32.
  for (int col = 0; col < 32; ++col) {
    char buf[256] = "";
    LVCOLUMNA lvc{};
    lvc.mask = LVCF_TEXT | LVCF_WIDTH;
    lvc.pszText = buf;
    lvc.cchTextMax = sizeof buf;
    if (!Send(w.hwnd, LVM_GETCOLUMNA, WPARAM(col), reinterpret_cast<LPARAM>(&lvc))) break;
    columns.emplace_back(buf, lvc.cx);
  }
  // A list without columns still shows its items, in one untitled column over the full width.
  if (columns.empty()) columns.emplace_back("", in.w);
  const int count = int(Send(w.hwnd, LVM_GETITEMCOUNT));
  const bool header = !(w.style & LVS_NOCOLUMNHEADER);
  const int top = in.y + (header ? kHeader : 0);
  // Whole rows below the header. An inner height of 120 with a header leaves 100, so 6 rows are
  // visible and a seventh item brings the scroll bar.
  const int visible = std::max(1, (in.y + in.h - top) / kRow);
  // The bar starts below the header, but the narrower width then holds for the header as well.
  if (count > visible) in.w -= ScrollBar(Box{in.x, top, in.w, in.y + in.h - top}, 0, visible, count);
  PictureCanvas::ClipScope clip(c_, in.x, in.y, in.w, in.h);
  if (header) {
    int hx = in.x;
    for (const auto& [title, width] : columns) {
      c_.VLine(hx + width - 1, in.y, kHeader, 0xE5E5E5);
      TextLayout::Draw(c_, title, Rect(hx + 6, in.y, width - 12, kHeader), kCell, kText, PictureFont{});
      hx += width;
    }
    c_.HLine(in.x, in.y + kHeader - 1, in.w, 0xE5E5E5);
  }
  const DWORD ex = DWORD(Send(w.hwnd, LVM_GETEXTENDEDLISTVIEWSTYLE));
  for (int k = 0; k < count && top + k * kRow < in.y + in.h; ++k) {
    const int ry = top + k * kRow;
    const UINT state = UINT(Send(w.hwnd, LVM_GETITEMSTATE, WPARAM(k), LVIS_SELECTED | LVIS_STATEIMAGEMASK));
    const bool selected = state & LVIS_SELECTED;
    int cx = in.x;
    for (size_t col = 0; col < columns.size(); ++col) {
      const int width = columns[col].second;
      int tx = cx + 6;
      if (col == 0 && (ex & LVS_EX_CHECKBOXES)) {
        // The state image index sits in bits 12 to 15: 0x2000 shifted down gives 2, which is
        // checked. Other indexes are drawn unchecked.
        CheckBox(cx + 4, ry + (kRow - 13) / 2, ((state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? BST_CHECKED : BST_UNCHECKED,
                 true);
        // Moves the label, and with it the highlight, to the right of the check box.
        tx += 15;
      }
      char buf[512] = "";
      LVITEMA item{};
      item.iSubItem = int(col);
      item.pszText = buf;
      item.cchTextMax = sizeof buf;
      Send(w.hwnd, LVM_GETITEMTEXTA, WPARAM(k), reinterpret_cast<LPARAM>(&item));
      // A selected item is highlighted on its whole row or, without full-row selection, on its label.
      if (selected && (col == 0 || (ex & LVS_EX_FULLROWSELECT)))
        c_.Fill(col == 0 ? tx - 2 : cx, ry, col == 0 ? width - (tx - 2 - cx) : width, kRow, kSelected);
      // The right edge stays at 6 before the column's end wherever the text starts. In a first
      // column of 100 with check boxes the text starts at 21 and the highlight covers 19 to 100,
      // so the box itself is not highlighted.
      TextLayout::Draw(c_, buf, Rect(tx, ry, cx + width - 6 - tx, kRow), kCell,
                       selected && (col == 0 || (ex & LVS_EX_FULLROWSELECT)) ? kWhite : kText, PictureFont{});
      cx += width;
    }
  }
}

// Walks the tree with a stack of its own to list the shown rows, then draws them from the top.
void ControlPainter::TreeView(const Window& w, const Box& b) {
  Box in = Field(w, b, kWhite);
  const bool boxes = w.style & TVS_CHECKBOXES;
  auto next = [&](UINT how, HTREEITEM from) {
    return HTREEITEM(Send(w.hwnd, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
  };
  // The shown rows: items whose parents are all expanded, in order, with their depth.
  std::vector<std::pair<HTREEITEM, int>> rows, stack;
  for (HTREEITEM h = next(TVGN_ROOT, nullptr); h; h = next(TVGN_NEXT, h)) stack.emplace_back(h, 0);
  // The next item is taken from the back, so siblings go in reversed. Roots A and B, with A
  // expanded over a and b, come out as A, a, b, B.
  std::reverse(stack.begin(), stack.end());
  const int visible = std::max(1, in.h / kRow);
  // Stops at four times the visible rows, so a large tree is not read to its end for a few rows on
  // the picture.
  while (!stack.empty() && int(rows.size()) < visible * 4) {
    auto [h, depth] = stack.back();
    stack.pop_back();
    rows.emplace_back(h, depth);
    // Children of a collapsed item are not collected, which hides its whole branch.
    if (Send(w.hwnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(h), TVIS_EXPANDED) & TVIS_EXPANDED) {
      std::vector<std::pair<HTREEITEM, int>> kids;
      for (HTREEITEM k = next(TVGN_CHILD, h); k; k = next(TVGN_NEXT, k)) kids.emplace_back(k, depth + 1);
      stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
  }
  // A stack that is not empty means the walk stopped early and more rows exist. The thumb is sized
  // from the rows gathered, not from the whole tree.
  if (int(rows.size()) > visible || !stack.empty())
    in.w -= ScrollBar(in, 0, visible, std::max<int>(int(rows.size()), visible + 1));
  PictureCanvas::ClipScope clip(c_, in.x, in.y, in.w, in.h);
  // One row more than fits is drawn, to fill a part row at the bottom; the clip cuts it.
  for (int row = 0; row < int(rows.size()) && row < visible + 1; ++row) {
    auto [h, depth] = rows[size_t(row)];
    char buf[512] = "";
    TVITEMA item{};
    item.mask = TVIF_TEXT | TVIF_STATE | TVIF_HANDLE | TVIF_CHILDREN;
    item.hItem = h;
    item.stateMask = TVIS_EXPANDED | TVIS_SELECTED | TVIS_STATEIMAGEMASK;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    Send(w.hwnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    const int ry = in.y + 1 + row * kRow;
    int tx = in.x + 3 + depth * 16;
    // An item gets a button if it has children now or if its cChildren says so, even before any
    // are inserted.
    if (next(TVGN_CHILD, h) || item.cChildren) {
      c_.Frame(tx, ry + 3, 9, 9, 0x919191);
      c_.HLine(tx + 2, ry + 7, 5, kText);
      // The vertical stroke turns the minus into a plus for a collapsed item.
      if (!(item.state & TVIS_EXPANDED)) c_.VLine(tx + 4, ry + 5, 5, kText);
    }
    // Added with or without a button, so labels of the same depth line up.
    tx += 13;
    if (boxes) {
      CheckBox(tx, ry + 1, ((item.state & TVIS_STATEIMAGEMASK) >> 12) == 2 ? BST_CHECKED : BST_UNCHECKED, true);
      tx += 16;
    }
    const bool selected = item.state & TVIS_SELECTED;
    // The highlight is as wide as the label, not the row.
    if (selected) c_.Fill(tx - 1, ry, c_.TextWidth(buf) + 4, kRow, kSelected);
    c_.Text(tx + 1, ry + 1, buf, selected ? kWhite : kText);
  }
}

}  // namespace platform
