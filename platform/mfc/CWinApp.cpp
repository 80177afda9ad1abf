// The application object and the class library's entry point over the message functions of
// platform/win.
#include "platform/mfc/CWinApp.h"

#include "platform/mfc/CWnd.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinRichEdit.h"
#include "platform/win/WinThreads.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

CWinApp* g_app = nullptr;

// Messages that change nothing a user sees do not restart idle processing (as the library
// does for mouse moves and timer ticks of a blinking caret).
BOOL IsIdleMessage(const MSG& msg) { return msg.message != WM_MOUSEMOVE && msg.message != WM_TIMER; }

// Offers the message to the objects of its window and the windows above it (a dialog takes
// its keys there); TRUE when one of them took it.
BOOL PreTranslate(MSG& msg) {
  for (HWND hWnd = msg.hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd && pWnd->PreTranslateMessage(&msg)) return TRUE;
  }
  return FALSE;
}

}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(NULL), m_pszExeName(NULL), m_hInstance(NULL), m_nExitCode(0) {
  if (lpszAppName) m_strAppName = lpszAppName;
  m_pszAppName = lpszAppName ? (LPCTSTR)m_strAppName : NULL;
  // The application runs on the thread that builds it and is never deleted by it.
  m_bAutoDelete = FALSE;
  m_nThreadID = ::GetCurrentThreadId();
  g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

void CWinApp::SetCurrentHandles(HINSTANCE hInstance) {
  m_hInstance = hInstance;
  m_nThreadID = ::GetCurrentThreadId();
  CString path = platform::ThisProcessImagePath().c_str();
  int slash = path.ReverseFind('\\');
  CString file = slash >= 0 ? path.Mid(slash + 1) : path;
  int dot = file.ReverseFind('.');
  m_strExeName = dot >= 0 ? file.Left(dot) : file;
  m_pszExeName = m_strExeName;
  if (!m_pszAppName) {
    m_strAppName = m_strExeName;
    m_pszAppName = m_strAppName;
  }
}

BOOL CWinApp::InitInstance() { return TRUE; }

BOOL CWinApp::OnIdle(LONG lCount) { return FALSE; }

int CWinApp::ExitInstance() { return m_nExitCode; }

int CWinApp::Run() {
  MSG msg = {};
  LONG idleCount = 0;
  BOOL idle = TRUE;
  for (;;) {
    while (idle && !::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = FALSE;
    }
    do {
      BOOL got = ::GetMessageA(&msg, NULL, 0, 0);
      if (got == 0) {
        m_nExitCode = int(msg.wParam);
        return ExitInstance();
      }
      if (got == -1) continue;
      if (!PreTranslate(msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
      if (IsIdleMessage(msg)) {
        idle = TRUE;
        idleCount = 0;
      }
    } while (::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
  }
}

CWinApp* AfxGetApp() { return g_app; }

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : NULL; }

// Registers the rich edit window classes, as loading the rich edit library does.
BOOL AfxInitRichEdit() {
  platform::EnsureRichEditClasses();
  return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->SetCurrentHandles(hInstance);
  if (!app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}
