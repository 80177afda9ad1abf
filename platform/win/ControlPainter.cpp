// The control painter's walk over a window's children, and the statics, buttons and edits.
#include "platform/win/ControlPainter.h"

#include <strings.h>

#include <algorithm>

#include "platform/win/PictureIcons.h"
#include "platform/win/TextLayout.h"
#include "platform/win/WinCommCtrl.h"
#include "platform/win/WinResources.h"

namespace platform {

namespace {

// Draws a window's visible descendants onto the canvas c_. DrawChildren takes a snapshot of each
// child, has DrawControl pick a painter by class name under a clip, then descends into the child's
// own children. Positions are window rectangles less the origin ox_, oy_. The background colour is
// handed down the walk so that group box captions and read-only edits blend with what lies behind
// them, and tabBodies_ turns it white for pages on a tab body.
constexpr int kBoxSize = 13;  // check boxes and radio buttons
constexpr int kBoxGap = 4;    // between the box and its text

// Turns a position and size into edges: 10, 20, 30, 40 becomes left 10, top 20, right 40, bottom
// 60.
RECT Rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

}  // namespace

// Window class names ignore case, so "Button" and "BUTTON" must both match.
bool ControlPainter::IsClass(const Window& w, const char* name) { return strcasecmp(w.className.c_str(), name) == 0; }

LRESULT ControlPainter::Send(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  return WindowManager::SendLocal(h, msg, wParam, lParam);
}

// Gives an empty string when the control answers with a negative value such as LB_ERR, or when it
// writes nothing into the buffer.
std::string ControlPainter::ItemText(HWND h, UINT msg, WPARAM index) {
  char buf[1024] = "";
  if (Send(h, msg, index, reinterpret_cast<LPARAM>(buf)) < 0) return "";
  buf[sizeof buf - 1] = '\0';
  return buf;
}

// With ox_ at 100, a window from left 110 to right 190 becomes x 10, width 80.
ControlPainter::Box ControlPainter::BoxOf(const Window& w) const {
  return Box{int(w.rect.left) - ox_, int(w.rect.top) - oy_, int(w.rect.right - w.rect.left),
             int(w.rect.bottom - w.rect.top)};
}

// Children are drawn in list order, each before its own descendants, so later ones cover earlier
// ones. A hidden child, or one without a snapshot, is skipped with everything below it.
void ControlPainter::DrawChildren(const Window& parent, uint32_t background) {
  for (HWND child : parent.children) {
    auto w = WindowManager::Snapshot(child);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    DrawControl(*w, background);
    if (w->children.empty() || IsClass(*w, "COMBOBOX")) continue;
    // A page lying on a tab strip's body shares its white.
    uint32_t inner = background;
    // The child must lie wholly inside a body: in a body at 0, 20 sized 200 by 100, a page at 4,
    // 24 sized 192 by 92 ends at 196, 116 and turns white. The colour applies to the page's
    // children, as the page itself is already drawn.
    const Box b = BoxOf(*w);
    for (const Box& body : tabBodies_)
      if (b.x >= body.x && b.y >= body.y && b.x + b.w <= body.x + body.w && b.y + b.h <= body.y + body.h)
        inner = kWhite;
    DrawChildren(*w, inner);
  }
}

void ControlPainter::DrawControl(const Window& w, uint32_t background) {
  const Box b = BoxOf(w);
  const uint32_t ink = (w.style & WS_DISABLED) ? kGrey : kText;
  // The clip must be a named local so that it lasts until the painter chosen below has returned.
  PictureCanvas::ClipScope clip(c_, b.x, b.y, b.w, b.h);
  if (IsClass(w, "STATIC")) return Static(w, b, ink);
  if (IsClass(w, "BUTTON")) return Button(w, b, ink, background);
  if (IsClass(w, "EDIT") || IsClass(w, "RichEdit20A") || IsClass(w, "RICHEDIT")) return Edit(w, b, ink, background);
  if (IsClass(w, "LISTBOX")) return ListBox(w, b, ink);
  if (IsClass(w, "COMBOBOX")) return ComboBox(w, b, ink);
  if (IsClass(w, "SysListView32")) return ListView(w, b);
  if (IsClass(w, "SysTreeView32")) return TreeView(w, b);
  if (IsClass(w, "SysTabControl32")) return Tabs(w, b);
  if (IsClass(w, "msctls_progress32")) return Progress(w, b);
  if (IsClass(w, "msctls_trackbar32")) return Trackbar(w, b);
  if (IsClass(w, "msctls_updown32")) return UpDown(w, b);
  if (IsClass(w, "SysDateTimePick32")) {
    // The edit gets the width less 18 pixels for the drop button, so a 100-pixel control has 82
    // for text. The frame comes after both, since their fills would cover it.
    Edit(w, Box{b.x, b.y, b.w - 18, b.h}, ink, background);
    c_.Fill(b.x + b.w - 18, b.y, 18, b.h, kButton);
    c_.Frame(b.x, b.y, b.w, b.h, kBorder);
    Arrow(c_, b.x + b.w - 18, b.y, 18, b.h, 'v', ink);
    return;
  }
  // A tab page draws nothing of its own; an animation shows nothing while it is stopped.
  if (IsClass(w, "#32770") || IsClass(w, "SysAnimate32")) return;
  // A class with no painter still shows its place as a pale outline.
  c_.Frame(b.x, b.y, b.w, b.h, 0xBCBCBC);
}

// ---- Marks ---------------------------------------------------------------------------------------

void ControlPainter::Arrow(PictureCanvas& canvas, int x, int y, int w, int h, char direction, uint32_t rgb) {
  // Corners are relative to the box, around its centre. In an 18 by 18 box a down arrow has its
  // corners at 5.5, 7 and 12.5, 7 and its tip at 9, 11. Any character other than '<', '>' and '^'
  // points down.
  const double cx = w / 2.0, cy = h / 2.0, a = 3.5, d = 2.0;  // half width and half depth of the head
  std::vector<double> corners;
  switch (direction) {
    case '<':
      corners = {cx + d, cy - a, cx + d, cy + a, cx - d, cy};
      break;
    case '>':
      corners = {cx - d, cy - a, cx - d, cy + a, cx + d, cy};
      break;
    case '^':
      corners = {cx - a, cy + d, cx + a, cy + d, cx, cy - d};
      break;
    default:
      corners = {cx - a, cy - d, cx + a, cy - d, cx, cy + d};
      break;
  }
  canvas.FillPolygon(x, y, w, h, corners, rgb);
}

// Each diagonal is a thin four-cornered strip. For size 10 the first runs from 0, 0.7 and 0.7, 0
// to 10, 9.3 and 9.3, 10.
void ControlPainter::Cross(PictureCanvas& canvas, int x, int y, int size, uint32_t rgb) {
  const double s = size, t = 0.7;  // half the stroke
  canvas.FillPolygon(x, y, size, size, {0, t, t, 0, s, s - t, s - t, s}, rgb);
  canvas.FillPolygon(x, y, size, size, {s - t, 0, s, t, t, s, 0, s - t}, rgb);
}

// A state other than checked or indeterminate leaves the box empty. The indeterminate mark is a
// 7-pixel square, 3 pixels in from each side.
void ControlPainter::CheckBox(int x, int y, UINT state, bool enabled) {
  const uint32_t mark = enabled ? kMark : 0xBCBCBC;
  c_.Fill(x, y, kBoxSize, kBoxSize, enabled ? kWhite : kFace);
  c_.Frame(x, y, kBoxSize, kBoxSize, mark);
  if (state == BST_CHECKED)  // a tick
    c_.FillPolygon(x, y, kBoxSize, kBoxSize, {2.5, 6.5, 4, 5, 5.5, 7, 10, 2.5, 11, 4, 5.5, 10}, mark);
  else if (state == BST_INDETERMINATE)
    c_.Fill(x + 3, y + 3, kBoxSize - 6, kBoxSize - 6, mark);
}

// The ring is what remains of a 13-pixel disc after an 11-pixel disc is painted over it, so the
// order of the fills matters.
void ControlPainter::RadioButton(int x, int y, bool checked, bool enabled) {
  const uint32_t mark = enabled ? kMark : 0xBCBCBC;
  c_.FillEllipse(x, y, kBoxSize, kBoxSize, mark);
  c_.FillEllipse(x + 1, y + 1, kBoxSize - 2, kBoxSize - 2, enabled ? kWhite : kFace);
  if (checked) c_.FillEllipse(x + 3, y + 3, kBoxSize - 6, kBoxSize - 6, mark);
}

// Returns the area left for the content, which callers must use to keep off the frame: a bordered
// 100 by 20 box gives 98 by 18 at an offset of 1, a borderless one is returned whole.
ControlPainter::Box ControlPainter::Field(const Window& w, const Box& b, uint32_t fill) {
  c_.Fill(b.x, b.y, b.w, b.h, fill);
  if (!(w.style & WS_BORDER) && !(w.exStyle & WS_EX_CLIENTEDGE)) return b;
  c_.Frame(b.x, b.y, b.w, b.h, kBorder);
  return Box{b.x + 1, b.y + 1, b.w - 2, b.h - 2};
}

// ---- Statics -------------------------------------------------------------------------------------

void ControlPainter::Static(const Window& w, const Box& b, uint32_t ink) {
  // The type bits hold one number rather than separate flags, so they are masked out and compared
  // as a whole.
  const DWORD type = w.style & SS_TYPEMASK;
  switch (type) {
    case SS_ICON:
    case SS_BITMAP: {
      HANDLE image = reinterpret_cast<HANDLE>(Send(w.hwnd, STM_GETIMAGE, type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP));
      int cx = 0, cy = 0;
      if (image && PictureIcons::Size(image, &cx, &cy)) {
        const bool centre = w.style & SS_CENTERIMAGE;
        // A 48-pixel image centred in a 100-pixel box starts 26 pixels in. A larger image gets a
        // negative offset and is clipped on both sides.
        PictureIcons::Draw(c_, centre ? b.x + (b.w - cx) / 2 : b.x, centre ? b.y + (b.h - cy) / 2 : b.y, cx, cy, image);
      }
      break;
    }
    case SS_BLACKRECT:
      c_.Fill(b.x, b.y, b.w, b.h, 0x000000);
      break;
    case SS_GRAYRECT:
      c_.Fill(b.x, b.y, b.w, b.h, 0x808080);
      break;
    case SS_WHITERECT:
      c_.Fill(b.x, b.y, b.w, b.h, kWhite);
      break;
    case SS_BLACKFRAME:
      c_.Frame(b.x, b.y, b.w, b.h, 0x000000);
      break;
    case SS_GRAYFRAME:
      c_.Frame(b.x, b.y, b.w, b.h, 0x808080);
      break;
    case SS_WHITEFRAME:
      c_.Frame(b.x, b.y, b.w, b.h, kWhite);
      break;
    case SS_ETCHEDHORZ:
      c_.HLine(b.x, b.y, b.w, 0xA0A0A0);
      c_.HLine(b.x, b.y + 1, b.w, kWhite);
      break;
    case SS_ETCHEDVERT:
      c_.VLine(b.x, b.y, b.h, 0xA0A0A0);
      c_.VLine(b.x + 1, b.y, b.h, kWhite);
      break;
    case SS_ETCHEDFRAME:
      // Both frames are one pixel smaller than the box and the light one is shifted by one, so
      // together they fill it exactly. The light one goes second and wins where they cross.
      c_.Frame(b.x, b.y, b.w - 1, b.h - 1, 0xA0A0A0);
      c_.Frame(b.x + 1, b.y + 1, b.w - 1, b.h - 1, kWhite);
      break;
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: {
      // The text styles wrap at word breaks, except a simple or no-wrap static, one that
      // centres its single line vertically, and one that shortens its line with an ellipsis.
      UINT format = DT_EXPANDTABS | (type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT);
      // SS_LEFT, SS_CENTER and SS_RIGHT are 0, 1 and 2, below the simple and no-wrap types, so one
      // comparison picks the wrapping styles.
      if (type <= SS_RIGHT) format |= DT_WORDBREAK;
      if (type == SS_SIMPLE) format |= DT_SINGLELINE;
      if (w.style & SS_NOPREFIX) format |= DT_NOPREFIX;
      if (w.style & SS_EDITCONTROL) format |= DT_EDITCONTROL;
      // DrawText honours DT_VCENTER only together with DT_SINGLELINE, so wrapping has to go.
      if (w.style & SS_CENTERIMAGE) format = (format & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
      switch (w.style & SS_ELLIPSISMASK) {
        case SS_ENDELLIPSIS:
          format = (format & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE | DT_END_ELLIPSIS;
          break;
        case SS_PATHELLIPSIS:
          format = (format & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE | DT_PATH_ELLIPSIS;
          break;
        case SS_WORDELLIPSIS:
          format = (format & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE | DT_WORD_ELLIPSIS;
          break;
      }
      TextLayout::Draw(c_, w.text, Rect(b.x, b.y, b.w, b.h), format, ink, PictureFont{});
      break;
    }
    default:
      break;  // an owner-drawn static draws nothing here
  }
  // The edge goes on last so that the content cannot cover it.
  if (w.style & SS_SUNKEN) c_.Edge(b.x, b.y, b.w, b.h, false);
}

// ---- Buttons -------------------------------------------------------------------------------------

void ControlPainter::Button(const Window& w, const Box& b, uint32_t ink, uint32_t background) {
  const DWORD type = w.style & BS_TYPEMASK;
  const bool enabled = !(w.style & WS_DISABLED);
  const PictureFont font;
  const int line = PictureCanvas::LineHeight(font);
  if (type == BS_GROUPBOX) {
    // The top edge drops by half a text line to run through the middle of the caption; the height
    // shrinks by the same amount, which keeps the bottom edge in place.
    c_.Frame(b.x, b.y + line / 2, b.w, b.h - line / 2, kLight);
    if (w.text.empty()) return;
    const auto lines = TextLayout::Lines(c_, font, w.text, b.w - 16, DT_SINGLELINE);
    const int tw = std::min(b.w - 16, lines.empty() ? 0 : lines[0].width);
    // Wipes a gap in the frame with the parent's colour, 2 pixels wider than the caption on each
    // side. It has to come after the frame and before the text.
    c_.Fill(b.x + 6, b.y, tw + 4, line, background);
    TextLayout::Draw(c_, w.text, Rect(b.x + 8, b.y, tw, line), DT_SINGLELINE, ink, font);
    return;
  }
  const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
  const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  // Only check boxes and radio buttons are asked for a state; a plain push button is therefore
  // never drawn as pressed.
  const UINT state = (check || radio) ? UINT(Send(w.hwnd, BM_GETCHECK)) : BST_UNCHECKED;
  // The text's place and alignment: push buttons centre it, boxes put it beside the box.
  UINT format = (w.style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER is BS_TOP and BS_BOTTOM together,
  // so the masked values are compared for equality instead of tested bit by bit. Zero means the
  // button type's default alignment.
  const DWORD horizontal = w.style & BS_CENTER, vertical = w.style & BS_VCENTER;
  Box text = b;
  // A push-like check box or radio button takes the other branch and shows its checked state as a
  // pressed button.
  if ((check || radio) && !(w.style & BS_PUSHLIKE)) {
    const int by = vertical == BS_TOP      ? b.y + 1
                   : vertical == BS_BOTTOM ? b.y + b.h - kBoxSize - 1
                                           : b.y + (b.h - kBoxSize) / 2;
    const bool right = w.style & BS_LEFTTEXT;
    const int bx = right ? b.x + b.w - kBoxSize : b.x;
    if (radio)
      RadioButton(bx, by, state == BST_CHECKED, enabled);
    else
      CheckBox(bx, by, state, enabled);
    // The box and gap take 17 pixels, so a 100-pixel control leaves 83 for text, starting at 17,
    // or at 0 when BS_LEFTTEXT puts the box on the right.
    text = Box{right ? b.x : b.x + kBoxSize + kBoxGap, b.y, b.w - kBoxSize - kBoxGap, b.h};
    format |= horizontal == BS_CENTER ? DT_CENTER : horizontal == BS_RIGHT ? DT_RIGHT : DT_LEFT;
  } else {
    const bool pressed = state == BST_CHECKED;
    c_.Fill(b.x, b.y, b.w, b.h, !enabled ? 0xCCCCCC : pressed ? 0xCCE4F7 : kButton);
    const bool isDefault = type == BS_DEFPUSHBUTTON;
    c_.Frame(b.x, b.y, b.w, b.h, !enabled ? 0xBFBFBF : pressed ? 0x005499 : isDefault ? kAccent : kButtonBorder);
    // A second frame inside the first makes the default button's border two pixels thick.
    if (isDefault && enabled) c_.Frame(b.x + 1, b.y + 1, b.w - 2, b.h - 2, kAccent);
    text = Box{b.x + 3, b.y + 2, b.w - 6, b.h - 4};
    format |= horizontal == BS_LEFT ? DT_LEFT : horizontal == BS_RIGHT ? DT_RIGHT : DT_CENTER;
  }
  // A single line is centred by DrawText; wrapped lines as a block.
  int top = text.y;
  if (format & DT_SINGLELINE) {
    format |= vertical == BS_TOP ? DT_TOP : vertical == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER;
  } else {
    // Measured with the same width and format as the drawing below, or the block height would not
    // match the wrapped text. Two 16-pixel lines in a 40-pixel area start 4 pixels down.
    const int lines = int(TextLayout::Lines(c_, font, w.text, text.w, format).size());
    const int height = lines * line;
    top = vertical == BS_TOP      ? text.y
          : vertical == BS_BOTTOM ? text.y + text.h - height
                                  : text.y + (text.h - height) / 2;
  }
  // A block taller than its area would start above it; holding the top at text.y keeps the first
  // line visible and lets the end be cut off.
  TextLayout::Draw(c_, w.text, RECT{text.x, std::max(top, text.y), text.x + text.w, text.y + text.h}, format, ink,
                   font);
}

// ---- Edits ---------------------------------------------------------------------------------------

void ControlPainter::Edit(const Window& w, const Box& b, uint32_t ink, uint32_t background) {
  // A plain edit that cannot be typed in takes its parent's background, as a static does; a
  // rich edit keeps its white.
  const bool rich = !IsClass(w, "EDIT");
  // ES_READONLY counts only for the plain class; a rich edit turns plain only when disabled.
  const bool plain = (w.style & WS_DISABLED) || (!rich && (w.style & ES_READONLY));
  Box in = Field(w, b, plain ? background : kWhite);
  std::string text = w.text;
  // One star for each byte replaces the text before any measuring or drawing.
  if (w.style & ES_PASSWORD) text.assign(text.size(), '*');
  const PictureFont font;
  const UINT align = (w.style & ES_CENTER) ? DT_CENTER : (w.style & ES_RIGHT) ? DT_RIGHT : DT_LEFT;
  // DT_NOPREFIX, here and below, keeps an ampersand in the user's text as a character instead of
  // an underline mark.
  if (!(w.style & ES_MULTILINE)) {
    TextLayout::Draw(c_, text, Rect(in.x + 2, in.y, in.w - 4, in.h), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align,
                     ink, font);
    return;
  }
  // Without horizontal scrolling a multi-line edit wraps at word breaks, and breaks a word
  // longer than a line.
  UINT format = DT_NOPREFIX | DT_EXPANDTABS | align;
  if (!(w.style & (ES_AUTOHSCROLL | WS_HSCROLL))) format |= DT_WORDBREAK | DT_EDITCONTROL;
  if (w.style & WS_VSCROLL) {
    // Lines are counted at the width left beside a 17-pixel scroll bar, since wrapping depends on
    // it: an inner width of 200 gives 179 after the 4 pixels of margin.
    const int width = in.w - 4 - 17;
    const int lines = int(TextLayout::Lines(c_, font, text, width, format).size());
    // ScrollBar returns the width to take off, which keeps the text clear of the bar. An inner
    // height of 98 with 16-pixel lines shows 6 lines; the minimum of 1 covers a box lower than one
    // line.
    in.w -= ScrollBar(in, 0, std::max(1, (in.h - 2) / PictureCanvas::LineHeight(font)), lines);
  }
  TextLayout::Draw(c_, text, Rect(in.x + 2, in.y + 1, in.w - 4, in.h - 1), format, ink, font);
}

}  // namespace platform
