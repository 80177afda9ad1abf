// The Spam Rules window.
#include "dialogs/settings/CSpamRulesDlg.h"

#include "dialogs/settings/WindowNotAvailable.h"

CSpamRulesDlg::CSpamRulesDlg(HWND hOwner) : CKLVDialog(224, hOwner ? CWnd::FromHandle(hOwner) : NULL), m_pConfig(NULL) {}

CSpamRulesDlg::~CSpamRulesDlg() = default;

void CSpamRulesDlg::SetupControls() {}

INT_PTR CSpamRulesDlg::DoModal() { return ReportWindowNotAvailable(m_pConfig, "Spam Rules"); }
