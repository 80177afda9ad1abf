// One anchored control of a resizable dialog.
#include "dialogs/framework/CAnchorInfo.h"

CAnchorInfo::CAnchorInfo()
    : m_nControlId(0),
      m_bStretchWidth(0),
      m_bStretchHeight(0),
      m_bMoveRight(0),
      m_bMoveDown(0),
      m_bShareHeight(0),
      m_nShareDivisor(0),
      m_rcBase() {}
