// The context of a window's client area: GetDC when made, ReleaseDC when destroyed.
#pragma once

#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};
