// The Interactive Clerk's prompt for one message: it offers to create a Management Rule for
// the message's correspondent, or creates it directly.
#pragma once

#include "corelib/CStatusMessage.h"
#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CClerkPromptDlg : public CKLVDialog {
 public:
  CClerkPromptDlg();
  ~CClerkPromptDlg() override;

  // Declares the controls; the help page is named by its file ("ZB-IC.htm").
  void SetupControls(LPCTSTR pszHelpFile);
  INT_PTR DoModal() override;
  // Creates the rule for the window's message without asking; TRUE when a rule was added
  // and saved.
  BOOL CreateRuleForMessage(BOOL bPauseEngine);

  CStatusMessage m_Status;
  CConfigZB* m_pConfig;
  HWND m_hOwner;
  BOOL m_bSentByMe;
};
