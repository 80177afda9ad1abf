// The setup's progress windows: a progress window that RunProgressWindow runs with the window
// on a thread of its own and the work on the calling thread, or without any window (silent
// setup). A bar step that reaches the end lingers for half a second so the full bar is seen.
#pragma once

#include <atomic>

#include "dialogs/framework/CKLVProgressDlg.h"

class CSetupProgressDlg;

// Runs the window (unless windowless) and its work, then ends the window and deletes the
// object; returns the work's result. The caller must not use the object afterwards.
int RunProgressWindow(CSetupProgressDlg* pWindow);

class CSetupProgressDlg : public CKLVProgressDlg {
 public:
  CSetupProgressDlg(CWnd* pParent, UINT nTemplateId, int nMainBarId, int nMainTextId, int nAnimationId,
                    int nCancelId);
  ~CSetupProgressDlg() override;

  BOOL OnInitDialog() override;
  // Esc and the close box: Cancel while the work runs where the window has a Cancel button,
  // otherwise nothing; only the runner ends the window, once the work has returned.
  void OnCancel() override;

  int m_bWindowless;

 protected:
  friend int RunProgressWindow(CSetupProgressDlg* pWindow);

  void OnMainBarFull() override;
  // The setup makes the owners of its messages itself.
  void TakeStatusOwnership() override;
  // The show command of the window when it comes up.
  virtual int GetShowCommand() const;

 private:
  static UINT WindowThread(LPVOID pParam);

  std::atomic<int> m_bWorkDone;
};
