// The Interactive Clerk's prompt for one message.
#include "dialogs/settings/CClerkPromptDlg.h"

#include "dialogs/settings/WindowNotAvailable.h"

CClerkPromptDlg::CClerkPromptDlg() : CKLVDialog(182, NULL), m_pConfig(NULL), m_hOwner(NULL), m_bSentByMe(FALSE) {}

CClerkPromptDlg::~CClerkPromptDlg() = default;

void CClerkPromptDlg::SetupControls(LPCTSTR pszHelpFile) {}

INT_PTR CClerkPromptDlg::DoModal() { return ReportWindowNotAvailable(m_pConfig, "Interactive Clerk prompt"); }

BOOL CClerkPromptDlg::CreateRuleForMessage(BOOL bPauseEngine) {
  m_Status.SetText("The rule creation of the Interactive Clerk is not available yet.");
  return FALSE;
}
