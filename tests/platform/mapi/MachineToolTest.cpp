// zbmachine: a program installed as the machine's mail client and registered where programs
// look for it, and programs of the machine run in a folder with their exit code passed on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/win/WinRegistry.h"
#include "support/TestRoot.h"

namespace {

std::string Tool(const std::string& name) { return std::string(ZB_BINARY_DIR) + "/bin/" + name; }

int RunCommand(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MachineToolTest, InstallsTheClientAndRunsProgramsInTheirFolder) {
  zbtest::ScopedTestRoot root;
  // Any program serves as the client here; the mailbox generator shows the folder it ran in.
  ASSERT_EQ(RunCommand(Tool("zbmachine") + " install-client " + Tool("zbmailgen")), 0);
  const std::string client = "C:\\Program Files\\Microsoft Office\\OFFICE11\\OUTLOOK.EXE";
  EXPECT_TRUE(std::filesystem::exists(root.Path() / "drive_c/Program Files/Microsoft Office/OFFICE11/OUTLOOK.EXE"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  char value[MAX_PATH] = "";
  DWORD size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(value), client);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Exchange\\Client\\Extensions", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);

  std::filesystem::create_directories(root.Path() / "drive_c/Mail");
  EXPECT_EQ(RunCommand(Tool("zbmachine") + " run --in 'C:\\Mail' '" + client + "' --count 3 box.mbox"), 0);
  EXPECT_TRUE(std::filesystem::exists(root.Path() / "drive_c/Mail/box.mbox"));
  EXPECT_EQ(RunCommand(Tool("zbmachine") + " run 'C:\\nothing.exe'"), 2);
  EXPECT_EQ(RunCommand(Tool("zbmachine") + " bogus"), 2);
}

}  // namespace
