// The Interactive Clerk settings window.
#include "dialogs/settings/CClerkSettingsDlg.h"

#include "dialogs/settings/WindowNotAvailable.h"

CClerkSettingsDlg::CClerkSettingsDlg(HWND hOwner) : CKLVDialog(142, hOwner ? CWnd::FromHandle(hOwner) : NULL), m_pConfig(NULL) {}

CClerkSettingsDlg::~CClerkSettingsDlg() = default;

void CClerkSettingsDlg::SetupControls() {}

INT_PTR CClerkSettingsDlg::DoModal() { return ReportWindowNotAvailable(m_pConfig, "Interactive Clerk"); }
