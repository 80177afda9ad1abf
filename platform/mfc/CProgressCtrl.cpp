// Progress bar messages as methods.
#include "platform/mfc/CProgressCtrl.h"

// Turns each call into one message to the control and keeps no range or position here, so the
// window must exist first.
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

void CProgressCtrl::SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
// Passes each limit in its own parameter, so values beyond the 16 bits that SetRange packs
// survive.
void CProgressCtrl::SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, WPARAM(nLower), LPARAM(nUpper)); }

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
  PBRANGE range{0, 0};
  // The message's own result carries just one limit; the structure receives both.
  SendMessage(PBM_GETRANGE, FALSE, LPARAM(&range));
  nLower = range.iLow;
  nUpper = range.iHigh;
}

int CProgressCtrl::SetPos(int nPos) { return int(SendMessage(PBM_SETPOS, WPARAM(nPos))); }
int CProgressCtrl::GetPos() const { return int(SendMessage(PBM_GETPOS)); }
int CProgressCtrl::OffsetPos(int nPos) { return int(SendMessage(PBM_DELTAPOS, WPARAM(nPos))); }
int CProgressCtrl::SetStep(int nStep) { return int(SendMessage(PBM_SETSTEP, WPARAM(nStep))); }
int CProgressCtrl::StepIt() { return int(SendMessage(PBM_STEPIT)); }
