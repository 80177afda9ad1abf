// The Clean Up wizard's first window: what the analysis of the Inbox and Sent Items shows,
// and "Begin Analysis" opening the results.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CCleanUpWizardDlg : public CKLVDialog {
 public:
  explicit CCleanUpWizardDlg(CWnd* pParent);
  ~CCleanUpWizardDlg() override;

  BOOL OnApply() override;

  CConfigZB* m_pConfig;
};
