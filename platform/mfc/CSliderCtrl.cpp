// The CSliderCtrl wrapper.
#include "platform/mfc/CSliderCtrl.h"

// Sends trackbar messages; SetRange packs both limits into 16-bit halves, so larger values would
// be cut off.
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw) { SendMessage(TBM_SETRANGE, bRedraw, MAKELPARAM(nMin, nMax)); }
int CSliderCtrl::GetPos() const { return int(SendMessage(TBM_GETPOS)); }
void CSliderCtrl::SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
