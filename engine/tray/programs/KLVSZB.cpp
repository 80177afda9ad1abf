// The tray program KLVSZB.exe, also run as KLVSZBADMIN.exe for the administrator edition: the
// one application object, built before the entry point, and the class library's entry.
#include "engine/tray/CProcessorApp.h"
#include "platform/win/WinProcesses.h"

CProcessorApp theApp;

int main(int argc, char* argv[]) {
  platform::RegisterThisProcess();
  return AfxWinMain(::GetModuleHandleA(NULL), NULL, ::GetCommandLineA(), SW_SHOWDEFAULT);
}
