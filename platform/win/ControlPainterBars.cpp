// The control painter's strips and bars: tab strips (with scroll arrows when the tabs do not
// fit in one row), scroll bars, progress bars, trackbars and up-down arrows.
#include <algorithm>

#include "platform/win/ControlPainter.h"
#include "platform/win/TextLayout.h"
#include "platform/win/WinCommCtrl.h"

namespace platform {

namespace {

constexpr int kTabRow = 20;        // the height of a row of tabs
constexpr int kTabPadding = 6;     // on each side of a tab's text
constexpr int kScrollArrows = 34;  // the tab strip's pair of arrow buttons
constexpr int kScrollWidth = 17;   // a scroll bar and its arrow buttons
constexpr uint32_t kTabLine = 0xD9D9D9;

RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

}  // namespace

// Works in order: read and measure the labels, place the tabs, draw the white body, draw the tabs
// over its top edge, then the arrows. Positions in xOf count from the start of the strip, and the
// two pixels of left margin are added when a tab is drawn.
void ControlPainter::Tabs(const Window& w, const Box& b) {
  const PictureFont font;
  const int count = int(Send(w.hwnd, TCM_GETITEMCOUNT)), current = int(Send(w.hwnd, TCM_GETCURSEL));
  std::vector<std::string> labels;
  std::vector<int> widths;
  int total = 0;
  for (int k = 0; k < count; ++k) {
    // Starts empty, so a tab whose text is not filled in gets a blank label that is as wide as its
    // padding.
    char buf[256] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    Send(w.hwnd, TCM_GETITEMA, WPARAM(k), reinterpret_cast<LPARAM>(&item));
    labels.emplace_back(buf);
    // Measured with the same font and single-line flag as the drawing below, so tab and text
    // agree. A text 40 wide makes a tab of 52.
    const auto lines = TextLayout::Lines(c_, font, buf, 0, DT_SINGLELINE);
    widths.push_back((lines.empty() ? 0 : lines[0].width) + 2 * kTabPadding);
    total += widths.back();
  }
  // Tabs in rows: one row with scroll arrows when they do not fit, or rows of tabs that fit.
  const int strip = b.w - 4;
  std::vector<int> rowOf(size_t(count), 0), xOf(size_t(count), 0);
  int rows = 1, first = 0;
  const bool arrows = total > strip && !(w.style & TCS_MULTILINE);
  // The arrow buttons and a gap of two come off the strip. With b.w 200 the strip is 196; tabs of
  // 240 in total do not fit, which leaves a room of 160.
  const int room = arrows ? strip - kScrollArrows - 2 : strip;
  if (w.style & TCS_MULTILINE) {
    int x = 0;
    for (int k = 0; k < count; ++k) {
      // The test x > 0 keeps a tab wider than the strip from leaving an empty row before it. On a
      // strip of 196, three tabs of 80 give two in the first row and the third at 0 in the next.
      if (x > 0 && x + widths[size_t(k)] > strip) x = 0, ++rows;
      rowOf[size_t(k)] = rows - 1;
      xOf[size_t(k)] = x;
      x += widths[size_t(k)];
    }
  } else {
    // The strip scrolls as far as it must to show the selected tab.
    auto right = [&](int from, int to) {
      // The width of a run of tabs, both ends included. With three tabs of 80, room 160 and the
      // last one selected, 240 is too much, so first becomes 1; 160 then fits and the loop stops.
      // Without a selection first stays 0.
      int x = 0;
      for (int k = from; k <= to; ++k) x += widths[size_t(k)];
      return x;
    };
    while (current >= 0 && first < current && right(first, current) > room) ++first;
    int x = 0;
    for (int k = 0; k < count; ++k) {
      // The large negative value marks tabs scrolled off to the left; the drawing loop skips them
      // by testing for less than -1000.
      xOf[size_t(k)] = k < first ? -100000 : x;
      if (k >= first) x += widths[size_t(k)];
    }
  }
  const int body = rows * kTabRow;
  c_.Fill(b.x, b.y + body, b.w, b.h - body, kWhite);
  c_.Frame(b.x, b.y + body, b.w, b.h - body, kTabLine);
  tabBodies_.push_back(Box{b.x, b.y + body, b.w, b.h - body});
  {
    // Keeps tabs that run too far off the arrow buttons. The extra line of height lets the
    // selected tab reach the top border of the body. The block ends before the arrows are drawn,
    // as they lie outside this clip.
    PictureCanvas::ClipScope clip(c_, b.x, b.y, arrows ? b.w - kScrollArrows - 2 : b.w, body + 1);
    for (int k = 0; k < count; ++k) {
      if (xOf[size_t(k)] < -1000) continue;
      const bool selected = k == current;
      // The selected tab is two pixels wider on both sides and starts two higher. It is 21 tall
      // against 18, so in the last row its bottom line falls on the border of the body.
      const int tx = b.x + 2 + xOf[size_t(k)] - (selected ? 2 : 0), tw = widths[size_t(k)] + (selected ? 4 : 0);
      const int ty = b.y + rowOf[size_t(k)] * kTabRow + (selected ? 0 : 2);
      const int th = kTabRow - (selected ? 0 : 2) + (selected ? 1 : 0);
      c_.Fill(tx, ty, tw, th, selected ? kWhite : kFace);
      c_.Frame(tx, ty, tw, th, kTabLine);
      if (selected) c_.HLine(tx + 1, ty + th - 1, tw - 2, kWhite);  // open to the body
      TextLayout::Draw(c_, labels[size_t(k)], Rect(tx, ty, tw, kTabRow - 2), DT_SINGLELINE | DT_CENTER | DT_VCENTER,
                       kText, font);
    }
  }
  if (arrows) {
    // Two arrow buttons at the end of the row, each greyed when there is nothing that way.
    const int ax = b.x + b.w - kScrollArrows, ay = b.y + 1, half = kScrollArrows / 2;
    // True while the last tab ends beyond the room. In the example above it ends at 80 + 80 = 160,
    // so the right arrow is grey and the left one is active.
    const bool more = xOf[size_t(count - 1)] + widths[size_t(count - 1)] > room;
    for (int k = 0; k < 2; ++k) {
      c_.Fill(ax + k * half, ay, half, kTabRow - 3, kButton);
      c_.Frame(ax + k * half, ay, half, kTabRow - 3, kButtonBorder);
      const bool enabled = k == 0 ? first > 0 : more;
      Arrow(c_, ax + k * half, ay, half, kTabRow - 3, k == 0 ? '<' : '>', enabled ? kText : 0xBFBFBF);
    }
  }
}

// Leaves the box as it is; callers take the returned width off their own area before they draw
// rows.
int ControlPainter::ScrollBar(const Box& b, int first, int visible, int total) {
  const int x = b.x + b.w - kScrollWidth;
  const bool enabled = total > visible;
  const uint32_t arrow = enabled ? 0x606060 : 0xBFBFBF;
  c_.Fill(x, b.y, kScrollWidth, b.h, kFace);
  Arrow(c_, x, b.y, kScrollWidth, kScrollWidth, '^', arrow);
  Arrow(c_, x, b.y + b.h - kScrollWidth, kScrollWidth, kScrollWidth, 'v', arrow);
  const int track = b.h - 2 * kScrollWidth;
  if (enabled && track > 8) {
    // The thumb is to the track as the visible rows are to the total, but at least 8 tall. For a
    // track of 100, with 10 of 40 rows visible from row 15, it is 25 tall and sits at 75 * 15 / 30
    // = 37.
    const int thumb = std::max(8, track * visible / total);
    // Clamping first keeps the thumb inside the track. The divisor is above zero because enabled
    // means total > visible.
    const int at = (track - thumb) * std::clamp(first, 0, total - visible) / (total - visible);
    c_.Fill(x + 2, b.y + kScrollWidth + at, kScrollWidth - 4, thumb, 0xCDCDCD);
  }
  return kScrollWidth;
}

void ControlPainter::Progress(const Window& w, const Box& b) {
  c_.Fill(b.x, b.y, b.w, b.h, 0xE6E6E6);
  c_.Frame(b.x, b.y, b.w, b.h, 0xBCBCBC);
  const LRESULT pos = Send(w.hwnd, PBM_GETPOS);
  // With TRUE the message answers the low limit, with FALSE the high one.
  const int low = int(Send(w.hwnd, PBM_GETRANGE, TRUE)), high = int(Send(w.hwnd, PBM_GETRANGE, FALSE));
  // An empty range draws no bar and avoids a division by zero. Otherwise the position is clamped
  // to the range: 50 in 0 to 200 fills 25 of 100 pixels.
  if (high > low)
    c_.Fill(b.x + 1, b.y + 1, int((b.w - 2) * std::clamp<LRESULT>(pos - low, 0, high - low) / (high - low)), b.h - 2,
            kBar);
}

void ControlPainter::Trackbar(const Window& w, const Box& b) {
  c_.Fill(b.x + 4, b.y + b.h / 2 - 2, b.w - 8, 4, 0xE7EAEA);
  c_.Frame(b.x + 4, b.y + b.h / 2 - 2, b.w - 8, 4, 0xD6D6D6);
  const LRESULT pos = Send(w.hwnd, TBM_GETPOS), low = Send(w.hwnd, TBM_GETRANGEMIN),
                high = Send(w.hwnd, TBM_GETRANGEMAX);
  // The thumb is 10 wide and keeps one pixel free at either end, hence a travel of b.w - 12. For a
  // width of 112, position 5 of 0 to 10 gives 50. An empty range puts it at the left.
  const int at = high > low ? int((b.w - 12) * (pos - low) / (high - low)) : 0;
  c_.Fill(b.x + 1 + at, b.y + 2, 10, b.h - 4, (w.style & WS_DISABLED) ? 0xCCCCCC : kAccent);
}

void ControlPainter::UpDown(const Window& w, const Box& b) {
  const bool across = w.style & UDS_HORZ;
  const uint32_t ink = (w.style & WS_DISABLED) ? 0xBFBFBF : 0x606060;
  // The second half takes the remainder of an odd size, so no gap is left: a height of 17 splits
  // into 8 and 9.
  const Box halves[2] = {
      across ? Box{b.x, b.y, b.w / 2, b.h} : Box{b.x, b.y, b.w, b.h / 2},
      across ? Box{b.x + b.w / 2, b.y, b.w - b.w / 2, b.h} : Box{b.x, b.y + b.h / 2, b.w, b.h - b.h / 2}};
  for (int k = 0; k < 2; ++k) {
    const Box& h = halves[k];
    c_.Fill(h.x, h.y, h.w, h.h, kButton);
    c_.Frame(h.x, h.y, h.w, h.h, kButtonBorder);
    Arrow(c_, h.x, h.y, h.w, h.h, across ? (k == 0 ? '<' : '>') : (k == 0 ? '^' : 'v'), ink);
  }
}

}  // namespace platform
