// The hot-spot list box: drawing the description lines with their links, the hand cursor over
// a line's recorded hot spot, and the click that calls the owning window back.
#include "dialogs/framework/CKLVListBoxHotSpots.h"

#include "corelib/StringUtils.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVExtraString.h"
#include "dialogs/framework/CKLVHotSpotItem.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CFont.h"

namespace {
// Draws list lines with underlined links and calls the owner back when one is clicked. DrawItem
// splits a line at its "%" signs and records where the hot segment lies, in four maps keyed by
// line index. OnMouseMove compares the pointer with those maps and sets m_bOverHotSpot, and
// OnLButtonDown acts only while that flag is set. A click therefore depends on an earlier draw and
// mouse move.
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);
}  // namespace

IMPLEMENT_DYNCREATE(CKLVListBoxHotSpots, CListBox)

BEGIN_MESSAGE_MAP(CKLVListBoxHotSpots, CListBox)
  ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
  ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
END_MESSAGE_MAP()

CKLVListBoxHotSpots::CKLVListBoxHotSpots()
    : m_nControlId(0),
      m_pfnClick(NULL),
      m_HotTop(10),
      m_HotLeft(10),
      m_HotBottom(10),
      m_HotRight(10),
      m_hHotCursor(NULL),
      m_hNormalCursor(::LoadCursorA(NULL, IDC_ARROW)),
      m_nHotItem(-1),
      m_bOverHotSpot(0) {}

// Gives the control its own window procedure back, as messages must not reach this object once it
// is gone.
CKLVListBoxHotSpots::~CKLVListBoxHotSpots() {
  if (m_hWnd && ::IsWindow(m_hWnd)) UnsubclassWindow();
}

// May be called again: the same control is left as it is, and a different one replaces it. An old
// window that still exists is unsubclassed, while for a destroyed one only the handle is dropped.
BOOL CKLVListBoxHotSpots::AttachToControl(CWnd* pDialog, int nId) {
  if (!pDialog) return FALSE;
  HWND hControl = ::GetDlgItem(pDialog->m_hWnd, nId);
  if (!hControl) return FALSE;
  m_nControlId = nId;
  if (m_hWnd == hControl) return TRUE;
  if (m_hWnd) {
    if (::IsWindow(m_hWnd)) UnsubclassWindow();
    else Detach();
  }
  return SubclassWindow(hControl);
}

// ---- Drawing -----------------------------------------------------------------------------------

CString CKLVListBoxHotSpots::LineText(CObject* pData, COLORREF* pHotColour) {
  // Blue is the default, so NULL data and plain description lines have a defined colour; only an
  // incomplete item changes it to red.
  if (pHotColour) *pHotColour = kBlue;
  if (!pData) return CString();
  if (pData->IsKindOf(RUNTIME_CLASS(CKLVHotSpotItem))) {
    BOOL bComplete = TRUE;
    CString text = static_cast<CKLVHotSpotItem*>(pData)->GetHotSpotLine(&bComplete);
    if (pHotColour) *pHotColour = bComplete ? kBlue : kRed;
    return text;
  }
  if (pData->IsKindOf(RUNTIME_CLASS(CKLVExtraString))) return static_cast<CKLVExtraString*>(pData)->m_strText;
  return CString();
}

// Without this, a line that has lost its link would still react at the old place.
void CKLVListBoxHotSpots::ForgetHotSpot(int nItem) {
  WORD key = WORD(nItem);
  m_HotTop.RemoveKey(key);
  m_HotLeft.RemoveKey(key);
  m_HotBottom.RemoveKey(key);
  m_HotRight.RemoveKey(key);
}

// The maps hold pointers, so the coordinates are stored as pointer values and never dereferenced.
// There is one entry per line, so with several hot segments the last one drawn is kept.
void CKLVListBoxHotSpots::RecordHotSpot(int nItem, const RECT& rcItem, int nLeft, int nRight) {
  WORD key = WORD(nItem);
  m_HotTop.SetAt(key, reinterpret_cast<void*>(INT_PTR(rcItem.top)));
  m_HotLeft.SetAt(key, reinterpret_cast<void*>(INT_PTR(nLeft)));
  m_HotBottom.SetAt(key, reinterpret_cast<void*>(INT_PTR(rcItem.bottom)));
  m_HotRight.SetAt(key, reinterpret_cast<void*>(INT_PTR(nRight)));
}

void CKLVListBoxHotSpots::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // An empty owner-drawn list can ask for item -1, which has no data to draw.
  if (!lpDrawItemStruct || int(lpDrawItemStruct->itemID) < 0) return;
  const int nItem = int(lpDrawItemStruct->itemID);
  COLORREF hotColour = kBlue;
  CString text = LineText(reinterpret_cast<CObject*>(lpDrawItemStruct->itemData), &hotColour);
  // Removed before the split, so the measured widths match the text as drawn.
  text.Remove('$');
  CStringArray segments;
  SplitString(text, "%", segments);
  if (segments.GetSize() <= 1) ForgetHotSpot(nItem);

  CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  CFont* pOldFont = pDC->GetCurrentFont();
  LOGFONT logFont = {};
  if (pOldFont) pOldFont->GetLogFont(&logFont);
  RECT rcItem = lpDrawItemStruct->rcItem;
  int x = rcItem.left;
  for (INT_PTR i = 0; i < segments.GetSize(); ++i) {
    // "From %Ann% today" gives the segments "From ", "Ann" and " today"; the odd index 1 is the
    // link.
    const BOOL bHot = (i % 2) == 1;
    const int nWidth = pDC->GetTextExtent(segments[i]).cx;
    // A font per segment, as underlined as the segment is a hot spot.
    CFont font;
    logFont.lfUnderline = BYTE(bHot ? TRUE : FALSE);
    font.CreateFontIndirect(&logFont);
    pDC->SelectObject(&font);
    if (bHot) {
      RecordHotSpot(nItem, rcItem, x, x + nWidth);
      pDC->SetTextColor(hotColour);
      pDC->SetBkColor(kWhite);
    } else {
      pDC->SetTextColor(kBlack);
    }
    RECT rcSegment = rcItem;
    rcSegment.left = x;
    pDC->DrawText(segments[i], &rcSegment, 0);
    x += nWidth;
    // The previous font goes back before this segment's font is released.
    if (pOldFont) pDC->SelectObject(pOldFont);
  }
}

// ---- Mouse -------------------------------------------------------------------------------------

int CKLVListBoxHotSpots::ItemUnder(LPARAM lParam) const {
  LRESULT r = ::SendMessageA(m_hWnd, LB_ITEMFROMPOINT, 0, lParam);
  // A non-zero high word means the point is outside the client area. The count test also covers an
  // empty list, where any index is refused.
  if (HIWORD(r) != 0 || LOWORD(r) >= WORD(GetCount())) return -1;
  return int(LOWORD(r));
}

LRESULT CKLVListBoxHotSpots::OnMouseMove(WPARAM, LPARAM lParam) {
  const int nItem = ItemUnder(lParam);
  // The cast through short keeps the sign: 65535 becomes -1, a point left of the client area.
  const int x = int(short(LOWORD(lParam)));
  m_bOverHotSpot = 0;
  HCURSOR hCursor = m_hNormalCursor;
  void* pTop = NULL;
  void* pLeft = NULL;
  void* pBottom = NULL;
  void* pRight = NULL;
  // Only the horizontal range is compared, since ItemUnder has already settled the line; the top
  // and bottom lookups merely require a complete record.
  if (nItem >= 0 && m_HotTop.Lookup(WORD(nItem), pTop) && m_HotLeft.Lookup(WORD(nItem), pLeft) &&
      m_HotBottom.Lookup(WORD(nItem), pBottom) && m_HotRight.Lookup(WORD(nItem), pRight) &&
      x >= int(INT_PTR(pLeft)) && x <= int(INT_PTR(pRight))) {
    hCursor = m_hHotCursor;
    m_nHotItem = nItem;
    SetCurSel(nItem);
    m_bOverHotSpot = 1;
  }
  if (hCursor != ::GetCursor()) ::SetCursor(hCursor);
  return 0;
}

LRESULT CKLVListBoxHotSpots::OnLButtonDown(WPARAM, LPARAM lParam) {
  const int nItem = ItemUnder(lParam);
  // Returning here without the default handling means a click beside a link does not change the
  // selection.
  if (!m_bOverHotSpot || nItem < 0) return 0;
  // Read before the callback, which may change the list.
  DWORD_PTR dwData = GetItemData(nItem);
  HWND hParent = ::GetParent(m_hWnd);
  CKLVDialog* pDialog = hParent ? dynamic_cast<CKLVDialog*>(CWnd::FromHandlePermanent(hParent)) : NULL;
  if (pDialog) {
    // The busy count is raised for the length of the callback, and WM_SETCURSOR lets the dialog
    // choose its cursor at once; the count must be lowered again afterwards.
    ++pDialog->m_bBusy;
    pDialog->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(pDialog->m_hWnd), 0);
  }
  if (m_pfnClick) m_pfnClick(nItem, dwData);
  if (pDialog) {
    --pDialog->m_bBusy;
    // The callback may have closed the window, so the handle is tested again; the dialog object
    // itself must still exist.
    if (pDialog->m_hWnd) pDialog->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(pDialog->m_hWnd), 0);
  }
  // Redrawn because the callback may have changed the lines, which also records the link positions
  // anew.
  if (m_hWnd && ::IsWindow(m_hWnd)) RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return 0;
}
