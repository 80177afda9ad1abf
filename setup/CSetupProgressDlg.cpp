#include "setup/CSetupProgressDlg.h"

#include "platform/win/WinHandles.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinThreads.h"

namespace {

const DWORD kWindowWaitMillis = 60000;
const DWORD kFullBarMillis = 500;

}  // namespace

CSetupProgressDlg::CSetupProgressDlg(CWnd* pParent, UINT nTemplateId, int nMainBarId, int nMainTextId,
                                     int nAnimationId, int nCancelId)
    : CKLVProgressDlg(pParent, nTemplateId, nMainBarId, nMainTextId, nAnimationId, nCancelId),
      m_bWindowless(0),
      m_bWorkDone(0) {}

CSetupProgressDlg::~CSetupProgressDlg() {}

int CSetupProgressDlg::GetShowCommand() const { return SW_SHOW; }

BOOL CSetupProgressDlg::OnInitDialog() {
  if (!m_bWindowless) ShowWindow(GetShowCommand());
  CKLVProgressDlg::OnInitDialog();
  // The work may have ended before the window came up.
  if (m_bWorkDone) EndDialog(IDCANCEL);
  return TRUE;
}

void CSetupProgressDlg::OnCancel() {
  if (m_bWorkDone) {
    EndDialog(IDCANCEL);
  } else if (m_nCancelId) {
    CKLVProgressDlg::OnCancel();
  }
}

void CSetupProgressDlg::OnMainBarFull() { ::Sleep(kFullBarMillis); }

void CSetupProgressDlg::TakeStatusOwnership() {}

UINT CSetupProgressDlg::WindowThread(LPVOID pParam) {
  auto* pWindow = static_cast<CSetupProgressDlg*>(pParam);
  pWindow->DoModal();
  // Releases the runner at once when the window could not be created.
  pWindow->m_Ready.SetEvent();
  return 0;
}

int RunProgressWindow(CSetupProgressDlg* pWindow) {
  CWinThread* pThread = NULL;
  if (!pWindow->m_bWindowless) {
    pThread = AfxBeginThread(CSetupProgressDlg::WindowThread, pWindow, THREAD_PRIORITY_ABOVE_NORMAL, 0,
                             CREATE_SUSPENDED);
    if (pThread) {
      pThread->m_bAutoDelete = FALSE;
      pThread->ResumeThread();
      ::WaitForSingleObject(pWindow->m_Ready.m_hObject, kWindowWaitMillis);
    }
  }
  const int nResult = pWindow->DoWork();
  if (pThread) {
    // The object stays alive until the window's thread has ended, so neither thread can use it
    // after it is gone.
    pWindow->m_bWorkDone = 1;
    if (pWindow->HasWindow()) {
      if (pWindow->m_pParent && pWindow->m_pParent->m_hWnd) ::EnableWindow(pWindow->m_pParent->m_hWnd, TRUE);
      ::SendMessageA(pWindow->m_hWnd, WM_CLOSE, 0, 0);
    }
    ::WaitForSingleObject(pThread->m_hThread, INFINITE);
    delete pThread;
  }
  delete pWindow;
  return nResult;
}
