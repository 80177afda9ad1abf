#include "SetupMachine.h"

#include <fstream>
#include <sstream>

#include "corelib/CRegistryKey.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinRegistry.h"
#include "support/TestRoot.h"

namespace zbtest {

namespace {

void ListKey(HKEY root, const std::string& rootName, const std::string& path, std::map<std::string, std::string>& out) {
  HKEY key = NULL;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  out[rootName + "\\" + path] = "<key>";
  for (DWORD i = 0;; i++) {
    char name[512] = {};
    BYTE data[4096] = {};
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    if (RegEnumValueA(key, i, name, &nameSize, NULL, &type, data, &dataSize) != ERROR_SUCCESS) break;
    out[rootName + "\\" + path + "|" + name] = std::to_string(type) + ":" +
                                               std::string(reinterpret_cast<char*>(data), dataSize);
  }
  for (DWORD i = 0;; i++) {
    char name[512] = {};
    if (RegEnumKeyA(key, i, name, sizeof name) != ERROR_SUCCESS) break;
    ListKey(root, rootName, path.empty() ? name : path + "\\" + name, out);
  }
  RegCloseKey(key);
}

}  // namespace

void CopyInstallSource(const std::string& windowsFolder) {
  const std::filesystem::path target = Mapped(windowsFolder);
  std::filesystem::create_directories(target);
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ZB_BINARY_DIR) + "/setup-source")) {
    std::filesystem::copy(entry.path(), target / entry.path().filename(),
                          std::filesystem::copy_options::overwrite_existing);
  }
}

DWORD RunAndWait(const std::string& program, const std::string& arguments, const std::string& folder,
                 DWORD timeoutMs) {
  std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  EXPECT_TRUE(CreateProcessA(program.c_str(), commandLine.data(), NULL, NULL, FALSE, 0, NULL, folder.c_str(), &startup,
                             &process))
      << program << " error " << GetLastError();
  if (process.hProcess == NULL) return DWORD(-1);
  if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, STILL_ACTIVE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

std::map<std::string, std::string> MachineListing() {
  std::map<std::string, std::string> out;
  const std::filesystem::path root = platform::MachineRoot::Path();
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    const std::string top = entry.path().filename().string();
    if (top.rfind("drive_", 0) != 0 && top != "unc") continue;
    for (const auto& file : std::filesystem::recursive_directory_iterator(entry.path())) {
      const std::string name = std::filesystem::relative(file.path(), root).string();
      if (file.is_directory()) {
        out[name] = "<folder>";
      } else {
        std::ifstream in(file.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        out[name] = bytes.str();
      }
    }
  }
  ListKey(HKEY_LOCAL_MACHINE, "HKLM", "", out);
  ListKey(HKEY_CURRENT_USER, "HKCU", "", out);
  return out;
}

std::string ListingDifference(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
  std::string lines;
  for (const auto& [name, value] : before) {
    auto it = after.find(name);
    if (it == after.end()) lines += "- " + name + "\n";
    else if (it->second != value) lines += "~ " + name + "\n";
  }
  for (const auto& [name, value] : after) {
    if (before.find(name) == before.end()) lines += "+ " + name + "\n";
  }
  return lines;
}

void InstallMailClientKey() {
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Exchange\\Client\\Extensions", KEY_ALL_ACCESS, TRUE));
}

std::string RegistryString(HKEY root, const std::string& keyPath, const std::string& name) {
  CRegistryKey key;
  CString value;
  if (!key.Open(root, keyPath.c_str(), KEY_READ) || !key.GetStringValue(name.c_str(), value, "<missing>", TRUE)) {
    return "<missing>";
  }
  return value.GetString();
}

}  // namespace zbtest
