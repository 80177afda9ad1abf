// The Add to SPAM Rules window.
#include "dialogs/settings/CAddToSpamDlg.h"

#include "dialogs/settings/WindowNotAvailable.h"

CAddToSpamDlg::CAddToSpamDlg(HWND hOwner) : CAddToSpamDlg(hOwner, FALSE) {}

CAddToSpamDlg::CAddToSpamDlg(HWND hOwner, BOOL bAccept)
    : CKLVDialog(bAccept ? 242 : 190, hOwner ? CWnd::FromHandle(hOwner) : NULL),
      m_pConfig(NULL),
      m_bAccept(bAccept),
      m_nChoice(0) {}

CAddToSpamDlg::~CAddToSpamDlg() = default;

BOOL CAddToSpamDlg::LoadSelectedMessage(CommandMap& map) {
  m_Status.SetText("The Add to SPAM Rules window is not available yet.");
  return FALSE;
}

INT_PTR CAddToSpamDlg::DoModal() { return ReportWindowNotAvailable(m_pConfig, "Add to SPAM Rules"); }
