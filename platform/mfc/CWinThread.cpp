// Class library threads over CreateThread.
#include "platform/mfc/CWinThread.h"

#include "platform/win/WinHandles.h"

// Binds a CWinThread object to a system thread. AfxBeginThread builds the object and hands it to
// Start, CreateThread launches ThreadEntry with the object as its parameter, and ThreadEntry runs
// the worker function or the virtual InitInstance, Run and ExitInstance. The thread that ends
// calls Delete, so an auto-deleting object belongs to its own thread once it runs.
IMPLEMENT_DYNAMIC(CWinThread, CObject)

namespace {

// One pointer per thread, so AfxGetThread needs no lock.
thread_local CWinThread* t_current_thread = nullptr;

// The worker function wins when there is one. Otherwise a FALSE from InitInstance skips Run, and
// ExitInstance gives the exit code.
DWORD WINAPI ThreadEntry(LPVOID p) {
  CWinThread* thread = static_cast<CWinThread*>(p);
  t_current_thread = thread;
  DWORD code;
  if (thread->m_pfnThreadProc)
    code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  else if (!thread->InitInstance())
    code = DWORD(thread->ExitInstance());
  else
    code = DWORD(thread->Run());
  // Cleared before Delete, which may free the object; the exit code is already in a local.
  t_current_thread = nullptr;
  thread->Delete();
  return code;
}

CWinThread* Start(CWinThread* thread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                  LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  // Started suspended so that the priority is in place before the thread runs, and so that
  // an auto-deleting thread cannot end and vanish before its creator is done with it.
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    // No thread was made, so ThreadEntry will never call Delete; the object is freed here whatever
    // m_bAutoDelete says.
    delete thread;
    return NULL;
  }
  thread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

}  // namespace

CWinThread::CWinThread() : CWinThread(NULL, NULL) {}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_hThread(NULL),
      m_nThreadID(0),
      m_bAutoDelete(TRUE),
      m_pMainWnd(NULL),
      m_pfnThreadProc(pfnThreadProc),
      m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
  // Closing the handle does not stop the thread; it only gives up this object's reference to it.
  if (m_hThread) ::CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  DWORD id = 0;
  // Created suspended in every case, so that m_hThread and m_nThreadID are filled in before
  // ThreadEntry can read them.
  HANDLE h = ::CreateThread(lpSecurityAttrs, nStackSize, ThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &id);
  if (!h) return FALSE;
  m_hThread = h;
  m_nThreadID = id;
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(h);
  return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }

// A derived class must override this and answer TRUE for Run to be reached.
BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() { return ExitInstance(); }

int CWinThread::ExitInstance() { return 0; }

BOOL CWinThread::OnIdle(LONG) { return FALSE; }

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (!pfnThreadProc) return NULL;
  return Start(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  // The check comes before the object is made, since the cast below relies on the class deriving
  // from CWinThread.
  if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return NULL;
  CWinThread* thread = static_cast<CWinThread*>(pThreadClass->CreateObject());
  if (!thread) return NULL;
  return Start(thread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxGetThread() { return t_current_thread; }

void platform::SetCurrentWinThread(CWinThread* thread) { t_current_thread = thread; }

void AfxEndThread(UINT nExitCode, BOOL bDelete) {
  // ExitThread does not return to ThreadEntry, so its closing steps, clearing the pointer and
  // calling Delete, are repeated here.
  CWinThread* thread = t_current_thread;
  t_current_thread = nullptr;
  if (thread && bDelete) thread->Delete();
  ::ExitThread(nExitCode);
}
