// The Global Settings window.
#include "dialogs/settings/CGlobalSettingsDlg.h"

#include "dialogs/settings/WindowNotAvailable.h"

CGlobalSettingsDlg::CGlobalSettingsDlg(HWND hOwner) : CKLVDialog(133, hOwner ? CWnd::FromHandle(hOwner) : NULL), m_pConfig(NULL) {}

CGlobalSettingsDlg::~CGlobalSettingsDlg() = default;

void CGlobalSettingsDlg::SetupControls() {}

INT_PTR CGlobalSettingsDlg::DoModal() { return ReportWindowNotAvailable(m_pConfig, "Global Settings"); }
