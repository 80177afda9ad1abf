// The class library's "BUTTON" control: push buttons, check boxes and radio buttons: a CWnd over the control with its messages as
// methods.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win/WinWindows.h"

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)

 public:
  CButton() = default;

  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetButtonStyle() const;
};
