// The context of one data exchange between a dialog's controls and its variables: the
// direction and the dialog. A value that fails to read marks the exchange failed (the class
// library's exception in the original design; here a flag UpdateData reports).
#pragma once

#include "platform/win/WinTypes.h"

class CWnd;

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;  // TRUE: controls to variables
  CWnd* m_pDlgWnd;
  BOOL m_bFailed;
  HWND m_idLastControl;

  // The control nIDC of the dialog, remembered as the one to focus when the exchange fails.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC) { return PrepareCtrl(nIDC); }
  // Marks the exchange failed and puts the focus on the last prepared control.
  void Fail();
};
