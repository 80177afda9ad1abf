// The Interactive Clerk settings window. It edits the configuration object of the current profile,
// which the caller sets before showing it.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CClerkSettingsDlg : public CKLVDialog {
 public:
  explicit CClerkSettingsDlg(HWND hOwner);
  ~CClerkSettingsDlg() override;

  // Declares the window's controls before DoModal.
  void SetupControls();
  INT_PTR DoModal() override;

  CConfigZB* m_pConfig;
};
