// Dialogs from templates, modal and modeless.
#include "platform/mfc/CDialog.h"

#include "platform/mfc/CDataExchange.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WindowManager.h"

namespace {
// The dialog procedure of class-library dialogs: the object's WindowProc does the work.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
}  // namespace

// Both DoModal and Create go through CreateFromTemplate, which binds this object to the new
// window. WM_INITDIALOG then leads to OnInitDialog, which fills the controls from the variables,
// and OnOK reads them back before ending the dialog. Both directions use the one virtual
// DoDataExchange, told apart by the flag in CDataExchange.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_nIDTemplate(0), m_pParentWnd(nullptr) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

HWND CDialog::CreateFromTemplate(HWND hWndParent) {
  DWORD error = 0;
  const platform::DialogTemplate* tmpl = platform::ResourceTable::Get().FindDialog(int(m_nIDTemplate), &error);
  if (!tmpl) {
    SetLastError(error);
    return nullptr;
  }
  // Works on a copy, because the template found in the table is shared and its style is changed
  // here.
  platform::DialogTemplate hidden = *tmpl;
  const bool visible = (hidden.style & WS_VISIBLE) != 0;
  // The window is made hidden and shown only after creation has returned, so it does not appear
  // half set up.
  hidden.style &= ~WS_VISIBLE;
  // Runs before any window exists, so overrides cannot touch controls.
  PreInitDialog();
  // The hook must be set just before creation, to attach this object to the window, and cleared
  // straight after, so that no later window is taken for this dialog.
  platform::HookWindowCreate(this);
  HWND h = platform::CreateDialogFromTemplate(hidden, nullptr, hWndParent, AfxDlgProc, 0);
  platform::SetCreateHook(nullptr);
  if (h && visible) ::ShowWindow(h, SW_SHOW);
  return h;
}

INT_PTR CDialog::DoModal() {
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  HWND h = CreateFromTemplate(parent);
  if (!h) return -1;
  return platform::RunDialogModal(h, parent);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  m_pParentWnd = pParentWnd;
  return CreateFromTemplate(pParentWnd ? pParentWnd->m_hWnd : nullptr) != nullptr;
}

void CDialog::EndDialog(int nResult) {
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed read keeps the dialog open; OnCancel skips this step, so the variables stay as they
  // were.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::PreInitDialog() {}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Keyboard messages only (WM_KEYDOWN to WM_SYSKEYUP and their characters).
  if (!m_hWnd || pMsg->message < 0x0100 || pMsg->message > 0x0109) return FALSE;
  return ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Handled ahead of the message maps, so a map entry for this message would not be reached.
  if (message == WM_INITDIALOG) {
    *pResult = OnInitDialog();
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}
