// The Clean Up wizard's first window.
#include "dialogs/tools/CCleanUpWizardDlg.h"

#include "dialogs/tools/CCleanUpResultsDlg.h"

// Opens the results window from OnApply, passing on its configuration and hiding itself first; it
// reports TRUE however the results window was closed.
CCleanUpWizardDlg::CCleanUpWizardDlg(CWnd* pParent) : CKLVDialog(155, pParent), m_pConfig(NULL) {}

CCleanUpWizardDlg::~CCleanUpWizardDlg() = default;

BOOL CCleanUpWizardDlg::OnApply() {
  CCleanUpResultsDlg results(this);
  results.m_pConfig = m_pConfig;
  results.SetupControls();
  ShowWindow(SW_HIDE);
  results.DoModal();
  return TRUE;
}
