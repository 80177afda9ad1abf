// Data exchange context.
#include "platform/mfc/CDataExchange.h"

#include "platform/mfc/CWnd.h"

// Carries the direction and outcome of one exchange: PrepareCtrl records each control before its
// value is moved, so that a later Fail can focus the offending one.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_bFailed(FALSE), m_idLastControl(nullptr) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  m_idLastControl = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
  return m_idLastControl;
}

void CDataExchange::Fail() {
  m_bFailed = TRUE;
  if (m_idLastControl) ::SetFocus(m_idLastControl);
}
