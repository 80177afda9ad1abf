// The class library's brush.
#pragma once

#include "platform/mfc/CGdiObject.h"

// Holds a brush handle in the inherited m_hObject; a default-constructed object gets one through
// CreateSolidBrush.
class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)

 public:
  CBrush() = default;
  explicit CBrush(COLORREF crColor);

  BOOL CreateSolidBrush(COLORREF crColor);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};
