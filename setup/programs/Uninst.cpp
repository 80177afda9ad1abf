// The uninstall program Uninst.exe that the uninstall entry names: the application object and
// the class library's entry. Exit code 0 when everything was removed, 1 otherwise.
#include "platform/win/WinProcesses.h"
#include "platform/win/WinWindows.h"
#include "setup/CUninstallApp.h"

CUninstallApp theApp;

int main(int argc, char* argv[]) {
  platform::RegisterThisProcess();
  return AfxWinMain(::GetModuleHandleA(NULL), NULL, ::GetCommandLineA(), SW_SHOWDEFAULT);
}
