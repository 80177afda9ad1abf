// The Global Settings window. It edits the configuration object of the current profile,
// which the caller sets before showing it.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CGlobalSettingsDlg : public CKLVDialog {
 public:
  explicit CGlobalSettingsDlg(HWND hOwner);
  ~CGlobalSettingsDlg() override;

  // Declares the window's controls before DoModal.
  void SetupControls();
  INT_PTR DoModal() override;

  CConfigZB* m_pConfig;
};
