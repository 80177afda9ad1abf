// One anchored control of a resizable dialog: which of its edges follow the dialog's growth,
// whether it shares the height gained with other controls, and where it stood at first.
#pragma once

#include "platform/mfc/Afx.h"

class CAnchorInfo {
 public:
  CAnchorInfo();

  // The base rectangle has been taken (a bottom of 0 means not yet).
  BOOL HasBase() const { return m_rcBase.bottom != 0; }

  int m_nControlId;
  int m_bStretchWidth;
  int m_bStretchHeight;
  int m_bMoveRight;
  int m_bMoveDown;
  int m_bShareHeight;
  int m_nShareDivisor;  // set at every resize; 0: none
  RECT m_rcBase;        // dialog client coordinates
};
