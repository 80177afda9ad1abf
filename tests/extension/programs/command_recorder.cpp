// Stands in for the tray program when installed as KLVSZB.exe: a hidden window "Kelvanta
// Zorbel" that appends each command text it is sent (title set, then WM_USER) as one line to
// "Recorded Commands.txt" beside the program, restores its title and answers 4. Outlook's
// closing (context 2, event 6) ends it, as it ends the tray program.
#include <cstdio>
#include <string>

#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinWindows.h"

// The recorder's version, read by the extension before it starts it.
extern "C" __attribute__((used)) const char kRecorderFileVersion[] = "ZB-FILEVERSION:6.0.1.7";

namespace {

std::string g_record;

void Append(const std::string& line) {
  HANDLE f = CreateFileA(g_record.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  SetFilePointer(f, 0, nullptr, FILE_END);
  std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(f, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(f);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) {
    int length = GetWindowTextLengthA(hwnd);
    std::string text(size_t(length) + 1, '\0');
    GetWindowTextA(hwnd, text.data(), length + 1);
    text.resize(size_t(length));
    Append(text);
    SetWindowTextA(hwnd, "Kelvanta Zorbel");
    if (text.find("%%%Context$$$2") != std::string::npos && text.find("%%%Event ID$$$6") != std::string::npos)
      PostQuitMessage(0);
    return 4;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main() {
  platform::RegisterThisProcess();
  char path[MAX_PATH] = {0};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  g_record = path;
  g_record = g_record.substr(0, g_record.find_last_of('\\') + 1) + "Recorded Commands.txt";
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "ZbRecorder";
  RegisterClassA(&wc);
  CreateWindowExA(0, "ZbRecorder", "Kelvanta Zorbel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
