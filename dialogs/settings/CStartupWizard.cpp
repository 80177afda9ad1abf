// The start-up wizard, shown when a profile has no rules yet or asked for it again.
#include "dialogs/settings/CStartupWizard.h"

#include "dialogs/settings/WindowNotAvailable.h"

CStartupWizard::CStartupWizard(CWnd* pParent) : CKLVDialog(195, pParent), m_pConfig(NULL) {}

CStartupWizard::~CStartupWizard() = default;

void CStartupWizard::SetupControls() {}

INT_PTR CStartupWizard::DoModal() { return ReportWindowNotAvailable(m_pConfig, "Start-up Wizard"); }
