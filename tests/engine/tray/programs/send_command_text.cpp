// A sender of the command protocol, as Outlook's side sends: finds the window by its title,
// sets the title to the command text and posts (or sends) WM_USER.
//   send_command_text <title> <text> post|send
// Exit code: 0 posted, the window's answer when sent, 100 window not found, 101 failure.
#include <cstring>

#include "platform/win/WinMessages.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinWindows.h"

int main(int argc, char** argv) {
  if (argc < 4) return 101;
  platform::RegisterThisProcess();
  HWND hwnd = FindWindowA(nullptr, argv[1]);
  if (!hwnd) return 100;
  if (!SetWindowTextA(hwnd, argv[2])) return 101;
  if (std::strcmp(argv[3], "send") == 0) return int(SendMessageA(hwnd, WM_USER, 0, 0));
  return PostMessageA(hwnd, WM_USER, 0, 0) ? 0 : 101;
}
