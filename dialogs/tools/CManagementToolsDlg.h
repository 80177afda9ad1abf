// The Management Tools window: three pages of short descriptions, each with the button that
// opens one tool modally on the configuration object of the current profile, which the caller
// sets before showing it.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CManagementToolsDlg : public CKLVDialog {
 public:
  // hCenterOver: the window of the command that opened the tools (Outlook's), or NULL.
  explicit CManagementToolsDlg(HWND hCenterOver);
  ~CManagementToolsDlg() override;

  // Declares the window's controls before DoModal.
  void SetupControls();
  BOOL OnInitDialog() override;
  void OnButton(int nId) override;

  HWND m_hCenterOver;
  CConfigZB* m_pConfig;
};
