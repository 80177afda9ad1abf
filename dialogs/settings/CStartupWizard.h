// The start-up wizard, shown when a profile has no rules yet or asked for it again. It edits the configuration object of the current profile,
// which the caller sets before showing it.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CStartupWizard : public CKLVDialog {
 public:
  explicit CStartupWizard(CWnd* pParent);
  ~CStartupWizard() override;

  // Declares the window's controls before DoModal.
  void SetupControls();
  INT_PTR DoModal() override;

  CConfigZB* m_pConfig;
};
