// The CButton wrapper.
#include "platform/mfc/CButton.h"

// Reads and sets the check state through button messages.
IMPLEMENT_DYNAMIC(CButton, CWnd)

int CButton::GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int nCheck) { SendMessage(BM_SETCHECK, WPARAM(nCheck)); }
// Button styles occupy the low word.
UINT CButton::GetButtonStyle() const { return UINT(GetStyle() & 0xFFFF); }
