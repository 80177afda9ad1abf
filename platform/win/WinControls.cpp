// The standard controls: buttons, edits, statics, list boxes and combo boxes, with the
// notifications the dialogs rely on. BM_SETCHECK, LB_SETCURSEL and CB_SETCURSEL notify
// nobody; a click (BM_CLICK) changes the state first and then sends BN_CLICKED; WM_SETTEXT on
// an edit sends EN_CHANGE. Further control classes register themselves the same way.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "platform/win/ControlPaint.h"
#include "platform/win/PictureIcons.h"
#include "platform/win/WinCommCtrl.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinWindows.h"
#include "platform/win/WindowManager.h"

using platform::Window;
using platform::WindowManager;

namespace {

// Implements the window procedures of the standard controls and registers their classes. What a
// control remembers beyond its text and style hangs on its window and is made on first use by
// StateOf, while text is stored by the default window procedure. Handlers update the state first
// and then tell the parent through Notify, whose receiver may read the control back at once. List
// boxes and combo boxes pass their messages to one shared routine and give what it does not handle
// to the default procedure. EnsureStandardClasses has to run before windows of these classes are
// created.
struct ButtonState : platform::ControlState {
  UINT check = BST_UNCHECKED;
};

// `selected` serves multiple-selection lists; the single selection is the list's `current` index
// instead.
struct ListItem {
  std::string text;
  LPARAM data = 0;
  bool selected = false;
};

// `current` is an index into `items`, or -1 for no selection, and has to be moved whenever items
// are inserted or removed before it. `limit` is not used by the lists: edits borrow this type to
// keep their text limit.
struct ListState : platform::ControlState {
  std::vector<ListItem> items;
  int current = -1;
  UINT limit = 0;
};

// The cast is unchecked, so a window must be asked for the same T throughout its life. If the
// window cannot be found, the caller gets a fresh state that belongs to nobody: it need not test
// for null, but what it writes there is lost. The shared pointer keeps the state alive for as long
// as a handler holds it.
template <typename T>
std::shared_ptr<T> StateOf(HWND hwnd) {
  std::shared_ptr<T> state;
  WindowManager::With(hwnd, [&](Window& w) {
    if (!w.control) w.control = std::make_shared<T>();
    state = std::static_pointer_cast<T>(w.control);
  });
  return state ? state : std::make_shared<T>();
}

// SendMessageA returns only after the parent has handled the notification, so the control's new
// state must be in place before this call. A control without a parent notifies nobody.
void Notify(HWND ctl, WORD code) {
  auto w = WindowManager::Snapshot(ctl);
  if (w && w->parent)
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), reinterpret_cast<LPARAM>(ctl));
}

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrA(hwnd, GWL_STYLE)); }

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK: return StateOf<ButtonState>(hwnd)->check;
    case BM_SETCHECK: StateOf<ButtonState>(hwnd)->check = UINT(wParam); return 0;
    case BM_GETSTATE: return StateOf<ButtonState>(hwnd)->check;
    case BM_SETSTYLE:
      // Only the low 16 bits, the button's own styles, are replaced; the WS_ bits in the high
      // half, such as WS_GROUP, stay.
      SetWindowLongPtrA(hwnd, GWL_STYLE, LONG_PTR((StyleOf(hwnd) & ~0xFFFFu) | (wParam & 0xFFFF)));
      return 0;
    case BM_CLICK: {
      if (!IsWindowEnabled(hwnd)) return 0;
      auto state = StateOf<ButtonState>(hwnd);
      DWORD type = StyleOf(hwnd) & BS_TYPEMASK;
      // An indeterminate box counts as not checked, so a click makes it checked.
      if (type == BS_AUTOCHECKBOX) state->check = state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
      if (type == BS_AUTO3STATE) state->check = (state->check + 1) % 3;
      if (type == BS_AUTORADIOBUTTON) {
        // Unchecks the other automatic radio buttons of the group.
        HWND parent = GetParent(hwnd);
        auto p = WindowManager::Snapshot(parent);
        if (p) {
          auto& kids = p->children;
          auto at = std::find(kids.begin(), kids.end(), hwnd) - kids.begin();
          // The group starts at the nearest button or other sibling with WS_GROUP, looking back
          // from this one and including it, or else at the first child. For A (WS_GROUP), B, C, D
          // (WS_GROUP), a click on C starts at A, clears A and B and stops at D.
          auto first = at;
          while (first > 0 && !(StyleOf(kids[size_t(first)]) & WS_GROUP)) --first;
          for (auto i = size_t(first); i < kids.size(); ++i) {
            // The first control is exempt, since its own WS_GROUP opens the group and would end
            // the loop at once.
            if (i != size_t(first) && (StyleOf(kids[i]) & WS_GROUP)) break;
            if ((StyleOf(kids[i]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && kids[i] != hwnd)
              SendMessageA(kids[i], BM_SETCHECK, BST_UNCHECKED, 0);
          }
        }
        state->check = BST_CHECKED;
      }
      // Push buttons and the non-automatic check and radio types arrive here with their check
      // state unchanged; setting it is left to the parent.
      Notify(hwnd, BN_CLICKED);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT: {
      // Works on a copy, so upper-casing does not touch the caller's string; null counts as empty
      // text.
      std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (StyleOf(hwnd) & ES_UPPERCASE)
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(toupper(c)); });
      // Calls the default procedure directly, since sending WM_SETTEXT to the window would come
      // back to this case.
      DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      Notify(hwnd, EN_CHANGE);
      return TRUE;
    }
    case EM_SETREADONLY: {
      DWORD style = StyleOf(hwnd);
      SetWindowLongPtrA(hwnd, GWL_STYLE, LONG_PTR(wParam ? (style | ES_READONLY) : (style & ~DWORD(ES_READONLY))));
      return TRUE;
    }
    // The limit is only remembered for EM_GETLIMITTEXT; WM_SETTEXT does not shorten text to it.
    case EM_LIMITTEXT: StateOf<ListState>(hwnd)->limit = UINT(wParam); return 0;
    case EM_GETLIMITTEXT: {
      UINT limit = StateOf<ListState>(hwnd)->limit;
      // A stored 0 means that no limit was set and is answered with this large value.
      return limit ? limit : 0x7FFFFFFE;
    }
    case EM_SETSEL: return 0;
    // No selection is tracked: the answer is an empty selection at the end of the text, which
    // matches EM_REPLACESEL appending there.
    case EM_GETSEL: {
      DWORD len = DWORD(GetWindowTextLengthA(hwnd));
      return MAKELRESULT(len, len);
    }
    case EM_REPLACESEL: {
      int len = GetWindowTextLengthA(hwnd);
      // One character more than the text, because GetWindowTextA also writes the ending zero; the
      // resize below removes it before appending.
      std::string text(size_t(len) + 1, '\0');
      GetWindowTextA(hwnd, text.data(), len + 1);
      text.resize(size_t(len));
      text += lParam ? reinterpret_cast<const char*>(lParam) : "";
      // Goes through WM_SETTEXT above so that the joined text gets the same upper-casing and
      // EN_CHANGE.
      return EditProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct StaticState : platform::ControlState {
  HANDLE image = nullptr;
  UINT type = IMAGE_ICON;
};

// Shows an image; returns the one it replaces.
HANDLE SetStaticImage(HWND hwnd, UINT type, HANDLE image) {
  auto state = StateOf<StaticState>(hwnd);
  // Nothing is freed here: the replaced handle goes back to the sender as the message's result.
  HANDLE old = state->image;
  state->image = image;
  state->type = type;
  return old;
}

// A static's text lives in the window table, under its lock; setting or reading it from
// another thread needs nothing of the static's own thread.
bool StaticText(Window& w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg != WM_SETTEXT && msg != WM_GETTEXT && msg != WM_GETTEXTLENGTH) return false;
  *result = platform::WindowTextMessage(w, msg, wParam, lParam);
  return true;
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      // An image control names its image in its text; it takes the image's size.
      const DWORD style = StyleOf(hwnd), type = style & SS_TYPEMASK;
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // A text such as "#101" names the resource with number 101, a form LoadImageA accepts as it
      // stands. Any other text is left as plain text.
      if ((type == SS_ICON || type == SS_BITMAP) && cs && cs->lpszName && cs->lpszName[0] == '#') {
        const UINT kind = type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
        HANDLE image = LoadImageA(cs->hInstance, cs->lpszName, kind, 0, 0, LR_DEFAULTCOLOR);
        int cx = 0, cy = 0;
        // An image whose size cannot be found is not attached, and the control keeps the size it
        // was created with.
        if (image && platform::PictureIcons::Size(image, &cx, &cy)) {
          SetStaticImage(hwnd, kind, image);
          // With SS_CENTERIMAGE the control keeps its own size instead of taking the image's.
          if (!(style & SS_CENTERIMAGE))
            SetWindowPos(hwnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
      break;
    }
    case STM_SETICON:
      return reinterpret_cast<LRESULT>(SetStaticImage(hwnd, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_SETIMAGE:
      return reinterpret_cast<LRESULT>(SetStaticImage(hwnd, UINT(wParam), reinterpret_cast<HANDLE>(lParam)));
    case STM_GETICON:
    case STM_GETIMAGE: {
      auto state = StateOf<StaticState>(hwnd);
      const UINT want = msg == STM_GETICON ? IMAGE_ICON : UINT(wParam);
      // A request for the other kind of image gets 0, so a bitmap handle is not mistaken for an
      // icon.
      return state->type == want ? reinterpret_cast<LRESULT>(state->image) : 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// List boxes and the list of combo boxes share one implementation; `combo` selects the
// message numbers and what a selection does to the window text.
LRESULT ListMessage(HWND hwnd, bool combo, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  // `handled` is set before any test so that each early return counts as an answer; only falling
  // through to the end clears it.
  auto s = StateOf<ListState>(hwnd);
  const LRESULT err = combo ? CB_ERR : LB_ERR;
  const bool sorted = (StyleOf(hwnd) & (combo ? CBS_SORT : LBS_SORT)) != 0;
  // wParam is unsigned, so an index of -1 turns into a huge number and fails this one test.
  auto valid = [&](WPARAM i) { return i < s->items.size(); };
  // The combo's text is set through the default procedure, not by a message to the combo, so a
  // selection made here sends no CBN_EDITCHANGE. Index -1 blanks the text.
  auto select = [&](int index) {
    s->current = index;
    if (combo) DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(index >= 0 ? s->items[size_t(index)].text.c_str() : ""));
  };
  auto insert = [&](size_t at, const char* text) -> LRESULT {
    ListItem item;
    item.text = text ? text : "";
    // In a sorted list the requested position is ignored. Equal texts are passed over, so a new
    // item lands after them: "B" added to "a", "b", "c" gets index 2.
    if (sorted) {
      at = 0;
      while (at < s->items.size() && strcasecmp(s->items[at].text.c_str(), item.text.c_str()) <= 0) ++at;
    }
    at = std::min(at, s->items.size());
    s->items.insert(s->items.begin() + long(at), item);
    // Keeps the same item selected when one goes in at or before it: with item 2 current, an
    // insert at 1 makes it 3.
    if (s->current >= int(at)) ++s->current;
    return LRESULT(at);
  };
  // The list box and combo box numbers are chosen at run time, so the messages are told apart by
  // comparisons and not by a switch.
  UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING, ins = combo ? CB_INSERTSTRING : LB_INSERTSTRING;
  UINT del = combo ? CB_DELETESTRING : LB_DELETESTRING, reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT;
  UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, setcur = combo ? CB_SETCURSEL : LB_SETCURSEL;
  UINT getcur = combo ? CB_GETCURSEL : LB_GETCURSEL, gettext = combo ? CB_GETLBTEXT : LB_GETTEXT;
  UINT textlen = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, getdata = combo ? CB_GETITEMDATA : LB_GETITEMDATA;
  UINT setdata = combo ? CB_SETITEMDATA : LB_SETITEMDATA, find = combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
  if (msg == add) return insert(s->items.size(), reinterpret_cast<const char*>(lParam));
  // A negative position means the end of the list, and one past the end is clamped in `insert`.
  if (msg == ins) return insert(int(wParam) < 0 ? s->items.size() : size_t(wParam), reinterpret_cast<const char*>(lParam));
  if (msg == del) {
    if (!valid(wParam)) return err;
    s->items.erase(s->items.begin() + long(wParam));
    // Deleting the current item clears the selection, and with it a combo's text. Deleting an
    // earlier one moves the index down: current 3 becomes 2 when item 1 goes.
    if (s->current == int(wParam)) select(-1);
    else if (s->current > int(wParam)) --s->current;
    return LRESULT(s->items.size());
  }
  if (msg == reset) {
    s->items.clear();
    select(-1);
    return 0;
  }
  if (msg == count) return LRESULT(s->items.size());
  if (msg == setcur) {
    if (int(wParam) == -1) {
      select(-1);
      return err;  // as on Windows: clearing the selection answers the error value
    }
    if (!valid(wParam)) return err;
    select(int(wParam));
    return LRESULT(wParam);
  }
  if (msg == getcur) return s->current >= 0 ? s->current : err;
  if (msg == gettext) {
    if (!valid(wParam)) return err;
    const std::string& t = s->items[wParam].text;
    // The sender's buffer must hold the text and its zero, one byte more than the length the
    // text-length message answers.
    if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), t.c_str(), t.size() + 1);
    return LRESULT(t.size());
  }
  if (msg == textlen) return valid(wParam) ? LRESULT(s->items[wParam].text.size()) : err;
  if (msg == getdata) return valid(wParam) ? s->items[wParam].data : err;
  if (msg == setdata) {
    if (!valid(wParam)) return err;
    s->items[wParam].data = lParam;
    return 0;
  }
  if (msg == find) {
    const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    size_t n = s->items.size();
    // The search begins after item wParam, wraps round and tries that item last: with 3 items and
    // wParam 2 it starts at (2 + 1) % 3 = 0. The max keeps an empty list from dividing by zero.
    size_t start = int(wParam) < 0 ? 0 : (size_t(wParam) + 1) % std::max<size_t>(n, 1);
    for (size_t k = 0; k < n; ++k) {
      size_t i = (start + k) % n;
      if (strcasecmp(s->items[i].text.c_str(), text) == 0) return LRESULT(i);
    }
    return err;
  }
  if (!combo) {
    if (msg == LB_SETSEL) {
      auto apply = [&](ListItem& it) { it.selected = wParam != 0; };
      // An index of -1 applies the change to the whole list. Only the `selected` marks change
      // here, not `current`.
      if (int(lParam) == -1)
        std::for_each(s->items.begin(), s->items.end(), apply);
      else if (valid(WPARAM(lParam)))
        apply(s->items[size_t(lParam)]);
      else
        return err;
      return 0;
    }
    if (msg == LB_GETSEL) {
      if (!valid(wParam)) return err;
      const bool multi = (StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
      return multi ? s->items[wParam].selected : int(wParam) == s->current;
    }
    // A single-selection list answers LB_ERR to the multiple-selection queries, as on Windows.
    const bool multiSel = (StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    if (msg == LB_GETSELCOUNT) {
      if (!multiSel) return LB_ERR;
      return LRESULT(std::count_if(s->items.begin(), s->items.end(), [](const ListItem& i) { return i.selected; }));
    }
    if (msg == LB_GETSELITEMS) {
      if (!multiSel) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      LRESULT n = 0;
      // wParam is the room in the sender's array, counted in ints; the loop stops when it is full
      // and the answer is the number written.
      for (size_t i = 0; i < s->items.size() && n < LRESULT(wParam); ++i)
        if (s->items[i].selected) out[n++] = int(i);
      return n;
    }
    // The first item from wParam + 1 on whose text starts with the given text, any letter case.
    if (msg == LB_FINDSTRING) {
      const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      // An empty search text has length 0 and matches the first item tried, whatever it holds.
      size_t n = s->items.size(), len = strlen(text);
      size_t start = int(wParam) < 0 ? 0 : (size_t(wParam) + 1) % std::max<size_t>(n, 1);
      for (size_t k = 0; k < n; ++k) {
        size_t i = (start + k) % n;
        if (strncasecmp(s->items[i].text.c_str(), text, len) == 0) return LRESULT(i);
      }
      return LB_ERR;
    }
  }
  *handled = false;
  return 0;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT painted = 0;
  // Painting gets the first look at each message; what it does not take goes on to the shared list
  // code.
  if (platform::ListBoxPaintMessage(hwnd, msg, wParam, lParam, &painted)) return painted;
  bool handled;
  LRESULT r = ListMessage(hwnd, false, msg, wParam, lParam, &handled);
  return handled ? r : DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool handled;
  LRESULT r = ListMessage(hwnd, true, msg, wParam, lParam, &handled);
  if (handled) return r;
  // The low two bits hold the combo's type. A drop-down list has no edit part, so setting its text
  // goes to the default procedure without a notification; the other types store the text first and
  // then report the change.
  if (msg == WM_SETTEXT && (StyleOf(hwnd) & 0x3) != CBS_DROPDOWNLIST) {
    DefWindowProcA(hwnd, msg, wParam, lParam);
    Notify(hwnd, CBN_EDITCHANGE);
    return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace platform {

void EnsureStandardClasses() {
  static std::once_flag once;
  // Threads that arrive during the first call wait until the classes are registered, so none goes
  // on to create a window too early.
  std::call_once(once, [] {
    struct {
      const char* name;
      WNDPROC proc;
    } classes[] = {{"#32770", DialogClassProc}, {"BUTTON", ButtonProc},    {"EDIT", EditProc},
                   {"STATIC", StaticProc},      {"LISTBOX", ListBoxProc}, {"COMBOBOX", ComboBoxProc}};
    for (auto& c : classes) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = c.proc;
      wc.lpszClassName = c.name;
      RegisterClassA(&wc);
    }
    WindowManager::ServeOnAnyThread(StaticProc, StaticText);
  });
  // Stands outside the once block and so runs on each call.
  EnsureCommonControlClasses();
}

}  // namespace platform
