// Animation messages as methods.
#include "platform/mfc/CAnimateCtrl.h"

// Each method sends one message to the control and returns its answer.
IMPLEMENT_DYNAMIC(CAnimateCtrl, CWnd)

BOOL CAnimateCtrl::Open(UINT nID) { return BOOL(SendMessage(ACM_OPEN, 0, LPARAM(MAKEINTRESOURCE(nID)))); }
// Closing is an open request with a null resource.
BOOL CAnimateCtrl::Close() { return BOOL(SendMessage(ACM_OPEN, 0, 0)); }
BOOL CAnimateCtrl::Play(UINT nFrom, UINT nTo, UINT nRep) {
  // Both frame numbers share one LPARAM, 16 bits each.
  return BOOL(SendMessage(ACM_PLAY, WPARAM(nRep), MAKELPARAM(nFrom, nTo)));
}
BOOL CAnimateCtrl::Stop() { return BOOL(SendMessage(ACM_STOP)); }
