// The Management Rules window.
#include "dialogs/settings/CManagementRulesDlg.h"

#include "dialogs/settings/WindowNotAvailable.h"

CManagementRulesDlg::CManagementRulesDlg(HWND hOwner) : CKLVDialog(143, hOwner ? CWnd::FromHandle(hOwner) : NULL), m_pConfig(NULL) {}

CManagementRulesDlg::~CManagementRulesDlg() = default;

void CManagementRulesDlg::SetupControls() {}

INT_PTR CManagementRulesDlg::DoModal() { return ReportWindowNotAvailable(m_pConfig, "Management Rules"); }
