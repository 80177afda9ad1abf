// The progress window: runs one long piece of work on a worker thread while a modal window with
// an animation, two text lines, two bars and a Cancel button stays responsive on the calling
// thread. The work reports through the text and bar operations and polls the cancelled flag.
#pragma once

#include <atomic>

#include "dialogs/framework/CKLVDialog.h"
#include "platform/mfc/CCriticalSection.h"
#include "platform/mfc/CEvent.h"
#include "platform/mfc/CWinThread.h"

class CKLVProgressDlg;

// The work: runs on the worker thread; its result becomes the window's result.
typedef int (*KLVProgressWork)(CKLVProgressDlg* pProgress);

class CKLVProgressDlg : public CKLVDialog {
  DECLARE_DYNCREATE(CKLVProgressDlg)

 public:
  CKLVProgressDlg();
  CKLVProgressDlg(CWnd* pParent, UINT nTemplateId, int nMainBarId, int nMainTextId, int nAnimationId,
                  int nCancelId);
  ~CKLVProgressDlg() override;

  // Starts the worker, runs the window modal until the work has ended it, waits for the worker
  // to finish, deletes this object (made with new) and returns the work's result (IDOK without
  // work; IDCANCEL when the user closed the window; -1 when it could not be created). While it
  // waits for the worker it still answers what the work sends to this thread's windows.
  virtual int Run();

  // ---- For the work (worker thread); each does nothing while the window does not exist ----
  void SetText(const CString& text);
  void SetSecondaryText(const CString& text);
  void SetItemText(int nId, const CString& text);
  // Main bar: range 0 to nUpper and the step; the position stays.
  void SetRange(int nUpper, int nStep);
  void SetSecondaryRange(int nUpper, int nStep);
  // Range 0 to nUpper, the step, and position 0.
  void SetBarRange(int nId, int nUpper, int nStep);
  // The position, only when it is below the upper bound. 0 when the bar is missing.
  int SetBarPos(int nId, int nPos);
  int SetSecondaryPos(int nPos);
  // The bars stop one short of their upper bound. These answer 0 once the user cancelled.
  int FillBar(int nId);
  int FillSecondary();
  int Step(int nCount);
  int StepBar(int nId, int nCount);
  int StepSecondary(int nCount);
  BOOL IsCancelled() const { return m_bCancelled != 0; }

  // The worker thread's body: waits for the window, runs the work, ends the window.
  virtual int RunWorker();
  // Ends the window with the work's result from the worker thread, showing it (and the
  // windows minimised with it) again first.
  void EndFromWorker(int nResult);

  BOOL OnInitDialog() override;
  void OnButton(int nId) override;
  // Enter: the window has no OK; only the work ends it.
  void OnOK() override;
  // Esc and the close box: like the Cancel button while the work runs (the work still uses
  // this window), and the window ends with IDCANCEL once the work has returned.
  void OnCancel() override;

  KLVProgressWork m_pfnWork;
  void* m_pUserData;
  void* m_pUserData2;
  int m_nProgressTemplateId;
  int m_nMainBarId;
  int m_nMainTextId;
  int m_nAnimationId;
  int m_nCancelId;
  int m_nSecondaryBarId;
  int m_nSecondaryTextId;
  int m_nAviResourceId;
  // Set by the user-interface thread, read by the worker that the window shows the progress of.
  std::atomic<int> m_bCancelled;
  CEvent m_Ready;
  CWnd* m_pMainBar;

 protected:
  // Seams for progress runners of other shapes (a windowless run on the calling thread, an
  // object that deletes itself with its window).
  // Waits for the window to come up; TRUE when it did.
  virtual BOOL WaitForWindow();
  // Runs the work callback; IDOK without one.
  virtual int DoWork();
  // The main bar reached its end through a step.
  virtual void OnMainBarFull();
  // Makes the window the owner of the messages the work reports.
  virtual void TakeStatusOwnership();
  // Disposes of this object at the end of Run.
  virtual void ReleaseAfterRun();
  void PostNcDestroy() override;

  BOOL HasWindow() const;
  HWND Control(int nId) const;

 private:
  static UINT WorkerEntry(LPVOID pParam);
  void Cancel();
  int BarUpper(HWND hBar) const;
  int m_bClosedByUser;
  // The controls found in the window, so that the work's step after step does not look them
  // up again; a window's controls stay while it lives, and another window starts afresh.
  mutable CCriticalSection m_ControlsLock;
  mutable HWND m_hControlsOf = NULL;
  mutable int m_nControls = 0;
  mutable int m_ControlIds[8] = {};
  mutable HWND m_Controls[8] = {};
};
