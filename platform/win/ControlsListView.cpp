// The list view control ("SysListView32") in report form: columns, items with sub-item texts,
// images, item data and states, check boxes, finding and sorting, with the notifications the
// dialogs route (LVN_ITEMCHANGED on every state or data change, LVN_DELETEITEM,
// LVN_ITEMACTIVATE and LVN_COLUMNCLICK from the user).
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/win/ControlSupport.h"
#include "platform/win/DesktopControls.h"
#include "platform/win/WinCommCtrl.h"

namespace {

// The painter reads title and width back through LVM_GETCOLUMNA.
struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  std::string text;
  int subItem = 0;
};

// The first text is the label. Insert creates it and SetItem only lengthens the list, so texts[0]
// exists for items made here, and Find relies on that. Other sub-items may be missing and then
// read as empty.
struct Item {
  std::vector<std::string> texts;  // by sub-item
  int image = 0;
  LPARAM param = 0;
  // Selection and focus are low bits; the check box is a state image index in bits 12 to 15, where
  // 1 is unchecked and 2 is checked.
  UINT state = 0;
};

struct ListViewState : platform::ControlState {
  std::vector<Column> columns;
  std::vector<Item> items;
  DWORD exStyle = 0;
  // Indexed by the wParam of the image list messages. The handles are just held here; nothing in
  // this class destroys them.
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
};

// Copies at most max - 1 characters and always ends what it writes with a zero. Without a buffer
// or room it writes nothing.
void CopyText(const std::string& text, LPSTR out, int max) {
  if (!out || max <= 0) return;
  size_t n = std::min(text.size(), size_t(max - 1));
  memcpy(out, text.c_str(), n);
  out[n] = '\0';
}

// Takes param by value, so it is read before the parent runs and may remove the item. The parent
// gets the address of the header inside the larger structure, and its answer is not used.
void NotifyItem(HWND hwnd, UINT code, int item, UINT oldState, UINT newState, UINT changed, LPARAM param) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = changed;
  nm.lParam = param;
  platform::SendNotify(hwnd, code, &nm.hdr);
}

// A short-lived view on the window's state, made for one message. The parent may send messages
// back during a notification and so change the items, which is why methods check an index again
// after notifying and should hold no reference to an item across it.
class ListView {
 public:
  ListView(HWND hwnd) : hwnd_(hwnd), s_(platform::ControlStateOf<ListViewState>(hwnd)) {}

  // Indexes come from int(wParam), so a caller's -1 arrives as a negative number and is refused
  // here.
  bool Valid(int i) const { return i >= 0 && i < int(s_->items.size()); }
  bool SingleSel() const { return (platform::WindowStyle(hwnd_) & LVS_SINGLESEL) != 0; }

  // Changes the state bits of one item and reports a change.
  void SetState(int i, UINT state, UINT mask) {
    Item& it = s_->items[size_t(i)];
    // Bits outside the mask are kept. With old 0x2003, state 0 and mask 0x2 the result is 0x2001:
    // the selection goes, while the focus and the check mark stay.
    UINT old = it.state, now = (old & ~mask) | (state & mask);
    // No change sends no notification, so a parent that sets the same state again from its handler
    // does not start a loop.
    if (old == now) return;
    // The others lose their selection before this item gains it, so the parent is not told of two
    // selected items at once. The inner calls only clear a bit and therefore go no deeper.
    if (SingleSel() && (now & LVIS_SELECTED) && !(old & LVIS_SELECTED))
      for (int j = 0; j < int(s_->items.size()); ++j)
        if (j != i && (s_->items[size_t(j)].state & LVIS_SELECTED)) SetState(j, 0, LVIS_SELECTED);
    // Focus belongs to one item in any list, whether or not it allows multiple selection.
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED))
      for (int j = 0; j < int(s_->items.size()); ++j)
        if (j != i && (s_->items[size_t(j)].state & LVIS_FOCUSED)) SetState(j, 0, LVIS_FOCUSED);
    // The item may have moved or gone while the others were told; look it up again.
    if (!Valid(i)) return;
    // Stored before the notification, so a parent that asks for the state in its handler gets the
    // new one.
    s_->items[size_t(i)].state = now;
    NotifyItem(hwnd_, LVN_ITEMCHANGED, i, old, now, LVIF_STATE, s_->items[size_t(i)].param);
  }

  // A list without columns still accepts the label, sub-item 0.
  int SubItemLimit() const { return std::max<int>(1, int(s_->columns.size())); }

  LRESULT SetItem(const LVITEMA* lvi) {
    if (!lvi || !Valid(lvi->iItem) || lvi->iSubItem < 0 || lvi->iSubItem >= SubItemLimit()) return FALSE;
    Item& it = s_->items[size_t(lvi->iItem)];
    if (lvi->mask & LVIF_TEXT) {
      // Sub-items skipped over become empty texts: setting sub-item 3 of an item with one text
      // makes four. A text change sends no notification.
      if (it.texts.size() <= size_t(lvi->iSubItem)) it.texts.resize(size_t(lvi->iSubItem) + 1);
      it.texts[size_t(lvi->iSubItem)] = lvi->pszText ? lvi->pszText : "";
    }
    // Image, data and state belong to the whole item, so they are ignored when another sub-item is
    // addressed.
    if (lvi->iSubItem == 0) {
      if (lvi->mask & LVIF_IMAGE) it.image = lvi->iImage;
      // Data equal to the old is not reported. A real change is sent with the same state as old
      // and new, and LVIF_PARAM tells the parent what changed.
      if ((lvi->mask & LVIF_PARAM) && it.param != lvi->lParam) {
        it.param = lvi->lParam;
        NotifyItem(hwnd_, LVN_ITEMCHANGED, lvi->iItem, it.state, it.state, LVIF_PARAM, it.param);
      }
      if (lvi->mask & LVIF_STATE) SetState(lvi->iItem, lvi->state, lvi->stateMask);
    }
    return TRUE;
  }

  LRESULT GetItem(LVITEMA* lvi) const {
    if (!lvi || !Valid(lvi->iItem)) return FALSE;
    const Item& it = s_->items[size_t(lvi->iItem)];
    // A negative sub-item becomes a huge unsigned number and so gives an empty text, like one that
    // was not set.
    if (lvi->mask & LVIF_TEXT)
      CopyText(size_t(lvi->iSubItem) < it.texts.size() ? it.texts[size_t(lvi->iSubItem)] : "", lvi->pszText,
               lvi->cchTextMax);
    if (lvi->mask & LVIF_IMAGE) lvi->iImage = it.image;
    if (lvi->mask & LVIF_PARAM) lvi->lParam = it.param;
    // Only the bits asked for in stateMask are returned.
    if (lvi->mask & LVIF_STATE) lvi->state = it.state & lvi->stateMask;
    return TRUE;
  }

  LRESULT Insert(const LVITEMA* lvi) {
    if (!lvi || lvi->iSubItem != 0) return -1;
    // An index past the end appends and a negative one inserts at the front; the index really used
    // is returned.
    int at = std::clamp(lvi->iItem, 0, int(s_->items.size()));
    Item it;
    it.texts.push_back((lvi->mask & LVIF_TEXT) && lvi->pszText ? lvi->pszText : "");
    if (lvi->mask & LVIF_IMAGE) it.image = lvi->iImage;
    if (lvi->mask & LVIF_PARAM) it.param = lvi->lParam;
    // Set before the caller's state is applied, so an item starts unchecked unless the caller's
    // mask covers the state image bits.
    if (s_->exStyle & LVS_EX_CHECKBOXES) it.state = INDEXTOSTATEIMAGEMASK(1);
    s_->items.insert(s_->items.begin() + at, it);
    NotifyItem(hwnd_, LVN_INSERTITEM, at, 0, 0, 0, it.param);
    // Applied after the insertion through SetState, so selection and focus rules hold and the
    // parent hears of the change. The index is checked again because LVN_INSERTITEM has just run
    // the parent's code.
    if ((lvi->mask & LVIF_STATE) && Valid(at)) SetState(at, lvi->state, lvi->stateMask);
    return at;
  }

  LRESULT Delete(int i) {
    if (!Valid(i)) return FALSE;
    // Sent while the item is still in the list, so the parent can read it and release what its
    // data refers to.
    NotifyItem(hwnd_, LVN_DELETEITEM, i, 0, 0, 0, s_->items[size_t(i)].param);
    if (Valid(i)) s_->items.erase(s_->items.begin() + i);
    return TRUE;
  }

  LRESULT NextItem(int start, UINT flags) const {
    // The search starts after start, so -1 begins at the first item and passing the last answer
    // continues the search. An item must meet both conditions when both flags are given.
    for (int i = std::max(0, start + 1); i < int(s_->items.size()); ++i) {
      UINT st = s_->items[size_t(i)].state;
      if ((flags & LVNI_SELECTED) && !(st & LVIS_SELECTED)) continue;
      if ((flags & LVNI_FOCUSED) && !(st & LVIS_FOCUSED)) continue;
      return i;
    }
    return -1;
  }

  LRESULT Find(int start, const LVFINDINFOA* fi) const {
    if (!fi) return -1;
    for (int i = std::max(0, start + 1); i < int(s_->items.size()); ++i) {
      const Item& it = s_->items[size_t(i)];
      if ((fi->flags & LVFI_PARAM) && it.param != fi->lParam) continue;
      // The whole label must match, without regard to case. Given with LVFI_PARAM, both tests must
      // hold.
      if ((fi->flags & LVFI_STRING) && strcasecmp(it.texts[0].c_str(), fi->psz ? fi->psz : "") != 0) continue;
      return i;
    }
    return -1;
  }

  // Returns from inside the switch leave handled true, even when the answer is a failure; just
  // messages not listed reach the end and go on to DefWindowProcA.
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    auto& cols = s_->columns;
    switch (msg) {
      case LVM_GETITEMCOUNT: return LRESULT(s_->items.size());
      case LVM_INSERTCOLUMNA: {
        auto* c = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (!c) return -1;
        int at = std::clamp(int(wParam), 0, int(cols.size()));
        Column col;
        if (c->mask & LVCF_FMT) col.fmt = c->fmt;
        if (c->mask & LVCF_WIDTH) col.cx = c->cx;
        if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
        // Without LVCF_SUBITEM the column takes the position it was inserted at.
        col.subItem = (c->mask & LVCF_SUBITEM) ? c->iSubItem : at;
        cols.insert(cols.begin() + at, col);
        return at;
      }
      case LVM_DELETECOLUMN:
        if (int(wParam) < 0 || int(wParam) >= int(cols.size())) return FALSE;
        cols.erase(cols.begin() + long(wParam));
        return TRUE;
      case LVM_GETCOLUMNA:
      case LVM_SETCOLUMNA: {
        auto* c = reinterpret_cast<LVCOLUMNA*>(lParam);
        // The failure for an index past the last column is also what ends the painter's column
        // loop.
        if (!c || int(wParam) < 0 || int(wParam) >= int(cols.size())) return FALSE;
        Column& col = cols[wParam];
        if (msg == LVM_SETCOLUMNA) {
          if (c->mask & LVCF_FMT) col.fmt = c->fmt;
          if (c->mask & LVCF_WIDTH) col.cx = c->cx;
          if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
        } else {
          if (c->mask & LVCF_FMT) c->fmt = col.fmt;
          if (c->mask & LVCF_WIDTH) c->cx = col.cx;
          if (c->mask & LVCF_TEXT) CopyText(col.text, c->pszText, c->cchTextMax);
          if (c->mask & LVCF_SUBITEM) c->iSubItem = col.subItem;
        }
        return TRUE;
      }
      case LVM_GETCOLUMNWIDTH: return int(wParam) >= 0 && int(wParam) < int(cols.size()) ? cols[wParam].cx : 0;
      case LVM_SETCOLUMNWIDTH:
        if (int(wParam) < 0 || int(wParam) >= int(cols.size())) return FALSE;
        cols[wParam].cx = short(LOWORD(lParam));
        return TRUE;
      case LVM_INSERTITEMA: return Insert(reinterpret_cast<const LVITEMA*>(lParam));
      case LVM_SETITEMA: return SetItem(reinterpret_cast<const LVITEMA*>(lParam));
      case LVM_GETITEMA: return GetItem(reinterpret_cast<LVITEMA*>(lParam));
      case LVM_SETITEMTEXTA: {
        auto* lvi = reinterpret_cast<LVITEMA*>(lParam);
        if (!lvi) return FALSE;
        // Works on a copy, so the caller's structure stays as it was. With the mask cut to the
        // text, SetItem touches neither data nor state and sends nothing.
        LVITEMA copy = *lvi;
        copy.mask = LVIF_TEXT;
        copy.iItem = int(wParam);
        return SetItem(&copy);
      }
      case LVM_GETITEMTEXTA: {
        auto* lvi = reinterpret_cast<LVITEMA*>(lParam);
        if (!lvi || !Valid(int(wParam))) return 0;
        const Item& it = s_->items[wParam];
        std::string text = size_t(lvi->iSubItem) < it.texts.size() ? it.texts[size_t(lvi->iSubItem)] : "";
        CopyText(text, lvi->pszText, lvi->cchTextMax);
        // Counts what was put in the buffer, not the stored text: 10 characters read into a buffer
        // of 8 give 7.
        return LRESULT(lvi->pszText ? strlen(lvi->pszText) : 0);
      }
      case LVM_SETITEMSTATE: {
        auto* lvi = reinterpret_cast<const LVITEMA*>(lParam);
        if (!lvi) return FALSE;
        // An index of -1 means all items. Under LVS_SINGLESEL, selecting them all leaves the last
        // one selected, because each new selection clears the one before.
        if (int(wParam) == -1) {
          for (int i = 0; i < int(s_->items.size()); ++i) SetState(i, lvi->state, lvi->stateMask);
          return TRUE;
        }
        if (!Valid(int(wParam))) return FALSE;
        SetState(int(wParam), lvi->state, lvi->stateMask);
        return TRUE;
      }
      case LVM_GETITEMSTATE: return Valid(int(wParam)) ? s_->items[wParam].state & UINT(lParam) : 0;
      case LVM_GETNEXTITEM: return NextItem(int(wParam), UINT(LOWORD(lParam)));
      case LVM_GETSELECTEDCOUNT:
        return std::count_if(s_->items.begin(), s_->items.end(),
                             [](const Item& it) { return (it.state & LVIS_SELECTED) != 0; });
      case LVM_FINDITEMA: return Find(int(wParam), reinterpret_cast<const LVFINDINFOA*>(lParam));
      case LVM_DELETEITEM: return Delete(int(wParam));
      // Goes from the last item to the first, so erasing moves no other items, and the parent gets
      // LVN_DELETEITEM for them one by one.
      case LVM_DELETEALLITEMS:
        while (!s_->items.empty()) Delete(int(s_->items.size()) - 1);
        return TRUE;
      case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare) return FALSE;
        // The callback compares the items' data, not their indexes, and gets wParam as its third
        // argument. Items move whole, with texts and states, and equal ones keep their order.
        std::stable_sort(s_->items.begin(), s_->items.end(), [&](const Item& a, const Item& b) {
          return compare(a.param, b.param, LPARAM(wParam)) < 0;
        });
        return TRUE;
      }
      case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A mask of zero replaces the whole style. Otherwise just the masked bits change: old 0x24
        // with mask 0x20 and value 0 becomes 0x04.
        DWORD old = s_->exStyle, mask = wParam ? DWORD(wParam) : ~DWORD(0);
        s_->exStyle = (old & ~mask) | (DWORD(lParam) & mask);
        // When check boxes are switched on, items without a state image become unchecked, with no
        // notification; an index already set is kept.
        if ((s_->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
          for (Item& it : s_->items)
            if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
        return old;
      }
      case LVM_GETEXTENDEDLISTVIEWSTYLE: return s_->exStyle;
      case LVM_SETIMAGELIST:
      case LVM_GETIMAGELIST: {
        if (wParam > 2) return 0;
        // Read before the new list is stored, so setting returns the previous list and getting
        // returns the current one.
        HIMAGELIST old = s_->images[wParam];
        if (msg == LVM_SETIMAGELIST) s_->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(old);
      }
      // No scroll position is kept, so the answer is whether the item exists.
      case LVM_ENSUREVISIBLE: return Valid(int(wParam));
      // The user's actions.
      case ZBM_USER_SELECT:
      case ZBM_USER_LISTSEL:
      case ZBM_USER_ACTIVATE: {
        int i = int(wParam);
        if (!Valid(i)) return FALSE;
        // ZBM_USER_LISTSEL adds to the selection, while the other two clear it from the other
        // items first. In a single-selection list SetState clears them in either case.
        if (msg != ZBM_USER_LISTSEL)
          for (int j = 0; j < int(s_->items.size()); ++j)
            if (j != i) SetState(j, 0, LVIS_SELECTED);
        if (Valid(i)) SetState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Sent after the selection has changed, so the parent finds the activated item selected.
        // The item may have gone during those notifications, hence the new check.
        if (msg == ZBM_USER_ACTIVATE && Valid(i)) {
          NMITEMACTIVATE nm{};
          nm.iItem = i;
          nm.lParam = s_->items[size_t(i)].param;
          platform::SendNotify(hwnd_, LVN_ITEMACTIVATE, &nm.hdr);
        }
        return TRUE;
      }
      case ZBM_USER_CHECK: {
        int i = int(wParam);
        if (!Valid(i) || !(s_->exStyle & LVS_EX_CHECKBOXES)) return FALSE;
        // Index 2 turns into 1, and anything else into 2. The change goes through SetState, so the
        // parent hears of it as LVN_ITEMCHANGED.
        bool on = (s_->items[size_t(i)].state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
        SetState(i, INDEXTOSTATEIMAGEMASK(on ? 1 : 2), LVIS_STATEIMAGEMASK);
        return TRUE;
      }
      case ZBM_USER_COLUMN: {
        if (int(wParam) < 0 || int(wParam) >= int(cols.size())) return FALSE;
        NMLISTVIEW nm{};
        // A header click concerns no item. The order of the items is left to the parent, which can
        // answer with LVM_SORTITEMS.
        nm.iItem = -1;
        nm.iSubItem = int(wParam);
        platform::SendNotify(hwnd_, LVN_COLUMNCLICK, &nm.hdr);
        return TRUE;
      }
    }
    *handled = false;
    return 0;
  }

 private:
  HWND hwnd_;
  // Shared ownership keeps the state alive until the message is done, even if the window lets go
  // of it during a notification.
  std::shared_ptr<ListViewState> s_;
};

}  // namespace

namespace platform {

// Makes a new ListView for the message; what must last between messages lives in ListViewState,
// held by the window.
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandleOrDefault<ListView>(hwnd, msg, wParam, lParam);
}

}  // namespace platform
