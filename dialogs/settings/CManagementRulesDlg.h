// The Management Rules window. It edits the configuration object of the current profile,
// which the caller sets before showing it.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CManagementRulesDlg : public CKLVDialog {
 public:
  explicit CManagementRulesDlg(HWND hOwner);
  ~CManagementRulesDlg() override;

  // Declares the window's controls before DoModal.
  void SetupControls();
  INT_PTR DoModal() override;

  CConfigZB* m_pConfig;
};
