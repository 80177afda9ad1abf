// A second process for the window-station tests. Reports on standard output, one line each:
//   window_peer owner <title>   a top-level window; "READY <pid> <hwnd>", then per WM_USER
//                               "USER <wParam> <title seen>"; SendMessage WM_USER+5 answers
//                               wParam + lParam; a posted WM_USER+6 keeps its thread busy
//                               wParam ms ("BUSY", then "AWAKE"); WM_CLOSE ends it ("BYE")
//   window_peer box             a Yes/No message box; "ANSWER <id>"
//   window_peer menu            tracks menu 181 of the resources; "COMMAND <id>" or "NONE"
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/win/WinDesktop.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinWindows.h"

namespace {

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) {
    char title[256];
    GetWindowTextA(hwnd, title, sizeof title);
    std::printf("USER %lu %s\n", static_cast<unsigned long>(wParam), title);
    std::fflush(stdout);
    return 4;
  }
  if (msg == WM_USER + 5) return LRESULT(wParam) + lParam;
  if (msg == WM_USER + 6) {
    std::printf("BUSY\n");
    std::fflush(stdout);
    Sleep(DWORD(wParam));
    std::printf("AWAKE\n");
    std::fflush(stdout);
    return 0;
  }
  if (msg == WM_COMMAND) {
    std::printf("COMMAND %u\n", unsigned(LOWORD(wParam)));
    std::fflush(stdout);
    PostQuitMessage(0);
    return 0;
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const char* title) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = "PeerWindow";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "PeerWindow", title, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

void Loop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "owner" && argc > 2) {
    HWND h = MakeWindow(argv[2]);
    std::printf("READY %d %ld\n", int(::getpid()), long(reinterpret_cast<intptr_t>(h)));
    std::fflush(stdout);
    Loop();
    std::printf("BYE\n");
    return 0;
  }
  if (mode == "box") {
    int answer = MessageBoxA(nullptr, "Delete the rule?", "Peer", MB_YESNO | MB_ICONWARNING);
    std::printf("ANSWER %d\n", answer);
    return 0;
  }
  if (mode == "menu") {
    HWND h = MakeWindow("Peer menu owner");
    HMENU menu = LoadMenuA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(181));
    BOOL chosen = TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, 10, 10, 0, h, nullptr);
    DestroyMenu(menu);
    if (!chosen) {
      std::printf("NONE\n");
      return 0;
    }
    Loop();
    return 0;
  }
  std::fprintf(stderr, "usage: window_peer owner <title> | box | menu\n");
  return 2;
}
