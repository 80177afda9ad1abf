// zbmachine: prepares and runs programs on the simulated machine named by ZB_MACHINE_ROOT.
//   zbmachine install-client HOST-PROGRAM   installs the mail client host (the Linux file of
//                                            OUTLOOK.EXE) as the machine's mail client
//   zbmachine run [--in FOLDER] PROGRAM [ARGUMENTS...]
//                                            starts a program of the machine (Windows path) in
//                                            FOLDER, waits for it and exits with its exit code
// Exit code 2 on bad arguments or when the program cannot be installed or started.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/win/PathMap.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinRegistry.h"

namespace {

// Installs a mail client into the simulated machine or starts one of its programs, depending on
// the first argument. Installing maps a fixed Windows path to a host path, copies the file there
// and only then writes to the registry, so a failed copy leaves the registry untouched. Running
// starts the process, waits for it and hands its exit code on.
const char kClientFolder[] = "C:\\Program Files\\Microsoft Office\\OFFICE11\\";

int Usage() {
  std::fprintf(stderr,
               "usage: zbmachine install-client HOST-PROGRAM\n"
               "       zbmachine run [--in WINDOWS-FOLDER] WINDOWS-PROGRAM [ARGUMENTS...]\n");
  return 2;
}

// Creates the key or opens it if it exists, so installing again just overwrites the value. A null
// name sets the key's default value. The length passed includes the terminating zero, as REG_SZ
// data requires.
bool SetString(const char* key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG rc = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

int InstallClient(const std::string& hostProgram) {
  const std::string target = std::string(kClientFolder) + "OUTLOOK.EXE";
  std::filesystem::path mapped;
  if (platform::MapPath(target, &mapped) != ERROR_SUCCESS) return Usage();
  std::error_code ec;
  std::filesystem::create_directories(mapped.parent_path(), ec);
  std::filesystem::copy_file(hostProgram, mapped, std::filesystem::copy_options::overwrite_existing, ec);
  // copy_file resets ec, so a folder that could not be created shows up here as a failed copy.
  if (ec) {
    std::fprintf(stderr, "zbmachine: cannot install %s: %s\n", hostProgram.c_str(), ec.message().c_str());
    return 2;
  }
  // The source file may lack the execute bit; "add" sets it for the owner and keeps the other
  // bits.
  std::filesystem::permissions(mapped, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
  HKEY k = nullptr;
  const bool ok =
      SetString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE", nullptr, target) &&
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Exchange\\Client\\Extensions", 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &k, nullptr) == ERROR_SUCCESS;
  // k is still null when SetString failed, because && then skips the second key.
  if (k) RegCloseKey(k);
  if (!ok) {
    std::fprintf(stderr, "zbmachine: cannot register the mail client\n");
    return 2;
  }
  std::printf("%s\n", target.c_str());
  return 0;
}

// "first" is the index after the verb. With "run --in C:\Work app.exe x" it moves from 2 to 4,
// where the program stands.
int Run(int argc, char** argv, int first) {
  std::string folder;
  if (first + 1 < argc && std::string(argv[first]) == "--in") {
    folder = argv[first + 1];
    first += 2;
  }
  if (first >= argc) return Usage();
  const std::string program = argv[first];
  // The quotes keep a program path with spaces together as one word.
  std::string commandLine = "\"" + program + "\"";
  for (int k = first + 1; k < argc; ++k) commandLine += std::string(" ") + argv[k];
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessA wants a writable command line, hence data(). A null folder lets the program
  // inherit the current one.
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    std::fprintf(stderr, "zbmachine: cannot start %s (error %lu)\n", program.c_str(),
                 static_cast<unsigned long>(GetLastError()));
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  // The exit code has to be fetched while the process handle is still open.
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return int(code);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string verb = argv[1];
  if (verb == "install-client" && argc == 3) return InstallClient(argv[2]);
  if (verb == "run") return Run(argc, argv, 2);
  return Usage();
}
