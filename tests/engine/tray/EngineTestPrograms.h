// Helpers of the engine's multi-process tests: programs copied into the machine root under
// their Windows names and started there, while the calling thread keeps serving its messages.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "platform/win/WinHandles.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinThreads.h"
#include "support/TestRoot.h"

namespace zbtest {

// Copies a built program into the root at the Windows path "C:\<relative>" and returns that
// Windows path.
inline std::string InstallProgram(const ScopedTestRoot& root, const std::string& linuxFile, const std::string& relative) {
  std::string unix = relative;
  for (char& c : unix)
    if (c == '\\') c = '/';
  std::filesystem::path target = root.Path() / "drive_c" / unix;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(linuxFile, target, std::filesystem::copy_options::overwrite_existing);
  return "C:\\" + relative;
}

// Takes the posted messages of this thread; TRUE when one of them was WM_QUIT.
inline BOOL PumpMessages() {
  MSG msg;
  BOOL quit = FALSE;
  while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT)
      quit = TRUE;
    else
      ::DispatchMessageA(&msg);
  }
  return quit;
}

// Starts the command line; the process handle, NULL when it could not start.
inline HANDLE StartProgram(const std::string& commandLine) {
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  std::string line = commandLine;
  if (!::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return NULL;
  ::CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Waits at most timeoutMs for the process to end, serving this thread's messages meanwhile;
// its exit code, STILL_ACTIVE when it still runs. Closes the handle unless it still runs.
inline DWORD WaitServing(HANDLE process, DWORD timeoutMs) {
  for (DWORD waited = 0; waited < timeoutMs && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; waited += 10) {
    PumpMessages();
    ::Sleep(10);
  }
  PumpMessages();
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(process, &code);
  if (code != STILL_ACTIVE) ::CloseHandle(process);
  return code;
}

inline std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// The id of a process that has ended, as a writer killed part way leaves it in its file names;
// 0 when none could be started.
inline DWORD EndedProcessId() {
  pid_t child = 0;
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  if (::posix_spawn(&child, program, nullptr, nullptr, argv, nullptr) != 0) return 0;
  int status = 0;
  ::waitpid(child, &status, 0);
  return DWORD(child);
}

}  // namespace zbtest
