// The setup program's application object: reads the command line and the earlier install,
// reads the file lists and runs the setup window, then ends without a message loop.
#pragma once

#include "platform/mfc/CWinApp.h"

class CSetupDlg;

class CSetupApp : public CWinApp {
 public:
  CSetupApp();
  ~CSetupApp() override;

  // The whole run; always FALSE, which ends the program.
  BOOL InitInstance() override;
  int ExitInstance() override;

  // The options that take arguments; strCommandLine is the text after the program's name.
  static void ReadConfigsArgument(const CString& strCommandLine, CSetupDlg* pSetup);
  static void ReadBaseArgument(const CString& strCommandLine, CSetupDlg* pSetup);
  // Reads the command line into the setup state (the first option that matches acts).
  static void ReadCommandLine(const CString& strCommandLine, CSetupDlg* pSetup);
  // The text after the program's name in a full command line.
  static CString ArgumentsOf(const CString& strFullCommandLine);

  // 0 when the run ended normally, 1 when it failed (a silent run shows no box).
  int m_nExitCode;
};
