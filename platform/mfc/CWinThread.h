// A thread of the class library: the worker form runs a function (AfxBeginThread); a derived
// class without a function runs InitInstance, then Run (the base Run only calls ExitInstance;
// the application class adds the message loop). With m_bAutoDelete (the default) the object
// deletes itself, closing m_hThread, when the thread ends: keep it off to wait on m_hThread.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/win/WinThreads.h"

class CWnd;

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CObject {
  DECLARE_DYNAMIC(CWinThread)

 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  // Starts the thread (held until ResumeThread with CREATE_SUSPENDED). FALSE when no thread
  // could be made; m_hThread and m_nThreadID are set before the thread runs.
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
  DWORD ResumeThread();
  int GetThreadPriority();
  BOOL SetThreadPriority(int nPriority);
  operator HANDLE() const { return m_hThread; }

  // The thread's life when it has no worker function.
  virtual BOOL InitInstance();
  virtual int Run();
  virtual int ExitInstance();
  virtual BOOL OnIdle(LONG lCount);
  // Called when the thread ends: deletes the object when m_bAutoDelete is set.
  virtual void Delete();

  HANDLE m_hThread;
  DWORD m_nThreadID;
  BOOL m_bAutoDelete;
  CWnd* m_pMainWnd;
  AFX_THREADPROC m_pfnThreadProc;
  LPVOID m_pThreadParams;
};

// Makes a CWinThread for pfnThreadProc(pParam), started suspended, gives it nPriority and
// resumes it unless dwCreateFlags holds CREATE_SUSPENDED. NULL when no thread could be made.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// The same for a class derived from CWinThread with dynamic creation (no worker function).
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// The CWinThread of the calling thread, or NULL for a thread not started through it (and
// not named with platform::SetCurrentWinThread).
CWinThread* AfxGetThread();
// Ends the calling thread with nExitCode, deleting its CWinThread first when bDelete is set
// (and the object auto-deletes). Destructors of the thread's locals run.
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);

namespace platform {
// Names the calling thread's CWinThread: for a thread object that runs on a thread it did
// not start, like the application object on the main thread.
void SetCurrentWinThread(CWinThread* thread);
}  // namespace platform
