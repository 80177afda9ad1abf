// The Interactive Clerk's messages window.
#include "dialogs/settings/CClerkMessagesDlg.h"

CClerkMessagesDlg::CClerkMessagesDlg()
    : CKLVDialog(183, NULL),
      m_nChoice(1),
      m_pConfig(NULL),
      m_pMessages(NULL),
      m_pFolder(NULL),
      m_pBodyWnd(NULL),
      m_bSentByMe(FALSE),
      m_pList(NULL),
      m_bFilling(FALSE),
      m_bCreated(FALSE),
      m_hOwner(NULL) {}

CClerkMessagesDlg::~CClerkMessagesDlg() = default;

void CClerkMessagesDlg::SetupControls() {}

BOOL CClerkMessagesDlg::OnInitDialog() { return CKLVDialog::OnInitDialog(); }

BOOL CClerkMessagesDlg::OnApply() { return TRUE; }

void CClerkMessagesDlg::OnListItemChanged(int, CKLVListCtrl*, void*) {}

void CClerkMessagesDlg::OnFillListCtrl(int, CKLVListCtrl*) {}

BOOL CClerkMessagesDlg::CreateRuleForMessages(BOOL, CMapiFolder*, int) { return FALSE; }

BOOL CClerkMessagesDlg::MoveMessages() { return FALSE; }

BOOL CClerkMessagesDlg::DeleteMessages() { return FALSE; }
