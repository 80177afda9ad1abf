// Stands in for a running Outlook: a process whose image is OUTLOOK.EXE (the test starts a copy
// under that name) with a top-level window "Microsoft Outlook". Prints "READY <hwnd>", then
// lives until it is ended or the given number of seconds (default 20) has passed.
#include <cstdio>
#include <cstdlib>

#include "platform/win/WinMessages.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinWindows.h"

int main(int argc, char** argv) {
  platform::RegisterThisProcess();
  UINT seconds = argc > 1 ? UINT(std::atoi(argv[1])) : 20;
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
  return 0;
}
