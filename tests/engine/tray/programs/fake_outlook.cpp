// Stands in for a running Outlook: a process whose image is OUTLOOK.EXE (the test starts a copy
// under that name) with a top-level window "Microsoft Outlook". Given a profile name as its second
// argument, it logs on to that profile and shares its session as the mail client does. Prints
// "READY <hwnd>", then lives until it is ended or the given number of seconds (default 20) has
// passed.
#include <cstdio>
#include <cstdlib>

#include "platform/mapi/MapiCore.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinWindows.h"

int main(int argc, char** argv) {
  platform::RegisterThisProcess();
  UINT seconds = argc > 1 ? UINT(std::atoi(argv[1])) : 20;
  LPMAPISESSION session = nullptr;
  if (argc > 2) {
    MAPIInitialize(nullptr);
    if (FAILED(MAPILogonEx(0, argv[2], nullptr, MAPI_EXTENDED | MAPI_ALLOW_OTHERS, &session))) return 2;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "rctrl_renwnd32";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "rctrl_renwnd32", "Microsoft Outlook", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  std::printf("READY %ld\n", long(reinterpret_cast<intptr_t>(hwnd)));
  std::fflush(stdout);
  SetTimer(nullptr, 0, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) break;
    DispatchMessageA(&msg);
  }
  if (session != nullptr) {
    session->Logoff(0, 0, 0);
    session->Release();
    MAPIUninitialize();
  }
  return 0;
}
