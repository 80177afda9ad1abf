// The class library's "EDIT" control: a CWnd over the control with its messages as
// methods.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win/WinWindows.h"

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)

 public:
  CEdit() = default;

  void SetReadOnly(BOOL bReadOnly = TRUE);
  void SetLimitText(UINT nMax);
  void SetSel(int nStartChar, int nEndChar);
  void ReplaceSel(LPCTSTR lpszNewText);
};
