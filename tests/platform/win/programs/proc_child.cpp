// Helper for the process tests, started through CreateProcessA. Modes:
//   report <windows file> [args...]  writes what it knows of itself to the file, one item a line
//   sleep <ms>                       stays alive that long (bounded), then ends with 0
//   exit <code>                      ends through ExitProcess(code)
//   linger <code>                    its first thread ends; another ends the process with the
//                                    code a moment later
#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win/MachineRoot.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinProcesses.h"

int main(int argc, char** argv) {
  platform::RegisterThisProcess();
  if (argc < 3) return 2;
  std::string mode = argv[1];
  if (mode == "report") {
    std::filesystem::path out;
    if (platform::MapPath(argv[2], &out)) return 3;
    std::ofstream file(out);
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof module);
    file << GetCommandLineA() << "\n" << module << "\n" << platform::CurrentDirectory() << "\n"
         << platform::MachineRoot::Path().string() << "\n";
    for (int i = 0; i < argc; ++i) file << "[" << argv[i] << "]";
    file << "\n";
    return 0;
  }
  if (mode == "sleep") {
    int ms = std::min(std::atoi(argv[2]), 60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
  }
  if (mode == "exit") ExitProcess(static_cast<UINT>(std::atoi(argv[2])));
  if (mode == "linger") {
    const int code = std::atoi(argv[2]);
    std::thread([code] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::exit(code);
    }).detach();
    pthread_exit(nullptr);
  }
  return 4;
}
