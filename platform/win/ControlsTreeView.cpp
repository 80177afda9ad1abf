// The tree view control ("SysTreeView32"): items with texts, images, item data, check states
// and children, expansion with the first-expansion notification that lazy filling relies on,
// selection with its notifications (expanding the collapsed items above the selected one), deletion with TVN_DELETEITEM per item, and one-level sorting.
#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>
#include <vector>

#include "platform/win/ControlSupport.h"
#include "platform/win/DesktopControls.h"
#include "platform/win/WinCommCtrl.h"

namespace {

struct Node {
  HTREEITEM parent = nullptr;  // nullptr: a top-level item
  std::vector<HTREEITEM> children;
  std::string text;
  int image = 0, selectedImage = 0;
  int cChildren = 0;  // the TVIF_CHILDREN count the program declared (1: has children to come)
  LPARAM param = 0;
  UINT state = 0;     // TVIS_EXPANDED, TVIS_EXPANDEDONCE and the state image bits
};

struct TreeViewState : platform::ControlState {
  std::map<HTREEITEM, Node> nodes;
  std::vector<HTREEITEM> roots;
  HTREEITEM selected = nullptr;
  uintptr_t nextHandle = 0x1000;
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
};

class TreeView {
 public:
  explicit TreeView(HWND hwnd) : hwnd_(hwnd), s_(platform::ControlStateOf<TreeViewState>(hwnd)) {}

  Node* Find(HTREEITEM h) {
    auto it = s_->nodes.find(h);
    return it == s_->nodes.end() ? nullptr : &it->second;
  }
  std::vector<HTREEITEM>& Siblings(HTREEITEM parent) { return parent ? s_->nodes[parent].children : s_->roots; }

  void Describe(HTREEITEM h, TVITEMA* out) {
    *out = TVITEMA{};
    out->mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    out->hItem = h;
    if (Node* n = Find(h)) {
      out->lParam = n->param;
      out->state = n->state | (h == s_->selected ? TVIS_SELECTED : 0);
    }
  }

  LRESULT Insert(const TVINSERTSTRUCTA* tis) {
    if (!tis) return 0;
    HTREEITEM parent = tis->hParent == TVI_ROOT ? nullptr : tis->hParent;
    if (parent && !Find(parent)) return 0;
    const TVITEMA& item = tis->item;
    HTREEITEM h = reinterpret_cast<HTREEITEM>(s_->nextHandle++);
    Node n;
    n.parent = parent;
    if ((item.mask & TVIF_TEXT) && item.pszText) n.text = item.pszText;
    if (item.mask & TVIF_IMAGE) n.image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE) n.selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_PARAM) n.param = item.lParam;
    if (item.mask & TVIF_CHILDREN) n.cChildren = item.cChildren;
    if (item.mask & TVIF_STATE) n.state = item.state & item.stateMask & ~UINT(TVIS_SELECTED);
    if ((platform::WindowStyle(hwnd_) & TVS_CHECKBOXES) && !(n.state & TVIS_STATEIMAGEMASK))
      n.state |= INDEXTOSTATEIMAGEMASK(1);
    std::string text = n.text;
    s_->nodes[h] = n;
    auto& sib = Siblings(parent);
    auto at = sib.end();
    if (tis->hInsertAfter == TVI_FIRST) {
      at = sib.begin();
    } else if (tis->hInsertAfter == TVI_SORT) {
      at = std::find_if(sib.begin(), sib.end(),
                        [&](HTREEITEM o) { return strcasecmp(s_->nodes[o].text.c_str(), text.c_str()) > 0; });
    } else if (tis->hInsertAfter != TVI_LAST) {
      auto after = std::find(sib.begin(), sib.end(), tis->hInsertAfter);
      if (after != sib.end()) at = after + 1;
    }
    sib.insert(at, h);
    return reinterpret_cast<LRESULT>(h);
  }

  void DeleteTree(HTREEITEM h) {
    Node* n = Find(h);
    if (!n) return;
    std::vector<HTREEITEM> kids = n->children;
    for (HTREEITEM k : kids) DeleteTree(k);
    NMTREEVIEWA nm{};
    Describe(h, &nm.itemOld);
    platform::SendNotify(hwnd_, TVN_DELETEITEM, &nm.hdr);
    if (!(n = Find(h))) return;
    auto& sib = Siblings(n->parent);
    sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
    if (s_->selected == h) s_->selected = nullptr;
    s_->nodes.erase(h);
  }

  LRESULT Expand(HTREEITEM h, UINT how, bool byUser) {
    Node* n = Find(h);
    if (!n) return FALSE;
    bool expanded = (n->state & TVIS_EXPANDED) != 0;
    how &= TVE_TOGGLE;
    if (how == TVE_TOGGLE) how = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (how == TVE_COLLAPSE) {
      n->state &= ~UINT(TVIS_EXPANDED);
      return TRUE;
    }
    if (how != TVE_EXPAND) return FALSE;
    if (n->children.empty() && n->cChildren != 1) return FALSE;
    NMTREEVIEWA nm{};
    nm.action = TVE_EXPAND;
    if (!(n->state & TVIS_EXPANDEDONCE) || byUser) {
      Describe(h, &nm.itemNew);
      if (platform::SendNotify(hwnd_, TVN_ITEMEXPANDING, &nm.hdr)) return FALSE;
      if (!(n = Find(h))) return FALSE;
      n->state |= TVIS_EXPANDEDONCE;
    }
    n->state |= TVIS_EXPANDED;
    if (byUser) {
      Describe(h, &nm.itemNew);
      platform::SendNotify(hwnd_, TVN_ITEMEXPANDED, &nm.hdr);
    }
    return TRUE;
  }

  // Expands the collapsed items above `h`, outermost first, as the user would to reach it, so
  // each sends its expansion notifications (a lazily filled parent is filled on the way down).
  // False when `h` went away meanwhile; `expanded` tells whether any item was expanded.
  bool ExpandParents(HTREEITEM h, bool* expanded = nullptr) {
    std::vector<HTREEITEM> above;
    for (Node* n = Find(h); n && n->parent; n = Find(n->parent)) above.push_back(n->parent);
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
      Node* n = Find(*it);
      if (!n || (n->state & TVIS_EXPANDED)) continue;
      if (Expand(*it, TVE_EXPAND, true) && expanded) *expanded = true;
    }
    return Find(h) != nullptr;
  }

  LRESULT Select(HTREEITEM h, UINT action) {
    if (h && !Find(h)) return FALSE;
    if (h == s_->selected) return !h || ExpandParents(h);
    NMTREEVIEWA nm{};
    nm.action = action;
    Describe(s_->selected, &nm.itemOld);
    Describe(h, &nm.itemNew);
    if (platform::SendNotify(hwnd_, TVN_SELCHANGING, &nm.hdr)) return FALSE;
    if (h && !ExpandParents(h)) return FALSE;
    s_->selected = h;
    Describe(s_->selected, &nm.itemNew);
    platform::SendNotify(hwnd_, TVN_SELCHANGED, &nm.hdr);
    return TRUE;
  }

  LRESULT Next(UINT flag, HTREEITEM h) {
    switch (flag) {
      case TVGN_ROOT: return reinterpret_cast<LRESULT>(s_->roots.empty() ? nullptr : s_->roots.front());
      case TVGN_CARET: return reinterpret_cast<LRESULT>(s_->selected);
      case TVGN_CHILD: {
        if (!h || h == TVI_ROOT) return Next(TVGN_ROOT, nullptr);
        Node* n = Find(h);
        return reinterpret_cast<LRESULT>(n && !n->children.empty() ? n->children.front() : nullptr);
      }
      case TVGN_PARENT: {
        Node* n = Find(h);
        return reinterpret_cast<LRESULT>(n ? n->parent : nullptr);
      }
      case TVGN_NEXT:
      case TVGN_PREVIOUS: {
        Node* n = Find(h);
        if (!n) return 0;
        auto& sib = Siblings(n->parent);
        auto at = std::find(sib.begin(), sib.end(), h) - sib.begin();
        at += flag == TVGN_NEXT ? 1 : -1;
        return at >= 0 && at < long(sib.size()) ? reinterpret_cast<LRESULT>(sib[size_t(at)]) : 0;
      }
    }
    return 0;
  }

  LRESULT GetItem(TVITEMA* item) {
    Node* n = item ? Find(item->hItem) : nullptr;
    if (!n) return FALSE;
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
      size_t len = std::min(n->text.size(), size_t(item->cchTextMax - 1));
      memcpy(item->pszText, n->text.c_str(), len);
      item->pszText[len] = '\0';
    }
    if (item->mask & TVIF_IMAGE) item->iImage = n->image;
    if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selectedImage;
    if (item->mask & TVIF_PARAM) item->lParam = n->param;
    if (item->mask & TVIF_CHILDREN) item->cChildren = n->children.empty() ? n->cChildren : 1;
    if (item->mask & TVIF_STATE)
      item->state = (n->state | (item->hItem == s_->selected ? TVIS_SELECTED : 0)) & item->stateMask;
    return TRUE;
  }

  LRESULT SetItem(const TVITEMA* item) {
    Node* n = item ? Find(item->hItem) : nullptr;
    if (!n) return FALSE;
    if ((item->mask & TVIF_TEXT) && item->pszText) n->text = item->pszText;
    if (item->mask & TVIF_IMAGE) n->image = item->iImage;
    if (item->mask & TVIF_SELECTEDIMAGE) n->selectedImage = item->iSelectedImage;
    if (item->mask & TVIF_PARAM) n->param = item->lParam;
    if (item->mask & TVIF_CHILDREN) n->cChildren = item->cChildren;
    if (item->mask & TVIF_STATE) {
      UINT mask = item->stateMask & ~UINT(TVIS_SELECTED);
      n->state = (n->state & ~mask) | (item->state & mask);
    }
    return TRUE;
  }

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    HTREEITEM h = reinterpret_cast<HTREEITEM>(lParam);
    switch (msg) {
      case TVM_INSERTITEMA: return Insert(reinterpret_cast<const TVINSERTSTRUCTA*>(lParam));
      case TVM_DELETEITEM:
        if (!h || h == TVI_ROOT) {
          std::vector<HTREEITEM> roots = s_->roots;
          for (HTREEITEM r : roots) DeleteTree(r);
          return TRUE;
        }
        if (!Find(h)) return FALSE;
        DeleteTree(h);
        return TRUE;
      case TVM_EXPAND: return Expand(h, UINT(wParam), false);
      case TVM_GETCOUNT: return LRESULT(s_->nodes.size());
      case TVM_GETNEXTITEM: return Next(UINT(wParam), h);
      case TVM_SELECTITEM:
        if (wParam != TVGN_CARET) return Find(h) != nullptr;
        return Select(h, TVC_UNKNOWN);
      case TVM_GETITEMA: return GetItem(reinterpret_cast<TVITEMA*>(lParam));
      case TVM_SETITEMA: return SetItem(reinterpret_cast<const TVITEMA*>(lParam));
      case TVM_GETITEMSTATE: {
        Node* n = Find(reinterpret_cast<HTREEITEM>(wParam));
        if (!n) return 0;
        return (n->state | (reinterpret_cast<HTREEITEM>(wParam) == s_->selected ? TVIS_SELECTED : 0)) & UINT(lParam);
      }
      case TVM_SORTCHILDREN: {
        auto& sib = (!h || h == TVI_ROOT) ? s_->roots : (Find(h) ? Find(h)->children : s_->roots);
        if (h && h != TVI_ROOT && !Find(h)) return FALSE;
        std::stable_sort(sib.begin(), sib.end(), [&](HTREEITEM a, HTREEITEM b) {
          return strcasecmp(s_->nodes[a].text.c_str(), s_->nodes[b].text.c_str()) < 0;
        });
        return TRUE;
      }
      case TVM_SETIMAGELIST: {
        if (wParam > 2) return 0;
        HIMAGELIST old = s_->images[wParam];
        s_->images[wParam] = h ? reinterpret_cast<HIMAGELIST>(lParam) : nullptr;
        return reinterpret_cast<LRESULT>(old);
      }
      case TVM_ENSUREVISIBLE: {
        // Nonzero only when nothing had to be expanded (there is no scrolling to report).
        bool expanded = false;
        return Find(h) && ExpandParents(h, &expanded) && !expanded;
      }
      case ZBM_USER_TREESELECT: return Select(h, TVC_BYMOUSE);
      case ZBM_USER_EXPAND: {
        Node* n = Find(h);
        if (!n) return FALSE;
        return Expand(h, (n->state & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND, true);
      }
      case ZBM_USER_CHECK: {
        Node* n = Find(h);
        if (!n || !(platform::WindowStyle(hwnd_) & TVS_CHECKBOXES)) return FALSE;
        bool on = (n->state & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
        n->state = (n->state & ~UINT(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(on ? 1 : 2);
        return TRUE;
      }
    }
    *handled = false;
    return 0;
  }

 private:
  HWND hwnd_;
  std::shared_ptr<TreeViewState> s_;
};

}  // namespace

namespace platform {

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandleOrDefault<TreeView>(hwnd, msg, wParam, lParam);
}

}  // namespace platform
