// The uninstall program's application object: removes every installed product of the maker
// and the entries they share, then ends without a message loop.
#pragma once

#include "platform/mfc/CWinApp.h"

class CUninstallApp : public CWinApp {
 public:
  CUninstallApp();
  ~CUninstallApp() override;

  // The whole run; always FALSE, which ends the program.
  BOOL InitInstance() override;
  int ExitInstance() override;

  int m_nExitCode;
};
