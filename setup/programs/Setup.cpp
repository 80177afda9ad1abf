// The setup program Setup.exe: the one application object and the class library's entry. Its
// exit code tells a silent run's caller whether the install completed (0) or failed (1).
#include "platform/win/WinProcesses.h"
#include "platform/win/WinWindows.h"
#include "setup/CSetupApp.h"

CSetupApp theApp;

int main(int argc, char* argv[]) {
  platform::RegisterThisProcess();
  return AfxWinMain(::GetModuleHandleA(NULL), NULL, ::GetCommandLineA(), SW_SHOWDEFAULT);
}
