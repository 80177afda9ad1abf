// The class library's dialog over a dialog template of the resources: modal (DoModal runs a
// modal loop with the owner disabled) or modeless (Create). IDOK and IDCANCEL commands run
// OnOK and OnCancel; WM_INITDIALOG runs OnInitDialog.
#pragma once

#include "platform/mfc/CWnd.h"

class CDataExchange;

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);

  // Shows the dialog modal and returns the EndDialog value; -1 when the template is unknown
  // or the window could not be made (the resource error is the thread's last error).
  virtual INT_PTR DoModal();
  // Creates the dialog modeless; shown when its template has WS_VISIBLE. FALSE on failure.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  using CWnd::Create;
  // Ends the dialog with nResult (a modeless one is hidden).
  void EndDialog(int nResult);
  // Reads (bSaveAndValidate) or sets the controls through DoDataExchange; FALSE when a value
  // failed to read.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void PreInitDialog();
  // The dialog keys (Enter, Escape, Tab) of a message for the dialog or its controls, as the
  // application's message loop passes it before dispatching. TRUE when taken.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // Makes the window from the template with this object attached; NULL on failure.
  HWND CreateFromTemplate(HWND hWndParent);

  DECLARE_MESSAGE_MAP()
};
