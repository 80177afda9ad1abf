// The Spam Rules window. It edits the configuration object of the current profile,
// which the caller sets before showing it.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CSpamRulesDlg : public CKLVDialog {
 public:
  explicit CSpamRulesDlg(HWND hOwner);
  ~CSpamRulesDlg() override;

  // Declares the window's controls before DoModal.
  void SetupControls();
  INT_PTR DoModal() override;

  CConfigZB* m_pConfig;
};
