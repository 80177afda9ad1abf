// The Interactive Clerk's messages window: the messages of one correspondent, for which it
// offers to create a Management Rule, or creates it directly.
#pragma once

#include "corelib/CStatusMessage.h"
#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CClerkMessagesDlg : public CKLVDialog {
 public:
  CClerkMessagesDlg();
  ~CClerkMessagesDlg() override;

  void SetupControls();
  INT_PTR DoModal() override;

  CStatusMessage m_Status;
  CConfigZB* m_pConfig;
  HWND m_hOwner;
  BOOL m_bSentByMe;
  // Set when a rule was created for the listed messages.
  BOOL m_bCreated;
};
