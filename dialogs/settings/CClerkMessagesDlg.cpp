// The Interactive Clerk's messages window.
#include "dialogs/settings/CClerkMessagesDlg.h"

#include "dialogs/settings/WindowNotAvailable.h"

CClerkMessagesDlg::CClerkMessagesDlg()
    : CKLVDialog(183, NULL), m_pConfig(NULL), m_hOwner(NULL), m_bSentByMe(FALSE), m_bCreated(FALSE) {}

CClerkMessagesDlg::~CClerkMessagesDlg() = default;

void CClerkMessagesDlg::SetupControls() {}

INT_PTR CClerkMessagesDlg::DoModal() { return ReportWindowNotAvailable(m_pConfig, "Interactive Clerk messages"); }
