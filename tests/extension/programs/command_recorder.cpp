// Stands in for the tray program when installed as KLVSZB.exe: a hidden window "Kelvanta
// Zorbel" that appends each command text it is sent (title set, then WM_USER) as one line to
// "Recorded Commands.txt" beside the program, restores its title and answers 4. Outlook's
// closing (context 2, event 6) ends it, as it ends the tray program. A busy or hung tray
// program: "Recorder Pause.txt" beside it holds the milliseconds it waits before it reads each
// text and, after them, the numbers of the first and the last text it waits for (all when
// left out). A tray program whose command waits for its worker: "Recorder Busy.txt" holds the
// milliseconds its thread stays busy after it took the text of the number that follows and put
// its plain title back.
#include <cstdio>
#include <string>

#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinWindows.h"

// The recorder's version, read by the extension before it starts it.
extern "C" __attribute__((used)) const char kRecorderFileVersion[] = "ZB-FILEVERSION:6.0.1.7";

namespace {

std::string g_record;
int g_pauseMillis = 0, g_pauseFrom = 1, g_pauseTo = 1 << 30, g_texts = 0;
int g_busyMillis = 0, g_busyAfter = 0;

std::string ReadSmallFile(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "";
  char text[64] = {0};
  DWORD got = 0;
  ReadFile(f, text, sizeof(text) - 1, &got, nullptr);
  CloseHandle(f);
  return text;
}

void ReadPause(const std::string& folder) {
  std::sscanf(ReadSmallFile(folder + "Recorder Pause.txt").c_str(), "%d %d %d", &g_pauseMillis, &g_pauseFrom,
              &g_pauseTo);
  std::sscanf(ReadSmallFile(folder + "Recorder Busy.txt").c_str(), "%d %d", &g_busyMillis, &g_busyAfter);
}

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
    ++g_texts;
    if (g_texts >= g_pauseFrom && g_texts <= g_pauseTo) Sleep(DWORD(g_pauseMillis));
    int length = GetWindowTextLengthA(hwnd);
    std::string text(size_t(length) + 1, '\0');
    GetWindowTextA(hwnd, text.data(), length + 1);
    text.resize(size_t(length));
    Append(text);
    SetWindowTextA(hwnd, "Kelvanta Zorbel");
    if (g_texts == g_busyAfter) Sleep(DWORD(g_busyMillis));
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
  const std::string folder = g_record.substr(0, g_record.find_last_of('\\') + 1);
  g_record = folder + "Recorded Commands.txt";
  ReadPause(folder);
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "ZbRecorder";
  RegisterClassA(&wc);
  CreateWindowExA(0, "ZbRecorder", "Kelvanta Zorbel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
