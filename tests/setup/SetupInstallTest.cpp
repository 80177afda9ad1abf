// The setup program end to end on a fresh machine: a silent install from the build's install
// source, its removal, the upgrade of an earlier install, an install log edited to name
// things outside the product, file lists naming places outside the product or nothing at all,
// a silent run that meets a step it cannot complete, and the version every program carries.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "SetupMachine.h"
#include "corelib/CFileSystem.h"
#include "corelib/CRegistryKey.h"
#include "setup/CRemovalDlg.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinRegistry.h"
#include "platform/win/WinShell.h"
#include "support/MachineFiles.h"
#include "support/SignedFolder.h"
#include "support/TestRoot.h"

namespace {

const std::string kSource = "C:\\Source\\";
const std::string kFolder = zbtest::InstallFolder();
const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta";
const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvanta";

bool Exists(const std::string& windowsPath) { return std::filesystem::exists(zbtest::Mapped(windowsPath)); }

// A machine with the mail client, the install source in C:\\Source and on the server's
// client-files share under the list name, with extra files, all signed with the test key.
void PrepareSignedShare(const zbtest::ScopedTestRoot& root, const std::string& server, const std::string& listName,
                        const std::vector<std::pair<std::string, std::string>>& extraFiles) {
  const std::string share = "\\\\" + server + "\\Kelvanta\\ClientFiles\\";
  std::filesystem::create_directories(root.Path() / "unc" / server / "Kelvanta" / "ClientFiles");
  zbtest::InstallMailClientKey();
  zbtest::CopyInstallSource(share);
  std::filesystem::rename(zbtest::Mapped(share + "Files.dat"), zbtest::Mapped(share + listName));
  for (const auto& [name, content] : extraFiles) zbtest::PutFile(share + name, content);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(zbtest::Mapped(share))) {
    names.push_back(entry.path().filename().string());
  }
  zbtest::TrustTestManifestKey();
  zbtest::SignFolder(share, names);
  zbtest::CopyInstallSource("C:\\Source\\");
}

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

  // Waiting copies a server update left beside the programs go with them.
  zbtest::PutFile(kFolder + "KLVSZB.ex_", "waiting program");
  zbtest::PutFile(kFolder + "ZBHelp\\ZB-GS.ht_", "waiting page");
  ASSERT_EQ(0u, zbtest::RunAndWait(kFolder + "Uninst.exe", "", kFolder));
  EXPECT_EQ("", zbtest::ListingDifference(before, zbtest::MachineListing()));
}

TEST_F(SetupInstallTest, UpgradeOverAnEarlierInstallKeepsTheUsersDataFiles) {
  ASSERT_EQ(0u, RunSetup());
  zbtest::PutFile(kFolder + "Zorbel - Rules.ZBE", "the user's rules");
  zbtest::PutFile(kSource + "Files.dat", zbtest::FileBytes(kSource + "Files.dat") + "PREV: Zorbel\r\nPRVN: Upgrading.\r\n");
  // The upgrade question is asked even in silent mode; unanswered, it takes its default (OK).
  ASSERT_EQ(0u, RunSetup());
  EXPECT_EQ("the user's rules", zbtest::FileBytes(kFolder + "Zorbel - Rules.ZBE"));
  EXPECT_TRUE(Exists(kFolder + "KLVSZB.exe"));
  EXPECT_TRUE(Exists(kFolder + "ZBHelp\\ZB-SR.htm"));
  const std::string log = zbtest::FileBytes(kFolder + "SetupZB.log");
  EXPECT_EQ(0u, log.find("PROD  : Zorbel\r\n"));
  EXPECT_EQ(std::string::npos, log.find("PROD  : ", 1)) << "the earlier install's log was undone:\n" << log;
  EXPECT_EQ(kFolder, zbtest::RegistryString(HKEY_LOCAL_MACHINE, kAppPaths, "Path"));
}

TEST_F(SetupInstallTest, AnEditedInstallLogIsRefusedLineByLineAndTheRemovalGoesOn) {
  ASSERT_EQ(0u, RunSetup());
  zbtest::PutFile("C:\\WINDOWS\\system32\\victim.dll", "system file");
  zbtest::PutFile("C:\\Program Files\\Other\\keep.txt", "another program's file");
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Victim", KEY_ALL_ACCESS, TRUE));
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) {
    ASSERT_TRUE(key.Open(root, "Zorbel.Test\\Shell\\Open", KEY_ALL_ACCESS, TRUE));
    ASSERT_TRUE(key.SetStringValue("Cmd", "x"));
  }
  const char* forged[] = {
      "FILE  : C:\\WINDOWS\\system32\\victim.dll",
      "FILE  : C:\\Program Files\\Kelvanta\\..\\Other\\keep.txt",
      "NFILE : victim.dll",
      "SUBFOL: C:\\WINDOWS",
      "REGKEY: LM$$$SOFTWARE$$$Victim",
      "REGKEY: LM$$$SOFTWARE\\Microsoft\\Windows$$$CurrentVersion",
      "REGVAL: LM$$$SOFTWARE\\Microsoft\\Windows\\CurrentVersion$$$ProgramFilesDir",
  };
  std::string appended;
  for (const char* line : forged) appended += std::string(line) + "\r\n";
  // A value the list wrote under HKEY_CLASSES_ROOT is undone there, not under HKEY_CURRENT_USER.
  appended += "REGVAL: CR$$$Zorbel.Test\\Shell\\Open$$$Cmd\r\n";
  zbtest::PutFile(kFolder + "SetupZB.log", zbtest::FileBytes(kFolder + "SetupZB.log") + appended);

  CRemovalDlg remover;
  ASSERT_EQ(1, remover.RemoveEverything());
  EXPECT_EQ(INT_PTR(std::size(forged)), remover.m_Refused.GetSize());
  EXPECT_EQ("system file", zbtest::FileBytes("C:\\WINDOWS\\system32\\victim.dll"));
  EXPECT_EQ("another program's file", zbtest::FileBytes("C:\\Program Files\\Other\\keep.txt"));
  EXPECT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Victim", KEY_READ));
  EXPECT_EQ("C:\\Program Files",
            zbtest::RegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"));
  EXPECT_EQ("<missing>", zbtest::RegistryString(HKEY_CLASSES_ROOT, "Zorbel.Test\\Shell\\Open", "Cmd"));
  EXPECT_EQ("x", zbtest::RegistryString(HKEY_CURRENT_USER, "Zorbel.Test\\Shell\\Open", "Cmd"));
  // The product's own entries went all the same.
  EXPECT_FALSE(Exists(kFolder + "KLVSZB.exe"));
  EXPECT_FALSE(Exists(kFolder));
  EXPECT_EQ("<missing>", zbtest::RegistryString(HKEY_LOCAL_MACHINE, kAppPaths, "Path"));
}

// Every program and library of the product carries the product's version, the one its menus
// name ("Zorbel 6.0"), as its file version; the install copies them as they are.
TEST_F(SetupInstallTest, EveryProgramAndLibraryCarriesTheProductsVersion) {
  std::filesystem::copy_file(std::string(ZB_BINARY_DIR) + "/bin/ZBSignFolder.exe",
                             zbtest::Mapped(kSource + "ZBSignFolder.exe"));
  const std::string version = ZB_PRODUCT_VERSION;
  EXPECT_EQ(0u, version.rfind("6.0.", 0)) << version;
  CFileSystem files;
  for (const char* name :
       {"KLVSZB.exe", "KLVSZBADMIN.exe", "Setup.exe", "Uninst.exe", "ZBSignFolder.exe", "ZBExt.dll", "KLVSZBCOM.dll"}) {
    CString text;
    EXPECT_TRUE(files.GetFileVersion((kSource + name).c_str(), text)) << name << ": " << files.GetStatusText();
    EXPECT_EQ(version, std::string(text)) << name;
  }
}

// A list line naming a place outside the folder it installs into: nothing is made for it, the
// rest of the product is installed, the run reports the failure, and the removal takes back
// everything, so the machine is as it was.
TEST_F(SetupInstallTest, ALineLeadingOutsideItsFolderMakesNothingAndTheRestIsInstalledAndRemoved) {
  char programs[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(NULL, programs, CSIDL_PROGRAMS, FALSE));
  const std::string list = zbtest::FileBytes(kSource + "Files.dat");
  zbtest::PutFile("C:\\Escaped.txt", "outside");
  const struct {
    const char* line;
    std::string outside;
  } cases[] = {
      {"SUBF: ..\\..\\WINDOWS\\Made", "C:\\WINDOWS\\Made"},
      {"FILE: ..\\Escaped.txt$2$", "C:\\Program Files\\Escaped.txt"},
      {"FILE: ZB-GS.htm$4$..\\..\\WINDOWS", "C:\\WINDOWS\\ZB-GS.htm"},
      {"COPY: ..\\Files copy.dat", "C:\\Program Files\\Files copy.dat"},
      {"STRT: ..\\..\\Escaped$$$KLVSZB.exe", std::string(programs) + "\\Escaped.lnk"},
  };
  const auto before = zbtest::MachineListing();
  for (const auto& c : cases) {
    zbtest::PutFile(kSource + "Files.dat", list + c.line + "\r\n");
    EXPECT_EQ(1u, RunSetup()) << c.line;
    EXPECT_FALSE(Exists(c.outside)) << c.line;
    EXPECT_TRUE(Exists(kFolder + "ZBHelp\\ZB-GS.htm")) << c.line;
    EXPECT_EQ(kFolder, zbtest::RegistryString(HKEY_LOCAL_MACHINE, kAppPaths, "Path")) << c.line;
    ASSERT_EQ(0u, zbtest::RunAndWait(kFolder + "Uninst.exe", "", kFolder)) << c.line;
    zbtest::PutFile(kSource + "Files.dat", list);
    EXPECT_EQ("", zbtest::ListingDifference(before, zbtest::MachineListing())) << c.line;
  }
}

TEST_F(SetupInstallTest, AListWithoutAnyRecordInstallsNothing) {
  const std::string list = zbtest::FileBytes(kSource + "Files.dat");
  const auto before = zbtest::MachineListing();
  zbtest::PutFile(kSource + "Files.dat", "");
  EXPECT_EQ(1u, RunSetup());
  zbtest::PutFile(kSource + "Files.dat", list);
  EXPECT_EQ("", zbtest::ListingDifference(before, zbtest::MachineListing()));
}

// A silent run meets a step that fails for good (the install log is a folder): nobody is there
// to answer Retry, so the step fails and the run ends, reporting it.
TEST_F(SetupInstallTest, ASilentRunGivesUpWhereItWouldOfferToRetry) {
  std::filesystem::create_directories(zbtest::Mapped(kFolder + "SetupZB.log"));
  EXPECT_EQ(1u, zbtest::RunAndWait(kSource + "Setup.exe", "-silent", kSource, 20000));
  EXPECT_EQ("<missing>", zbtest::RegistryString(HKEY_LOCAL_MACHINE, kAppPaths, "Path"));
}

// Files from a server share ("-base" with a server) pass the share's signed list before the
// machine changes at all.
TEST(SetupShareTest, OnlyASoundSignedShareIsInstalled) {
  const std::string share = "\\\\SERVER1\\Kelvanta\\ClientFiles\\";
  struct Case {
    const char* what;
    std::function<void()> spoil;
    DWORD exitCode;
  } cases[] = {
      {"one byte changed", [&] { zbtest::PutFile(share + "KLVSZB.exe", zbtest::FileBytes(share + "KLVSZB.exe") + "x"); }, 1},
      {"unlisted list", [&] { zbtest::PutFile(share + "SFiles.dat", "FILE: Extra.dll$2$\r\n"); }, 1},
      {"no signed list", [&] { std::filesystem::remove(zbtest::Mapped(share + CServerManifest::kFileName)); }, 1},
      {"bad signature", [&] {
         std::string list = zbtest::FileBytes(share + CServerManifest::kFileName);
         const size_t at = list.find("SIGNATURE ") + 10;
         list[at] = list[at] == '0' ? '1' : '0';
         zbtest::PutFile(share + CServerManifest::kFileName, list);
       }, 1},
      {"sound", [] {}, 0},
  };
  for (const Case& c : cases) {
    zbtest::ScopedTestRoot root;
    PrepareSignedShare(root, "SERVER1", "FilesBA.dat", {});
    c.spoil();
    const auto before = zbtest::MachineListing();
    EXPECT_EQ(c.exitCode, zbtest::RunAndWait("C:\\Source\\Setup.exe", "-base C:\\Tools$$$SERVER1", "C:\\Source"))
        << c.what;
    if (c.exitCode == 0) {
      EXPECT_TRUE(Exists("C:\\Tools\\Kelvanta\\KLVSZB.exe")) << c.what;
      EXPECT_EQ("C:\\Tools\\Kelvanta\\", zbtest::RegistryString(HKEY_LOCAL_MACHINE, kAppPaths, "Path"));
    } else {
      EXPECT_EQ("", zbtest::ListingDifference(before, zbtest::MachineListing())) << c.what;
    }
  }
}

// A multi-client install ("-configs"): each configuration's list from the share, its
// configuration file copied in, and a line per configuration in the server's clients log.
TEST(SetupShareTest, ClientConfigurationsInstallFromTheShareAndAreLoggedThere) {
  zbtest::ScopedTestRoot root;
  platform::MachineRoot::SetSetting("UserName", "jo");
  PrepareSignedShare(root, "SRV", "FilesZB.dat", {{"ZB-Sales.dat", "configuration of the sales team"}});

  // Server, silent, folder, one configuration: code, unused, file, product, version file. The
  // configuration file is installed under its first three characters, and the log names it
  // without them and its extension, with the version of the version file.
  std::string data("SRV\0\1\0\0\0C:\\Apps\0\1\0\0\0", 20);
  data += std::string("ZB\0x\0ZB-Sales.dat\0Zorbel\0KLVSZB.exe\0", 36);
  std::string hex;
  char pair[3];
  for (unsigned char ch : data) {
    std::snprintf(pair, sizeof pair, "%02x", ch);
    hex += pair;
  }
  ASSERT_EQ(0u, zbtest::RunAndWait("C:\\Source\\Setup.exe", "-configs " + hex, "C:\\Source"));
  EXPECT_TRUE(Exists("C:\\Apps\\Kelvanta\\KLVSZB.exe"));
  EXPECT_EQ("configuration of the sales team", zbtest::FileBytes("C:\\Apps\\Kelvanta\\ZB-.dat"));
  EXPECT_NE(std::string::npos, zbtest::FileBytes("C:\\Apps\\Kelvanta\\SetupZB.log").find("PROD  : Zorbel\r\n"));
  const std::string clients = zbtest::FileBytes("\\\\SRV\\Kelvanta\\ZB Clients.log");
  ASSERT_EQ(0u, clients.find("jo$$$")) << clients;
  EXPECT_NE(std::string::npos, clients.find("$$$Sales$$$" ZB_PRODUCT_VERSION "\r\n")) << clients;
}

}  // namespace
