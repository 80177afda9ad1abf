// The context of a window's WM_PAINT: BeginPaint when made, EndPaint when destroyed.
#pragma once

#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd;
};
