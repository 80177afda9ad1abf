// Test helper: opens a Windows path of the machine root for writing (no sharing), or with
// "--load" loads it as a library, prints "ready", and holds it until standard input closes or
// 20 seconds pass.
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "platform/win/OpenFile.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinProcesses.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  platform::OpenFile file;
  if (std::strcmp(argv[1], "--load") == 0) {
    if (argc < 3) return 2;
    if (!::LoadLibraryA(argv[2])) {
      std::printf("error %u\n", unsigned(::GetLastError()));
      return 1;
    }
  } else if (DWORD err = file.Open(argv[1], platform::FileShareLock::kWrite, 0, platform::OpenFile::kOpenAlways)) {
    std::printf("error %u\n", unsigned(err));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  struct pollfd in = {0, POLLIN, 0};
  ::poll(&in, 1, 20000);
  return 0;
}
