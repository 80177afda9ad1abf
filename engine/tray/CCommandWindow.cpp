// The command window: the receiving end of the command protocol and of the tray icon.
#include "engine/tray/CCommandWindow.h"

#include "engine/tray/CProcessorApp.h"
#include "platform/win/WinResources.h"

namespace {

const UINT kTemplateId = 129;
const int kMenuRunning = 181;
const int kMenuStopped = 182;
const int kSmallIcon = 179;

CProcessorApp* App() { return static_cast<CProcessorApp*>(AfxGetApp()); }

}  // namespace

BEGIN_MESSAGE_MAP(CCommandWindow, CKLVHiddenAppDialog)
  ON_MESSAGE(WM_USER, OnCommandText)
  ON_MESSAGE(WM_USER + 1, OnTrayNotify)
  ON_MESSAGE(WM_USER + 2, OnOutlookGone)
  ON_MESSAGE(WM_USER + 3, OnRefreshDue)
END_MESSAGE_MAP()

CCommandWindow::CCommandWindow() : CKLVHiddenAppDialog(kTemplateId) {}

CCommandWindow::~CCommandWindow() = default;

LRESULT CCommandWindow::OnCommandText(WPARAM wParam, LPARAM lParam) {
  CString text;
  GetWindowText(text);
  CProcessorApp* pApp = App();
  // Restored before routing, so another sender can use the window while a long command runs.
  SetWindowText(pApp->GetCommandWindowTitle());
  pApp->RouteCommandText(text);
  return 4;
}

LRESULT CCommandWindow::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
  if (lParam != WM_RBUTTONUP) return 0;
  CConfigZB* pConfig = App()->GetConfig();
  int nMenu = pConfig && CConfigZB::ReadFlag(pConfig->m_bUserStopped) ? kMenuStopped : kMenuRunning;
  POINT pt = {0, 0};
  ::GetCursorPos(&pt);
  SetForegroundWindow();
  HMENU hMenu = ::LoadMenuA(AfxGetInstanceHandle(), MAKEINTRESOURCE(nMenu));
  if (hMenu) {
    ::TrackPopupMenu(::GetSubMenu(hMenu, 0), TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, NULL);
    ::DestroyMenu(hMenu);
  }
  return 0;
}

LRESULT CCommandWindow::OnOutlookGone(WPARAM wParam, LPARAM lParam) {
  App()->EndSession(TRUE, TRUE);
  return 0;
}

LRESULT CCommandWindow::OnRefreshDue(WPARAM wParam, LPARAM lParam) {
  App()->Refresh();
  return 0;
}

BOOL CCommandWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  CommandMap map;
  CString index;
  index.Format("%d", int(wParam));
  map.SetAt(CMDKEY_COMMAND_INDEX, index);
  App()->DispatchCommand(map, CMD_CONTEXT_MENU);
  return TRUE;
}

BOOL CCommandWindow::OnInitDialog() {
  CDialog::OnInitDialog();
  ModifyStyleEx(0, WS_EX_APPWINDOW);
  ShowWindow(SW_HIDE);
  SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(kSmallIcon)));
  if (App()->IsAdminEdition()) {
    SetWindowText(App()->GetCommandWindowTitle());
    ShowWindow(SW_SHOW);
  }
  return TRUE;
}
