// Owner-drawn list boxes: the item height of each box and WM_DRAWITEM per visible item.
#include "platform/win/ControlPaint.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/win/WinGdi.h"
#include "platform/win/WinOwnerDraw.h"

namespace {

// Keeps a row height per list box and uses it to answer height and hit-test messages and to paint.
// ListBoxPaintMessage is the entry point: on WM_PAINT it hands an owner-drawn box to
// PaintOwnerDrawnItems, which has the parent draw row by row. Heights live in one map shared by
// all boxes, guarded by g_mu; a box with no entry uses the default.
constexpr int kDefaultItemHeight = 15;

std::mutex g_mu;
// Call with g_mu held. The map is allocated once and not deleted, so it stays usable during static
// destruction.
std::map<HWND, int>& Heights() {
  static auto* m = new std::map<HWND, int>();
  return *m;
}

// Returns a copy and drops the lock, so a parent's WM_DRAWITEM handler can set a height without
// deadlocking on the non-recursive mutex.
int ItemHeight(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = Heights().find(hwnd);
  return it == Heights().end() ? kDefaultItemHeight : it->second;
}

}  // namespace

namespace platform {

void PaintOwnerDrawnItems(HWND hwnd, HDC dc) {
  HWND parent = GetParent(hwnd);
  RECT client{};
  GetClientRect(hwnd, &client);
  const int height = ItemHeight(hwnd);
  const int count = int(SendMessageA(hwnd, LB_GETCOUNT, 0, 0));
  const int top = std::max(0, int(SendMessageA(hwnd, LB_GETTOPINDEX, 0, 0)));
  // A partly visible last row is drawn too: with height 15 and a client bottom of 40, rows start
  // at 0, 15 and 30.
  for (int i = top; i < count && (i - top) * height < client.bottom; ++i) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd));
    dis.itemID = UINT(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = SendMessageA(hwnd, LB_GETSEL, WPARAM(i), 0) > 0 ? ODS_SELECTED : 0;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = RECT{0, (i - top) * height, client.right, (i - top + 1) * height};
    dis.itemData = ULONG_PTR(SendMessageA(hwnd, LB_GETITEMDATA, WPARAM(i), 0));
    if (parent) SendMessageA(parent, WM_DRAWITEM, WPARAM(dis.CtlID), LPARAM(&dis));
  }
}

bool ListBoxPaintMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_PAINT:
      if (GetWindowLongPtrA(hwnd, GWL_STYLE) & LBS_OWNERDRAWFIXED) {
        HDC dc = GetDC(hwnd);
        PaintOwnerDrawnItems(hwnd, dc);
        ReleaseDC(hwnd, dc);
      }
      *result = 0;
      return true;
    case LB_SETITEMHEIGHT: {
      // Refusing 0 protects the division in LB_ITEMFROMPOINT and lets the paint loop reach the
      // bottom edge.
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) {
        *result = LB_ERR;
        return true;
      }
      std::lock_guard<std::mutex> lock(g_mu);
      Heights()[hwnd] = LOWORD(lParam);
      *result = 0;
      return true;
    }
    case LB_GETITEMHEIGHT:
      *result = ItemHeight(hwnd);
      return true;
    case LB_GETTOPINDEX:
      *result = 0;
      return true;
    case LB_ITEMFROMPOINT: {
      const int y = short(HIWORD(lParam));
      const int count = int(SendMessageA(hwnd, LB_GETCOUNT, 0, 0));
      // With height 15 and two items, y = 20 gives item 1, while y = 31 gives 2, which is outside
      // and reported as item 1 with the flag set.
      const int item = y < 0 ? 0 : y / ItemHeight(hwnd);
      const bool outside = y < 0 || item >= count;
      *result = MAKELRESULT(outside ? (count > 0 ? count - 1 : 0) : item, outside ? 1 : 0);
      return true;
    }
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> lock(g_mu);
      Heights().erase(hwnd);
      // False lets the normal destruction go on; the entry is gone, so a reused handle starts at
      // the default height.
      return false;
    }
  }
  (void)wParam;
  return false;
}

}  // namespace platform
