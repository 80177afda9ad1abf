// The Management Tools hub.
#include "dialogs/tools/CManagementToolsDlg.h"

#include "dialogs/settings/WindowNotAvailable.h"

CManagementToolsDlg::CManagementToolsDlg(HWND hOwner) : CKLVDialog(218, hOwner ? CWnd::FromHandle(hOwner) : NULL), m_pConfig(NULL) {}

CManagementToolsDlg::~CManagementToolsDlg() = default;

void CManagementToolsDlg::SetupControls() {}

INT_PTR CManagementToolsDlg::DoModal() { return ReportWindowNotAvailable(m_pConfig, "Management Tools"); }
