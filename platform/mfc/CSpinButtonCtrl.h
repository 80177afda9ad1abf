// The class library's up-down control ("msctls_updown32"): a CWnd over the control with its messages as
// methods.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win/WinCommCtrl.h"

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)

 public:
  CSpinButtonCtrl() = default;

  void SetRange(short nLower, short nUpper);
  int SetPos(int nPos);
  // The position in the low word; a non-zero high word when the buddy holds no valid number.
  int GetPos() const;
  CWnd* GetBuddy() const;
  CWnd* SetBuddy(CWnd* pWndBuddy);
};
