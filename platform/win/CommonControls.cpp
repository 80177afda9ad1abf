// The small common controls: tab control, up-down control, trackbar, scroll bar, date-time
// picker, progress bar and animation, with their registration. Messages from the program change
// state silently; the user actions of platform/win/DesktopControls.h change it and notify.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "platform/win/ControlSupport.h"
#include "platform/win/DesktopControls.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/WinCommCtrl.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinTime.h"

using platform::ControlStateOf;
using platform::SendNotify;
using platform::WindowStyle;

namespace platform {

// Sends the notification synchronously and hands back the parent's answer, which TCN_SELCHANGING
// and UDN_DELTAPOS use as a veto when it is nonzero. Callers pass the NMHDR inside their larger
// structure, so the parent can read the extra fields and write to them. Without a window or a
// parent the result is 0, which those callers take as consent.
LRESULT SendNotify(HWND ctl, UINT code, NMHDR* header) {
  auto w = WindowManager::Snapshot(ctl);
  if (!w || !w->parent) return 0;
  header->hwndFrom = ctl;
  header->idFrom = UINT_PTR(w->id);
  header->code = code;
  return SendMessageA(w->parent, WM_NOTIFY, WPARAM(w->id), reinterpret_cast<LPARAM>(header));
}

// The WM_COMMAND form: the id goes in the low word, the code in the high word and the control's
// handle in lParam. The parent's answer is dropped, so it cannot refuse anything here.
void SendCommandNotify(HWND ctl, WORD code) {
  auto w = WindowManager::Snapshot(ctl);
  if (w && w->parent)
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), reinterpret_cast<LPARAM>(ctl));
}

DWORD WindowStyle(HWND hwnd) { return DWORD(GetWindowLongPtrA(hwnd, GWL_STYLE)); }

std::string WindowText(HWND hwnd) {
  int len = GetWindowTextLengthA(hwnd);
  // One byte more than the reported length leaves room for the terminator. The string is then cut
  // at its first NUL, so the terminator and any unused bytes do not stay in the result.
  std::string text(size_t(len) + 1, '\0');
  GetWindowTextA(hwnd, text.data(), len + 1);
  text.resize(strlen(text.c_str()));
  return text;
}

}  // namespace platform

namespace {

// Sends a scroll message (WM_HSCROLL or WM_VSCROLL) from a control to its parent.
void SendScroll(HWND ctl, bool vertical, int code, int pos) {
  // The position travels in the high word of wParam, so only its low 16 bits arrive: 70000 reaches
  // the parent as 4464. A control without a parent sends nothing.
  HWND parent = GetParent(ctl);
  if (parent)
    SendMessageA(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(ctl));
}

// The thumb was moved to pos and let go (SB_THUMBPOSITION and TB_THUMBPOSITION are both 4).
void SendThumbMoved(HWND ctl, bool vertical, int pos) {
  // Callers store the new position before this, so a parent that asks the control from its handler
  // reads the same value.
  SendScroll(ctl, vertical, SB_THUMBPOSITION, pos);
  SendScroll(ctl, vertical, SB_ENDSCROLL, pos);
}

// ---- Tab control --------------------------------------------------------------------------
struct TabItem {
  std::string text;
  LPARAM param = 0;
};
// The selected index is -1 when no tab is selected. Inserting and deleting shift it so that it
// stays on the same tab.
struct TabState : platform::ControlState {
  std::vector<TabItem> items;
  int current = -1;
};

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = ControlStateOf<TabState>(hwnd);
  // Taken before the message changes the list, so for an insert or a delete it is the old number
  // of tabs.
  const int count = int(s->items.size());
  switch (msg) {
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMA: {
      auto* item = reinterpret_cast<const TCITEMA*>(lParam);
      if (!item) return -1;
      // An index past the end appends and a negative one inserts at the front: with 3 tabs, 10
      // becomes 3.
      int at = std::clamp(int(wParam), 0, count);
      TabItem t;
      if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
      if (item->mask & TCIF_PARAM) t.param = item->lParam;
      s->items.insert(s->items.begin() + at, t);
      // While no tab is selected, an insert selects tab 0. Otherwise an insert at or before the
      // selected tab pushes it along: with tab 1 selected, inserting at 1 makes it 2.
      if (s->current < 0) s->current = 0;
      else if (s->current >= at) ++s->current;
      return at;
    }
    case TCM_GETITEMA:
    case TCM_SETITEMA: {
      auto* item = reinterpret_cast<TCITEMA*>(lParam);
      if (!item || int(wParam) < 0 || int(wParam) >= count) return FALSE;
      TabItem& t = s->items[wParam];
      // Get and set share the checks above. The mask decides which fields are moved, and the
      // others stay untouched on both sides.
      if (msg == TCM_SETITEMA) {
        if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
        if (item->mask & TCIF_PARAM) t.param = item->lParam;
      } else {
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
          // cchTextMax counts the terminator, so a buffer of 4 receives "Hel" from "Hello".
          size_t n = std::min(t.text.size(), size_t(item->cchTextMax - 1));
          memcpy(item->pszText, t.text.c_str(), n);
          item->pszText[n] = '\0';
        }
        if (item->mask & TCIF_PARAM) item->lParam = t.param;
      }
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (int(wParam) < 0 || int(wParam) >= count) return FALSE;
      s->items.erase(s->items.begin() + long(wParam));
      // Deleting the selected tab leaves none selected rather than moving to a neighbour. Deleting
      // an earlier one lowers the index by one to stay on the same tab.
      if (s->current == int(wParam)) s->current = -1;
      else if (s->current > int(wParam)) --s->current;
      return TRUE;
    case TCM_DELETEALLITEMS:
      s->items.clear();
      s->current = -1;
      return TRUE;
    case TCM_GETCURSEL: return s->current;
    case TCM_SETCURSEL: {
      // The result -1 means either a bad index or that no tab was selected before.
      if (int(wParam) < 0 || int(wParam) >= count) return -1;
      int old = s->current;
      s->current = int(wParam);
      return old;
    }
    // The parent is asked while the old tab is still selected, and a nonzero answer keeps it. The
    // index changes before TCN_SELCHANGE goes out, so a handler that sends TCM_GETCURSEL gets the
    // new tab. Choosing the tab already selected sends nothing.
    case ZBM_USER_SELECT: {
      if (int(wParam) < 0 || int(wParam) >= count || int(wParam) == s->current) return FALSE;
      NMHDR hdr{};
      if (SendNotify(hwnd, TCN_SELCHANGING, &hdr)) return FALSE;
      s->current = int(wParam);
      SendNotify(hwnd, TCN_SELCHANGE, &hdr);
      return TRUE;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// ---- Up-down control ---------------------------------------------------------------------------
struct UpDownState : platform::ControlState {
  int lower = 100;  // the control's defaults: 100 at the bottom, 0 at the top
  int upper = 0;
  int pos = 0;
  // The window that shows the number, or null. It is only a handle and may outlive its window,
  // which is why it is tested with IsWindow before the text is set.
  HWND buddy = nullptr;
};

// The ends may come in either order, as the up-down control's default of 100 to 0 does, while
// std::clamp needs the smaller one first.
int ClampToRange(int value, int a, int b) { return std::clamp(value, std::min(a, b), std::max(a, b)); }

// Does nothing unless the control has UDS_SETBUDDYINT and a living buddy. The number is written in
// plain decimal digits, without separators.
void ShowInBuddy(HWND hwnd, const UpDownState& s) {
  if ((WindowStyle(hwnd) & UDS_SETBUDDYINT) && s.buddy && IsWindow(s.buddy))
    SetWindowTextA(s.buddy, std::to_string(s.pos).c_str());
}

// Reads the buddy's number; false when the text is no whole number inside the range.
bool ReadBuddy(const UpDownState& s, int* value) {
  std::string text = platform::WindowText(s.buddy);
  // Commas are dropped as thousands separators, so "1,234" reads as 1234.
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  if (text.empty()) return false;
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 10);
  // Text left over after the digits, as in "12a", fails. A number outside the range fails too
  // instead of being clamped, and `*value` then keeps what it had.
  if (*end || v < std::min(s.lower, s.upper) || v > std::max(s.lower, s.upper)) return false;
  *value = int(v);
  return true;
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = ControlStateOf<UpDownState>(hwnd);
  switch (msg) {
    case WM_CREATE:
      // The buddy is the sibling just before this control in the parent's child list, so it has to
      // be created first. A control that is the first child gets none.
      if (WindowStyle(hwnd) & UDS_AUTOBUDDY) {
        auto parent = platform::WindowManager::Snapshot(GetParent(hwnd));
        if (parent) {
          auto at = std::find(parent->children.begin(), parent->children.end(), hwnd);
          if (at != parent->children.end() && at != parent->children.begin()) s->buddy = *(at - 1);
        }
      }
      break;
    case UDM_SETRANGE:
      // The low word is the upper end and the high word the lower end, both signed: 0xFFFF means
      // -1. The position is pulled into the new range without rewriting the buddy's text.
      s->upper = short(LOWORD(lParam));
      s->lower = short(HIWORD(lParam));
      s->pos = ClampToRange(s->pos, s->lower, s->upper);
      return 0;
    case UDM_SETRANGE32:
      // The order is the reverse of UDM_SETRANGE: the lower end comes first, in wParam, and both
      // ends are full integers.
      s->lower = int(wParam);
      s->upper = int(lParam);
      s->pos = ClampToRange(s->pos, s->lower, s->upper);
      return 0;
    case UDM_GETRANGE: return MAKELRESULT(s->upper, s->lower);
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = s->pos;
      // UDM_SETPOS carries a signed 16-bit value in the low word, UDM_SETPOS32 a whole integer.
      // The result is the position stored before, without looking at what the buddy shows.
      s->pos = ClampToRange(msg == UDM_SETPOS ? int(short(LOWORD(lParam))) : int(lParam), s->lower, s->upper);
      ShowInBuddy(hwnd, *s);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      // The user may have typed into the buddy, so its text is read first and becomes the
      // position. Text that cannot be read keeps the stored position and sets the error, reported
      // through lParam by UDM_GETPOS32 and in the high word by UDM_GETPOS.
      bool error = false;
      if ((WindowStyle(hwnd) & UDS_SETBUDDYINT) && s->buddy && IsWindow(s->buddy)) {
        int v = 0;
        if (ReadBuddy(*s, &v)) s->pos = v;
        else error = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = error;
        return s->pos;
      }
      return MAKELRESULT(s->pos, error ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      // The new buddy's text is left alone until the next position change shows a number in it.
      HWND old = s->buddy;
      s->buddy = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(s->buddy);
    case ZBM_USER_STEP: {
      // An arrow pressed int(wParam) times (negative: the down arrow).
      if ((WindowStyle(hwnd) & UDS_SETBUDDYINT) && s->buddy) {
        // A number typed into the buddy counts as the starting point, so that the step does not go
        // back to an older stored value.
        int v = 0;
        if (ReadBuddy(*s, &v)) s->pos = v;
      }
      // The up arrow moves towards `upper`, whichever end is larger. With the default range of 100
      // to 0, one press up is -1 and takes 50 to 49.
      int delta = int(wParam) * (s->upper >= s->lower ? 1 : -1);
      NMUPDOWN nm{};
      nm.iPos = s->pos;
      nm.iDelta = delta;
      // The parent can refuse with a nonzero answer or change iDelta, which is read back below.
      // The sum is clamped and does not wrap: in a range of 0 to 100, 99 plus 5 stops at 100.
      if (SendNotify(hwnd, UDN_DELTAPOS, &nm.hdr)) return FALSE;
      s->pos = ClampToRange(s->pos + nm.iDelta, s->lower, s->upper);
      ShowInBuddy(hwnd, *s);
      SendThumbMoved(hwnd, !(WindowStyle(hwnd) & UDS_HORZ), s->pos);
      return TRUE;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// ---- Trackbar ------------------------------------------------------------------------------------
struct TrackbarState : platform::ControlState {
  int min = 0, max = 100, pos = 0;
};

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = ControlStateOf<TrackbarState>(hwnd);
  switch (msg) {
    case TBM_GETPOS: return s->pos;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_SETRANGE:
      // Both ends are signed 16-bit values, so a range may start below zero.
      s->min = short(LOWORD(lParam));
      s->max = short(HIWORD(lParam));
      s->pos = ClampToRange(s->pos, s->min, s->max);
      return 0;
    // Setting one end alone can put it past the other for a moment. ClampToRange sorts the ends,
    // so with a maximum of 100 and a new minimum of 150, position 0 becomes 100.
    case TBM_SETRANGEMIN: s->min = int(lParam); s->pos = ClampToRange(s->pos, s->min, s->max); return 0;
    case TBM_SETRANGEMAX: s->max = int(lParam); s->pos = ClampToRange(s->pos, s->min, s->max); return 0;
    case TBM_SETPOS: s->pos = ClampToRange(int(lParam), s->min, s->max); return 0;
    case ZBM_USER_SETPOS: {
      // Stored and clamped first, so the scroll messages carry the position really reached and not
      // the one asked for.
      s->pos = ClampToRange(int(wParam), s->min, s->max);
      SendThumbMoved(hwnd, (WindowStyle(hwnd) & TBS_VERT) != 0, s->pos);
      return TRUE;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// ---- Scroll bar ------------------------------------------------------------------------------------
struct ScrollState : platform::ControlState {
  int min = 0, max = 0, pos = 0;
  // The size of the visible part in range units. It shortens how far the thumb can go, and 0 means
  // no page.
  UINT page = 0;
  UINT arrows = ESB_ENABLE_BOTH;
};

// The last position the thumb can reach: a range of 0 to 99 with a page of 10 stops at 90, and
// with page 0 at 99. It is never below the minimum, which keeps the bounds given to std::clamp in
// order.
int ScrollLimit(const ScrollState& s) { return std::max(s.min, s.max - (s.page ? int(s.page) - 1 : 0)); }

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = ControlStateOf<ScrollState>(hwnd);
  switch (msg) {
    case SBM_SETPOS: {
      int old = s->pos;
      s->pos = std::clamp(int(wParam), s->min, ScrollLimit(*s));
      return old;
    }
    case SBM_GETPOS: return s->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
      s->min = int(wParam);
      s->max = int(lParam);
      s->pos = std::clamp(s->pos, s->min, ScrollLimit(*s));
      return s->pos;
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->max;
      return 0;
    case SBM_ENABLE_ARROWS: s->arrows = UINT(wParam); return TRUE;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!si) return s->pos;
      // The steps depend on this order: the page is limited by the new range, and the position by
      // both.
      if (si->fMask & SIF_RANGE) {
        s->min = si->nMin;
        s->max = si->nMax;
      }
      // A page cannot exceed the number of positions, 100 for a range of 0 to 99. At that size
      // only the minimum is left as a position.
      if (si->fMask & SIF_PAGE) s->page = std::min(si->nPage, UINT(std::max(0, s->max - s->min + 1)));
      if (si->fMask & SIF_POS) s->pos = si->nPos;
      // Done even when no position was given, because a new range or page can leave the old one
      // outside. Asking for 95 in 0 to 99 with a page of 10 gives 90.
      s->pos = std::clamp(s->pos, s->min, ScrollLimit(*s));
      return s->pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!si) return FALSE;
      if (si->fMask & SIF_RANGE) {
        si->nMin = s->min;
        si->nMax = s->max;
      }
      if (si->fMask & SIF_PAGE) si->nPage = s->page;
      if (si->fMask & SIF_POS) si->nPos = s->pos;
      // No separate drag position is kept, so the tracking position is the current one.
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s->pos;
      return TRUE;
    }
    case ZBM_USER_SCROLL:
      // A scroll bar moves nothing by itself: the parent hears the request and sets the
      // position; letting go of the mouse ends the scroll.
      SendScroll(hwnd, (WindowStyle(hwnd) & SBS_VERT) != 0, int(wParam), int(lParam));
      // SB_THUMBTRACK is sent while the thumb is still held, so no end follows it, and
      // SB_ENDSCROLL must not be sent twice.
      if (int(wParam) != SB_THUMBTRACK && int(wParam) != SB_ENDSCROLL)
        SendScroll(hwnd, (WindowStyle(hwnd) & SBS_VERT) != 0, SB_ENDSCROLL, 0);
      return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Guards the scroll functions below, which serve only scroll bar controls. A failed class name
// lookup counts as no scroll bar.
bool IsScrollBarControl(HWND hwnd) {
  char cls[32] = "";
  return GetClassNameA(hwnd, cls, sizeof cls) && strcasecmp(cls, WC_SCROLLBARA) == 0;
}

// ---- Date-time picker ---------------------------------------------------------------------------------
struct DateTimeState : platform::ControlState {
  SYSTEMTIME time{};
  // Set while the user or the program has chosen no date. `time` keeps its last value meanwhile.
  bool none = false;
  DWORD rangeFlags = 0;
  SYSTEMTIME range[2]{};
  bool initialised = false;
};

// Tuples compare from the first element on, so the year decides before the month and so on. The
// day of the week is left out, as it says nothing about which time is earlier.
auto TimeKey(const SYSTEMTIME& t) {
  return std::make_tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

bool InRange(const DateTimeState& s, const SYSTEMTIME& t) {
  // Both limits belong to the range themselves, and a limit whose flag is not set does not apply.
  if ((s.rangeFlags & GDTR_MIN) && TimeKey(t) < TimeKey(s.range[0])) return false;
  if ((s.rangeFlags & GDTR_MAX) && TimeKey(s.range[1]) < TimeKey(t)) return false;
  return true;
}

LRESULT CALLBACK DateTimeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = ControlStateOf<DateTimeState>(hwnd);
  // The first message of whatever kind sets the time to the current local time, so it is valid
  // before any branch reads or compares it.
  if (!s->initialised) {
    GetLocalTime(&s->time);
    s->initialised = true;
  }
  switch (msg) {
    case DTM_GETSYSTEMTIME:
      // The caller's structure is not written in this case, so it has to look at the result first.
      if (s->none) return GDT_NONE;
      if (lParam) *reinterpret_cast<SYSTEMTIME*>(lParam) = s->time;
      return GDT_VALID;
    case DTM_SETSYSTEMTIME:
    case ZBM_USER_SETTIME: {
      if (wParam == GDT_NONE) {
        // Choosing no date is possible only for a control with the DTS_SHOWNONE style.
        if (!(WindowStyle(hwnd) & DTS_SHOWNONE)) return FALSE;
        s->none = true;
      } else {
        auto* t = reinterpret_cast<const SYSTEMTIME*>(lParam);
        // A time outside the range is refused and the old one stays, whereas DTM_SETRANGE below
        // moves the time to the nearest limit.
        if (!t || !InRange(*s, *t)) return FALSE;
        s->time = *t;
        s->none = false;
      }
      // Only the user's change notifies. With GDT_NONE the time sent along is the last one held,
      // so dwFlags tells whether it counts.
      if (msg == ZBM_USER_SETTIME) {
        NMDATETIMECHANGE nm{};
        nm.dwFlags = s->none ? GDT_NONE : GDT_VALID;
        nm.st = s->time;
        SendNotify(hwnd, DTN_DATETIMECHANGE, &nm.nmhdr);
      }
      return TRUE;
    }
    case DTM_GETRANGE:
      // Copies both limits whatever the flags, so the caller needs room for two SYSTEMTIMEs. The
      // returned flags tell which of them apply.
      if (lParam) memcpy(reinterpret_cast<SYSTEMTIME*>(lParam), s->range, sizeof s->range);
      return s->rangeFlags;
    case DTM_SETRANGE: {
      auto* r = reinterpret_cast<const SYSTEMTIME*>(lParam);
      // A null pointer removes both limits.
      s->rangeFlags = r ? DWORD(wParam) & (GDTR_MIN | GDTR_MAX) : 0;
      if (r) memcpy(s->range, r, sizeof s->range);
      if ((s->rangeFlags & GDTR_MIN) && TimeKey(s->time) < TimeKey(s->range[0])) s->time = s->range[0];
      if ((s->rangeFlags & GDTR_MAX) && TimeKey(s->range[1]) < TimeKey(s->time)) s->time = s->range[1];
      return TRUE;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// ---- Progress bar and animation ------------------------------------------------------------------------
struct ProgressState : platform::ControlState {
  int low = 0, high = 100, pos = 0, step = 10;
};

// A bar's messages, served on the window under the table's lock from whichever thread sends
// them (WindowManager::ServeOnAnyThread).
bool ProgressMessage(platform::Window& w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The test relies on the progress bar's messages being numbered without a gap from PBM_SETRANGE
  // to PBM_GETPOS. False leaves the message to the default processing.
  if (msg < PBM_SETRANGE || msg > PBM_GETPOS) return false;
  // The state is made by the first bar message that arrives.
  if (!w.control) w.control = std::make_shared<ProgressState>();
  const platform::ControlState& held = *w.control;
  // The exact type is checked before the cast below, so a window holding another control's state
  // is turned away.
  if (typeid(held) != typeid(ProgressState)) return false;
  ProgressState* s = static_cast<ProgressState*>(w.control.get());
  // Returns the old range packed as low and high words, and moves the position into the new range,
  // whose ends may be in either order.
  auto setRange = [&](int low, int high) {
    LRESULT old = MAKELRESULT(s->low, s->high);
    s->low = low;
    s->high = high;
    s->pos = std::clamp(s->pos, std::min(low, high), std::max(low, high));
    return old;
  };
  auto setPos = [&](int pos) {
    int old = s->pos;
    s->pos = std::clamp(pos, std::min(s->low, s->high), std::max(s->low, s->high));
    return old;
  };
  switch (msg) {
    // These words are taken as unsigned, unlike the trackbar's, so negative ends need
    // PBM_SETRANGE32.
    case PBM_SETRANGE: *result = setRange(LOWORD(lParam), HIWORD(lParam)); break;
    case PBM_SETRANGE32: *result = setRange(int(wParam), int(lParam)); break;
    case PBM_SETPOS: *result = setPos(int(wParam)); break;
    // Stops at the ends where PBM_STEPIT starts over: in 0 to 100, 95 plus 10 gives 100 here.
    case PBM_DELTAPOS: *result = setPos(s->pos + int(wParam)); break;
    case PBM_SETSTEP:
      *result = s->step;
      s->step = int(wParam);
      break;
    case PBM_STEPIT: {
      // Past the end the bar starts over from the beginning.
      int old = s->pos, next = s->pos + s->step;
      // In a range of 0 to 100, a step of 10 from 95 reaches 105 and becomes 5. Requiring high
      // above low keeps the divisor from being zero.
      if (next > s->high && s->high > s->low) next = s->low + (next - s->high) % (s->high - s->low);
      s->pos = next;
      *result = old;
      break;
    }
    // The structure is optional. The result is the low end when wParam is nonzero and the high end
    // otherwise.
    case PBM_GETRANGE:
      if (lParam) {
        reinterpret_cast<PBRANGE*>(lParam)->iLow = s->low;
        reinterpret_cast<PBRANGE*>(lParam)->iHigh = s->high;
      }
      *result = wParam ? s->low : s->high;
      break;
    case PBM_GETPOS: *result = s->pos; break;
  }
  return true;
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The bar has no message switch of its own here: ProgressMessage does the work, and only what it
  // declines reaches DefWindowProc.
  if (platform::WindowManager::ServeLocked(hwnd, ProgressMessage, msg, wParam, lParam, &result)) return result;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct AnimateState : platform::ControlState {
  // The resource id of the open clip, 0 when none is open.
  int opened = 0;
};

LRESULT CALLBACK AnimateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = ControlStateOf<AnimateState>(hwnd);
  switch (msg) {
    case ACM_OPENA: {
      // Opening nothing closes the clip.
      if (!lParam) {
        s->opened = 0;
        return TRUE;
      }
      DWORD error = 0;
      // Only a clip given by resource id can be opened. A name or path skips the lookup, so
      // `error` stays 0 and the general not-found code is set. A failed open leaves the earlier
      // clip open.
      if (!IS_INTRESOURCE(reinterpret_cast<LPCSTR>(lParam)) ||
          !platform::ResourceTable::Get().FindImage("AVI", int(lParam), &error)) {
        SetLastError(error ? error : DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
        return FALSE;
      }
      s->opened = int(lParam);
      return TRUE;
    }
    // Nothing is played: both messages only report whether a clip is open.
    case ACM_PLAY:
    case ACM_STOP: return s->opened != 0;
    case ACM_ZB_GETOPENED: return s->opened;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

// ---- Scroll functions ----------------------------------------------------------------------------------
int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL) {
  if (nBar != SB_CTL || !IsScrollBarControl(hwnd)) return 0;
  // The result is the position after clamping, which may differ from the one in lpsi.
  return int(SendMessageA(hwnd, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(lpsi)));
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (nBar != SB_CTL || !IsScrollBarControl(hwnd)) return FALSE;
  return BOOL(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  if (nBar != SB_CTL || !IsScrollBarControl(hWnd)) return 0;
  // Returns the position before the change, unlike SetScrollInfo. 0 can also mean that the window
  // is no scroll bar control.
  return int(SendMessageA(hWnd, SBM_SETPOS, WPARAM(nPos), bRedraw));
}

int GetScrollPos(HWND hWnd, int nBar) {
  if (nBar != SB_CTL || !IsScrollBarControl(hWnd)) return 0;
  return int(SendMessageA(hWnd, SBM_GETPOS, 0, 0));
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL) {
  if (nBar != SB_CTL || !IsScrollBarControl(hWnd)) return FALSE;
  SendMessageA(hWnd, SBM_SETRANGE, WPARAM(nMinPos), nMaxPos);
  return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  if (nBar != SB_CTL || !IsScrollBarControl(hWnd)) return FALSE;
  // Either pointer may be null, since the control tests each before writing.
  SendMessageA(hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
  return TRUE;
}

BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  if (wSBflags != SB_CTL || !IsScrollBarControl(hWnd)) return FALSE;
  return BOOL(SendMessageA(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
}

void InitCommonControls() { platform::EnsureCommonControlClasses(); }

// The requested class set is not looked at: all the classes are registered whichever ones are
// named.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
  platform::EnsureCommonControlClasses();
  return TRUE;
}

namespace platform {

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void EnsureCommonControlClasses() {
  static std::once_flag once;
  // Later calls, also from several threads at once, find the classes registered and do nothing
  // more.
  std::call_once(once, [] {
    struct {
      const char* name;
      WNDPROC proc;
    } classes[] = {{WC_TABCONTROLA, TabProc},        {UPDOWN_CLASSA, UpDownProc},     {TRACKBAR_CLASSA, TrackbarProc},
                   {WC_SCROLLBARA, ScrollBarProc},   {DATETIMEPICK_CLASSA, DateTimeProc}, {PROGRESS_CLASSA, ProgressProc},
                   {ANIMATE_CLASSA, AnimateProc},    {WC_LISTVIEWA, ListViewProc},    {WC_TREEVIEWA, TreeViewProc}};
    for (auto& c : classes) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = c.proc;
      wc.lpszClassName = c.name;
      RegisterClassA(&wc);
    }
    // Pairs the bar's window procedure with its handler, the same one ProgressProc uses, so both
    // routes work on one state.
    WindowManager::ServeOnAnyThread(ProgressProc, ProgressMessage);
  });
}

}  // namespace platform
