// The CScrollBar wrapper.
#include "platform/mfc/CScrollBar.h"

// Forwards to the Win32 scroll functions with SB_CTL, which makes them act on the control itself
// rather than on a window's standard bars.
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

int CScrollBar::GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
  ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
  // The Win32 call returns the thumb position, where 0 is valid, so its result is not passed on as
  // success.
  return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) const {
  lpScrollInfo->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}
int CScrollBar::GetScrollLimit() const {
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  if (!::GetScrollInfo(m_hWnd, SB_CTL, &si)) return 0;
  // With a maximum of 100 and a page of 10 the limit is 91; without a page it is 100.
  return si.nMax - (si.nPage > 0 ? int(si.nPage) - 1 : 0);
}
BOOL CScrollBar::EnableScrollBar(UINT nArrowFlags) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
