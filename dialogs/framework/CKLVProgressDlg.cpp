// The progress window: the run protocol between the calling thread's modal loop and the worker,
// the text and bar operations the work calls, and Cancel.
#include "dialogs/framework/CKLVProgressDlg.h"

#include "dialogs/framework/CKLVHiddenAppDialog.h"

namespace {
const DWORD kReadyWaitMillis = 60000;
// How often the wait for the worker looks for requests the work sent to this thread.
const DWORD kServeSentMillis = 10;
const char kCancelText[] = "Processing cancel message, please wait...";
}  // namespace

IMPLEMENT_DYNCREATE(CKLVProgressDlg, CKLVDialog)

CKLVProgressDlg::CKLVProgressDlg() : CKLVProgressDlg(NULL, 0, 0, 0, 0, 0) {}

CKLVProgressDlg::CKLVProgressDlg(CWnd* pParent, UINT nTemplateId, int nMainBarId, int nMainTextId, int nAnimationId,
                                 int nCancelId)
    : CKLVDialog(nTemplateId, pParent),
      m_pfnWork(NULL),
      m_pUserData(NULL),
      m_pUserData2(NULL),
      m_nProgressTemplateId(int(nTemplateId)),
      m_nMainBarId(nMainBarId),
      m_nMainTextId(nMainTextId),
      m_nAnimationId(nAnimationId),
      m_nCancelId(nCancelId),
      m_nSecondaryBarId(0),
      m_nSecondaryTextId(0),
      m_nAviResourceId(0),
      m_bCancelled(0),
      m_Ready(FALSE, TRUE),
      m_pMainBar(NULL),
      m_bClosedByUser(0) {
  if (nCancelId) BindControl(BIND_BUTTON, nCancelId, NULL);
}

CKLVProgressDlg::~CKLVProgressDlg() {}

// ---- Running -----------------------------------------------------------------------------------

UINT CKLVProgressDlg::WorkerEntry(LPVOID pParam) {
  return UINT(static_cast<CKLVProgressDlg*>(pParam)->RunWorker());
}

int CKLVProgressDlg::Run() {
  CWinThread* pWorker = AfxBeginThread(WorkerEntry, this, THREAD_PRIORITY_HIGHEST, 0, CREATE_SUSPENDED);
  int nResult;
  if (pWorker) {
    // Kept after it ends, so that this object outlives the work that uses it.
    pWorker->m_bAutoDelete = FALSE;
    pWorker->ResumeThread();
    nResult = int(DoModal());
    // Releases a worker still waiting when the window never came up.
    m_Ready.SetEvent();
    // The work may still be asking this thread's windows for something (its owner's controls):
    // answering those while waiting keeps both threads going. Posted messages wait their turn.
    while (::WaitForSingleObject(pWorker->m_hThread, kServeSentMillis) == WAIT_TIMEOUT) {
      MSG msg;
      ::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    delete pWorker;
  } else {
    // Without a thread the work still runs, here and without a window.
    nResult = DoWork();
  }
  ReleaseAfterRun();
  return nResult;
}

int CKLVProgressDlg::RunWorker() {
  WaitForWindow();
  int nResult = DoWork();
  if (HasWindow()) EndFromWorker(nResult);
  return nResult;
}

BOOL CKLVProgressDlg::WaitForWindow() {
  return ::WaitForSingleObject(m_Ready.m_hObject, kReadyWaitMillis) == WAIT_OBJECT_0;
}

int CKLVProgressDlg::DoWork() { return m_pfnWork ? m_pfnWork(this) : IDOK; }

void CKLVProgressDlg::EndFromWorker(int nResult) {
  if (m_pParent && m_pParent->m_hWnd) ::EnableWindow(m_pParent->m_hWnd, TRUE);
  if (!HasWindow()) return;
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  if (::GetWindowPlacement(m_hWnd, &placement) &&
      (placement.showCmd == SW_MINIMIZE || placement.showCmd == SW_SHOWMINIMIZED))
    RestoreOwnerChain();
  CloseDialog(m_bClosedByUser ? IDCANCEL : nResult);
}

void CKLVProgressDlg::OnMainBarFull() {}

void CKLVProgressDlg::TakeStatusOwnership() { m_Status.SetOwner(this); }

void CKLVProgressDlg::ReleaseAfterRun() { delete this; }

// The window's end does not end the object: Run does.
void CKLVProgressDlg::PostNcDestroy() {}

BOOL CKLVProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_Caption.IsEmpty()) SetWindowText(m_Caption);
  if (m_nAviResourceId && m_nAnimationId) {
    if (HWND hAnimation = Control(m_nAnimationId))
      ::SendMessageA(hAnimation, ACM_OPEN, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCE(m_nAviResourceId)));
  }
  m_pMainBar = m_nMainBarId ? GetDlgItem(m_nMainBarId) : NULL;
  TakeStatusOwnership();
  m_Ready.SetEvent();
  return TRUE;
}

// ---- Cancel --------------------------------------------------------------------------------------

void CKLVProgressDlg::Cancel() {
  if (m_bCancelled) return;
  if (m_nMainTextId) SetDlgItemText(m_nMainTextId, kCancelText);
  m_bCancelled = 1;
  if (m_pMainBar && m_pMainBar->m_hWnd) m_pMainBar->ShowWindow(SW_HIDE);
  if (HWND hCancel = Control(m_nCancelId)) ::EnableWindow(hCancel, FALSE);
}

void CKLVProgressDlg::OnButton(int nId) {
  if (nId == m_nCancelId) Cancel();
}

void CKLVProgressDlg::OnOK() {}

void CKLVProgressDlg::OnCancel() {
  m_bClosedByUser = 1;
  Cancel();
}

// ---- Texts and bars ------------------------------------------------------------------------------

BOOL CKLVProgressDlg::HasWindow() const {
  HWND hWnd = m_hWnd;
  return hWnd && ::IsWindow(hWnd);
}

HWND CKLVProgressDlg::Control(int nId) const {
  HWND hWnd = m_hWnd;
  if (!nId || !hWnd || !::IsWindow(hWnd)) return NULL;
  m_ControlsLock.Lock();
  if (m_hControlsOf != hWnd) {
    m_hControlsOf = hWnd;
    m_nControls = 0;
  }
  HWND hFound = NULL;
  for (int i = 0; i < m_nControls && !hFound; ++i)
    if (m_ControlIds[i] == nId) hFound = m_Controls[i];
  m_ControlsLock.Unlock();
  if (hFound) return hFound;
  // Looked up without the lock held: the window's own locks are taken inside.
  hFound = ::GetDlgItem(hWnd, nId);
  m_ControlsLock.Lock();
  if (hFound && m_hControlsOf == hWnd && m_nControls < int(sizeof(m_ControlIds) / sizeof(m_ControlIds[0]))) {
    m_ControlIds[m_nControls] = nId;
    m_Controls[m_nControls++] = hFound;
  }
  m_ControlsLock.Unlock();
  return hFound;
}

int CKLVProgressDlg::BarUpper(HWND hBar) const {
  return int(::SendMessageA(hBar, PBM_GETRANGE, FALSE, 0));
}

void CKLVProgressDlg::SetText(const CString& text) {
  if (m_bCancelled || !m_nMainTextId) return;
  SetItemText(m_nMainTextId, text);
}

void CKLVProgressDlg::SetSecondaryText(const CString& text) {
  if (m_nSecondaryTextId) SetItemText(m_nSecondaryTextId, text);
}

void CKLVProgressDlg::SetItemText(int nId, const CString& text) {
  if (m_bCancelled) return;
  if (HWND hControl = Control(nId)) ::SetWindowTextA(hControl, text);
}

void CKLVProgressDlg::SetRange(int nUpper, int nStep) {
  HWND hBar = Control(m_nMainBarId);
  if (!hBar) return;
  ::SendMessageA(hBar, PBM_SETRANGE32, 0, nUpper);
  ::SendMessageA(hBar, PBM_SETSTEP, WPARAM(nStep), 0);
}

void CKLVProgressDlg::SetSecondaryRange(int nUpper, int nStep) {
  if (m_nSecondaryBarId) SetBarRange(m_nSecondaryBarId, nUpper, nStep);
}

void CKLVProgressDlg::SetBarRange(int nId, int nUpper, int nStep) {
  HWND hBar = Control(nId);
  if (!hBar) return;
  ::SendMessageA(hBar, PBM_SETRANGE32, 0, nUpper);
  ::SendMessageA(hBar, PBM_SETSTEP, WPARAM(nStep), 0);
  ::SendMessageA(hBar, PBM_SETPOS, 0, 0);
}

int CKLVProgressDlg::SetBarPos(int nId, int nPos) {
  HWND hBar = Control(nId);
  if (!hBar) return 0;
  if (nPos < BarUpper(hBar)) ::SendMessageA(hBar, PBM_SETPOS, WPARAM(nPos), 0);
  return 1;
}

int CKLVProgressDlg::SetSecondaryPos(int nPos) { return m_nSecondaryBarId ? SetBarPos(m_nSecondaryBarId, nPos) : 1; }

int CKLVProgressDlg::FillBar(int nId) {
  HWND hBar = Control(nId ? nId : m_nMainBarId);
  if (hBar) ::SendMessageA(hBar, PBM_SETPOS, WPARAM(BarUpper(hBar) - 1), 0);
  return m_bCancelled && HasWindow() ? 0 : 1;
}

int CKLVProgressDlg::FillSecondary() { return m_nSecondaryBarId ? FillBar(m_nSecondaryBarId) : 1; }

int CKLVProgressDlg::Step(int nCount) {
  HWND hBar = Control(m_nMainBarId);
  if (hBar) {
    int nPos = int(::SendMessageA(hBar, PBM_GETPOS, 0, 0));
    if (nPos + nCount >= BarUpper(hBar)) {
      FillBar(0);
      OnMainBarFull();
    } else {
      for (int i = 0; i < nCount; ++i) ::SendMessageA(hBar, PBM_STEPIT, 0, 0);
    }
  }
  return m_bCancelled && HasWindow() ? 0 : 1;
}

int CKLVProgressDlg::StepBar(int nId, int nCount) {
  HWND hBar = Control(nId);
  if (hBar) {
    int nPos = int(::SendMessageA(hBar, PBM_GETPOS, 0, 0));
    int nUpper = BarUpper(hBar);
    if (nPos + nCount >= nUpper) ::SendMessageA(hBar, PBM_SETPOS, WPARAM(nUpper - 1), 0);
    else
      for (int i = 0; i < nCount; ++i) ::SendMessageA(hBar, PBM_STEPIT, 0, 0);
  }
  return m_bCancelled && HasWindow() ? 0 : 1;
}

int CKLVProgressDlg::StepSecondary(int nCount) { return m_nSecondaryBarId ? StepBar(m_nSecondaryBarId, nCount) : 1; }
