// One toolbar button of a context.
#pragma once

#include "platform/mfc/Afx.h"

struct CExtButton {
  UINT m_nCommandId = 0;
  UINT m_nButtonIndex = 0;
  int m_nBitmap = 0;  // the resource id, then the toolbar's image index
  CString m_strTip;
  UINT m_nStringId = 0;
  HINSTANCE m_hModule = NULL;
};
