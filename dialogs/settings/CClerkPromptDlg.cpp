// The Interactive Clerk's prompt for one message.
#include "dialogs/settings/CClerkPromptDlg.h"


CClerkPromptDlg::CClerkPromptDlg()
    : CKLVDialog(182, NULL),
      m_nChoice(1),
      m_pConfig(NULL),
      m_pMessage(NULL),
      m_pStore(NULL),
      m_hOwner(NULL),
      m_pBodyWnd(NULL),
      m_bSentByMe(FALSE) {}

CClerkPromptDlg::~CClerkPromptDlg() = default;

void CClerkPromptDlg::SetupControls(LPCTSTR) {}

BOOL CClerkPromptDlg::OnInitDialog() { return CKLVDialog::OnInitDialog(); }

BOOL CClerkPromptDlg::OnApply() { return TRUE; }

BOOL CClerkPromptDlg::CreateRuleForMessage(BOOL) {
  m_Status.SetText("The rule creation of the Interactive Clerk is not available yet.");
  return FALSE;
}

BOOL CClerkPromptDlg::MoveMessageNow() { return FALSE; }

BOOL CClerkPromptDlg::DeleteMessage() { return FALSE; }
