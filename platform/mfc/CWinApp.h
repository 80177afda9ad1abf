// The class library's application: the one global object of a program, built before the
// entry point. AfxWinMain names it after the program's registered image, runs InitInstance
// and, when that succeeds, the message loop of Run with OnIdle whenever the queue empties.
#pragma once

#include "platform/mfc/CWinThread.h"
#include "platform/mfc/CString.h"

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // Becomes the program's application (AfxGetApp). lpszAppName NULL: the executable's name.
  explicit CWinApp(LPCTSTR lpszAppName = NULL);
  ~CWinApp() override;

  // The base answers TRUE.
  BOOL InitInstance() override;
  // Takes posted messages and dispatches them; whenever the queue is empty, OnIdle is called
  // with a growing count until it answers FALSE, then the loop waits. Ends at WM_QUIT and
  // returns ExitInstance().
  int Run() override;
  // The base asks for no more idle time.
  BOOL OnIdle(LONG lCount) override;
  // The exit code: the WM_QUIT code once the loop has ended, else 0.
  int ExitInstance() override;

  LPCTSTR m_pszAppName;
  // The executable's file name without folder and extension, as the program was registered.
  LPCTSTR m_pszExeName;
  HINSTANCE m_hInstance;

 private:
  friend int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR, int);
  void SetCurrentHandles(HINSTANCE hInstance);

  CString m_strAppName;
  CString m_strExeName;
  int m_nExitCode;
};

// The program's application object; NULL before it is built and after it is destroyed.
CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
// Rich-edit support; there is nothing to load here, so it always succeeds.
BOOL AfxInitRichEdit();
// The class library's entry point: names the application, runs InitInstance and then Run, or,
// when InitInstance answers FALSE, destroys the main window (if any) and runs ExitInstance.
// Returns the program's exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
