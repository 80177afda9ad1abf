// The CSpinButtonCtrl wrapper.
#include "platform/mfc/CSpinButtonCtrl.h"

// Sends up-down messages and maps buddy handles to window objects.
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

void CSpinButtonCtrl::SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
// The cast to short restores the sign: a low word of 0xFFFB becomes -5.
int CSpinButtonCtrl::SetPos(int nPos) { return int(short(LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0))))); }
int CSpinButtonCtrl::GetPos() const { return int(SendMessage(UDM_GETPOS)); }
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
  return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, WPARAM(pWndBuddy ? pWndBuddy->m_hWnd : NULL))));
}
