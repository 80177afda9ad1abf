#include "dialogs/framework/CKLVWizard.h"

IMPLEMENT_DYNCREATE(CKLVWizard, CKLVDialog)

CKLVWizard::CKLVWizard() : CKLVWizard(0, NULL) {}

CKLVWizard::CKLVWizard(UINT nTemplateId, CWnd* pParent)
    : CKLVDialog(nTemplateId, pParent),
      m_pCurrentPage(NULL),
      m_nPageX(0),
      m_nPageY(0),
      m_nNextId(0),
      m_nBackId(0),
      m_nCurrentPage(-1) {}

CKLVWizard::~CKLVWizard() { DeleteCurrentPage(); }

void CKLVWizard::InitWizard(const CString& caption, int nPageX, int nPageY, int nNextId, int nBackId) {
  m_Caption = caption;
  m_nPageX = nPageX;
  m_nPageY = nPageY;
  m_nNextId = nNextId;
  m_nBackId = nBackId;
  BindControl(BIND_BUTTON, nNextId, NULL);
  BindControl(BIND_BUTTON, nBackId, NULL);
}

int CKLVWizard::AddPage(UINT nTemplateId) { return int(m_PageTemplates.Add(DWORD(nTemplateId))); }

void CKLVWizard::RemovePage(int nIndex) {
  if (nIndex < 0 || nIndex >= m_PageTemplates.GetSize() || nIndex == m_nCurrentPage) return;
  m_PageTemplates.RemoveAt(nIndex);
  if (nIndex < m_nCurrentPage) --m_nCurrentPage;
  UpdateButtons();
}

BOOL CKLVWizard::OnFinish() { return FALSE; }

BOOL CKLVWizard::OnLeavePage(CKLVDialog*, int) { return FALSE; }

void CKLVWizard::OnSetupPage(CKLVDialog*, int) {}

BOOL CKLVWizard::OnInitDialog() {
  CKLVDialog::OnInitDialog();
  OnButton(m_nNextId);
  return TRUE;
}

void CKLVWizard::DeleteCurrentPage() {
  if (!m_pCurrentPage) return;
  if (m_pCurrentPage->m_hWnd) m_pCurrentPage->DestroyWindow();
  delete m_pCurrentPage;
  m_pCurrentPage = NULL;
}

BOOL CKLVWizard::LeaveCurrentPage() {
  if (!m_pCurrentPage->UpdateData(TRUE)) return FALSE;
  m_pCurrentPage->UpdateBoundData(FALSE);
  return OnLeavePage(m_pCurrentPage, m_nCurrentPage);
}

void CKLVWizard::OnButton(int nId) {
  if (nId == m_nNextId) {
    if (m_pCurrentPage) {
      if (!LeaveCurrentPage()) return;
      DeleteCurrentPage();
      ++m_nCurrentPage;
    } else {
      m_nCurrentPage = 0;
    }
  } else if (nId == m_nBackId) {
    DeleteCurrentPage();
    if (m_nCurrentPage > 0) --m_nCurrentPage;
  } else {
    return;
  }
  ShowPage();
}

void CKLVWizard::ShowPage() {
  // A wizard without pages shows nothing: only Cancel is left.
  if (m_nCurrentPage >= 0 && m_nCurrentPage < m_PageTemplates.GetSize()) {
    CKLVDialog* pPage = new CKLVDialog(UINT(m_PageTemplates[m_nCurrentPage]), this);
    pPage->m_bEmbeddedPage = TRUE;
    OnSetupPage(pPage, m_nCurrentPage);
    m_pCurrentPage = pPage;
    if (!pPage->CreateModeless()) {
      m_pCurrentPage = NULL;
      delete pPage;
    } else {
      ::SetWindowPos(pPage->m_hWnd, HWND_TOP, m_nPageX, m_nPageY, 0, 0, SWP_NOSIZE);
      pPage->ShowWindow(SW_SHOW);
    }
  }
  UpdateButtons();
}

void CKLVWizard::UpdateButtons() {
  if (!m_hWnd) return;
  const int nLast = int(m_PageTemplates.GetSize()) - 1;
  if (CWnd* pBack = GetDlgItem(m_nBackId)) pBack->EnableWindow(m_nCurrentPage > 0);
  if (CWnd* pNext = GetDlgItem(m_nNextId)) pNext->EnableWindow(m_nCurrentPage < nLast);
  if (CWnd* pFinish = GetDlgItem(IDOK)) pFinish->EnableWindow(m_nCurrentPage >= nLast && nLast >= 0);
}

BOOL CKLVWizard::OnApply() {
  if (!m_pCurrentPage) return FALSE;
  if (!LeaveCurrentPage() || !OnFinish()) return FALSE;
  DeleteCurrentPage();
  return TRUE;
}

void CKLVWizard::OnCancel() {
  DeleteCurrentPage();
  CKLVDialog::OnCancel();
}
