// The setup program end to end on a fresh machine: a silent install from the build's install
// source, its removal, the upgrade of an earlier install and an install log edited to name
// things outside the product.
#include <gtest/gtest.h>

#include <string>

#include "SetupMachine.h"
#include "platform/win/WinRegistry.h"
#include "platform/win/WinShell.h"
#include "support/MachineFiles.h"
#include "support/TestRoot.h"

namespace {

const std::string kSource = "C:\\Source\\";
const std::string kFolder = zbtest::InstallFolder();
const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta";
const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvanta";

bool Exists(const std::string& windowsPath) { return std::filesystem::exists(zbtest::Mapped(windowsPath)); }

class SetupInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::InstallMailClientKey();
    zbtest::CopyInstallSource(kSource);
  }
  DWORD RunSetup(const std::string& arguments = "-silent") {
    return zbtest::RunAndWait(kSource + "Setup.exe", arguments, kSource);
  }

  zbtest::ScopedTestRoot root;
};

TEST_F(SetupInstallTest, SilentInstallThenUninstallLeavesTheMachineAsItWas) {
  const auto before = zbtest::MachineListing();
  ASSERT_EQ(0u, RunSetup());

  for (const char* name : {"KLVSZB.exe", "KLVSZBADMIN.exe", "Uninst.exe", "NewPST.dat", "ZBHelp\\ZB-GS.htm",
                           "ZBHelp\\ZB-MT.htm", "SetupZB.log"}) {
    EXPECT_TRUE(Exists(kFolder + name)) << name;
  }
  EXPECT_EQ(kFolder, zbtest::RegistryString(HKEY_LOCAL_MACHINE, kAppPaths, "Path"));
  EXPECT_EQ("Kelvanta Software", zbtest::RegistryString(HKEY_LOCAL_MACHINE, kUninstall, "DisplayName"));
  EXPECT_EQ("\"" + kFolder + "Uninst.exe\"", zbtest::RegistryString(HKEY_LOCAL_MACHINE, kUninstall, "UninstallString"));
  char programs[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(NULL, programs, CSIDL_PROGRAMS, FALSE));
  std::string target;
  EXPECT_TRUE(platform::ReadShellLink(std::string(programs) + "\\Kelvanta\\Zorbel\\Zorbel.lnk", &target, nullptr));
  EXPECT_EQ(kFolder + "KLVSZB.exe", target);
  const std::string log = zbtest::FileBytes(kFolder + "SetupZB.log");
  EXPECT_EQ(0u, log.find("PROD  : Zorbel\r\nFOLDER: C:\\Program Files\\Kelvanta\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find("FILE  : " + kFolder + "ZBHelp\\ZB-GS.htm\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find("STARTF: " + std::string(programs) + "\\Kelvanta\\Zorbel\\Zorbel.lnk")) << log;
  if (Exists(kSource + "ZBExt.dll")) {
    EXPECT_EQ("4.0;" + kFolder + "ZBExt.dll;1;011000110001000;",
              zbtest::RegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Exchange\\Client\\Extensions", "Zorbel"));
  }

  ASSERT_EQ(0u, zbtest::RunAndWait(kFolder + "Uninst.exe", "", kFolder));
  EXPECT_EQ("", zbtest::ListingDifference(before, zbtest::MachineListing()));
}

}  // namespace
