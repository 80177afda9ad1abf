// The installed product as the mail client meets it: the client loads the installed extension
// by the registry value the setup wrote, and the extension starts the installed tray program,
// whose version it logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SetupMachine.h"
#include "support/MailClientMachine.h"

namespace {

int CountInstalledTrayPrograms() {
  int count = 0;
  for (const auto& p : platform::ListProcesses()) count += p.image_path == "C:\\Program Files\\Kelvanta\\KLVSZB.exe";
  return count;
}

TEST(SetupHostTest, TheClientLoadsTheInstalledExtensionWhichStartsTheInstalledTrayProgram) {
  if (!std::filesystem::exists(std::string(ZB_BINARY_DIR) + "/setup-source/ZBExt.dll")) {
    GTEST_SKIP() << "the client extension is not built";
  }
  zbtest::ScopedTestRoot root;
  zbtest::MailClientMachine machine(root);
  ASSERT_TRUE(machine.MakeProfile("Test", {"First"}));
  zbtest::InstallMailClientKey();
  zbtest::CopyInstallSource("C:\\Source\\");
  ASSERT_EQ(0u, zbtest::RunAndWait("C:\\Source\\Setup.exe", "-silent", "C:\\Source\\"));
  // Rules of its own keep the tray program's start-up wizard away.
  zbtest::PutFile(std::string(zbtest::InstallFolder()) + "ZB - jo - Test - Management Rules.dat", "");

  const std::string log = "\"C:\\Program Files\\Kelvanta\\ZB - General Operations.log\"";
  const DWORD code =
      machine.RunHost("Test", "wait-file " + log + " \"Outlook Open: Starting processor...\"\nclose\n", 30000);
  const std::string out = machine.Output();
  ASSERT_EQ(0u, code) << out;
  EXPECT_NE(std::string::npos, out.find("Extension 'Zorbel' loaded from 'C:\\Program Files\\Kelvanta\\ZBExt.dll'"))
      << out;
  EXPECT_NE(std::string::npos, out.find("file holds: Outlook Open: Starting processor...")) << out;
  bool started = false;
  for (const auto& start : platform::StartedPrograms()) {
    started |= start.command_line.find("C:\\Program Files\\Kelvanta\\KLVSZB.exe") != std::string::npos;
  }
  EXPECT_TRUE(started);
  // The extension names the version of the program it starts.
  const std::string text = zbtest::FileBytes(std::string(zbtest::InstallFolder()) + "ZB - General Operations.log");
  EXPECT_NE(std::string::npos, text.find("Version: " ZB_PRODUCT_VERSION "\r\n")) << text;
  for (int i = 0; i < 1500 && CountInstalledTrayPrograms() > 0; ++i) ::Sleep(10);
  EXPECT_EQ(0, CountInstalledTrayPrograms());
}

}  // namespace
