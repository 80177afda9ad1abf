// System information: user name, Windows name and version texts, the process list with its
// name tests and load failures, and the network's disk resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "corelib/CSystemInfo.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinProcesses.h"
#include "StartedProgram.h"
#include "support/TestRoot.h"

namespace {

// Checks what CSystemInfo reports about a machine that each test sets up for itself. A
// ScopedTestRoot comes first, then the state goes in as settings, registered or started processes,
// missing library functions or folders, and only then are the queries made. Queries return success
// separately from their answer, which arrives in a reference argument, and GetStatusText explains
// a failure.
const char kTrayPath[] = "C:\\Program Files\\Kelvanta\\Zorbel\\KLVSZB.exe";

// A path that cannot be mapped is recorded as a test failure, but the helper still returns, then
// with whatever path it has.
std::filesystem::path Mapped(const char* windowsPath) {
  std::filesystem::path path;
  EXPECT_EQ(DWORD(ERROR_SUCCESS), platform::MapPath(windowsPath, &path)) << windowsPath;
  return path;
}

// The idle helper running under a Windows program name.
class IdleProcess : public zbtest::StartedProgram {
 public:
  explicit IdleProcess(const char* windowsPath) : zbtest::StartedProgram("idle_program", windowsPath) {}
};

TEST(CSystemInfoTest, LogonUserName) {
  zbtest::ScopedTestRoot root;
  platform::MachineRoot::SetSetting("UserName", "Anna Berg");
  CSystemInfo info;
  CString name;
  ASSERT_TRUE(info.GetLogonUserName(name)) << info.GetStatusText();
  EXPECT_EQ(CString("Anna Berg"), name);
}

TEST(CSystemInfoTest, WindowsNamesAndVersionTexts) {
  struct Case {
    // Kept as text because SetSetting receives them in that form, the suite mask as a hex string.
    const char *platform, *version, *build, *servicePack, *productType, *suiteMask;
    // The names end in a space so that the version text can follow directly. With no service pack
    // the version text starts with a space, as in " (Build 2600)".
    const char *name, *versionText;
    BOOL nt;
  } cases[] = {
      {"2", "5.1", "2600", "Service Pack 2", "WinNT", "0x100", "Microsoft Windows XP Professional ",
       "Service Pack 2 (Build 2600)", TRUE},
      {"2", "5.1", "2600", "", "WinNT", "0x300", "Microsoft Windows XP Home Edition ", " (Build 2600)", TRUE},
      {"2", "5.0", "2195", "Service Pack 4", "WinNT", "0x0", "Microsoft Windows 2000 Professional ",
       "Service Pack 4 (Build 2195)", TRUE},
      {"2", "4.0", "1381", "Service Pack 6", "ServerNT", "0x2", "Microsoft Windows NT Advanced Server ",
       "Version 4.0 Service Pack 6 (Build 1381)", TRUE},
      {"2", "5.1", "3541", "", "ServerNT", "0x80", "Microsoft Windows .NET DataCenter Server ", " (Build 3541)",
       TRUE},
      {"2", "5.0", "2195", "", "ServerNT", "0x2", "Microsoft Windows 2000 Enterprise Server ", " (Build 2195)", TRUE},
      {"2", "5.0", "2195", "", "LanmanNT", "0x0", "Microsoft Windows 2000 ", " (Build 2195)", TRUE},
      {"1", "4.10", "2222", " A ", "WinNT", "0x0", "Microsoft Windows 98 SE ", "", FALSE},
      {"1", "4.0", "1111", " C", "WinNT", "0x0", "Microsoft Windows 95 OSR2 ", "", FALSE},
      {"1", "4.90", "3000", "", "WinNT", "0x0", "Microsoft Windows Millennium Edition ", "", FALSE},
  };
  // The rows differ in the deciding values: for 5.1, mask 0x100 gives Professional, while 0x300,
  // which adds bit 0x200, gives Home Edition. Version 4.0 on platform 2 puts "Version 4.0 " before
  // the service pack. On platform 1 the version text stays empty, and the letter in the service
  // pack picks the name: " A " gives SE, " C" gives OSR2.
  for (const Case& c : cases) {
    zbtest::ScopedTestRoot root;
    platform::MachineRoot::SetSetting("WindowsPlatform", c.platform);
    platform::MachineRoot::SetSetting("WindowsVersion", c.version);
    platform::MachineRoot::SetSetting("WindowsBuild", c.build);
    platform::MachineRoot::SetSetting("WindowsServicePack", c.servicePack);
    platform::MachineRoot::SetSetting("WindowsProductType", c.productType);
    platform::MachineRoot::SetSetting("WindowsSuiteMask", c.suiteMask);
    CSystemInfo info;
    CString name, version;
    // -1 is neither TRUE nor FALSE, so the last check also fails if GetOSVersion leaves the flag
    // unwritten.
    BOOL nt = -1;
    ASSERT_TRUE(info.GetOSVersion(name, version, nt)) << info.GetStatusText();
    EXPECT_EQ(std::string(c.name), std::string(name)) << c.name;
    EXPECT_EQ(std::string(c.versionText), std::string(version)) << c.name;
    EXPECT_EQ(c.nt, nt) << c.name;
  }
}

TEST(CSystemInfoTest, ProcessNamesMatchTheFileNameInAnyCase) {
  zbtest::ScopedTestRoot root;
  // The test itself enters the process list under this path. It counts as the first instance, so a
  // second one needs another process.
  platform::RegisterThisProcess(kTrayPath);
  CSystemInfo info;
  // Both start as TRUE, the opposite of the first expected answers, so an answer that was never
  // written shows up.
  BOOL running = TRUE, second = TRUE;
  ASSERT_TRUE(info.IsProcessRunning("Outlook.exe", running)) << info.GetStatusText();
  EXPECT_FALSE(running);
  ASSERT_TRUE(info.IsSecondInstance("KLVSZB.exe", second));
  EXPECT_FALSE(second);  // only this process

  {
    // Both file names merely end in the name asked for; a comparison of path endings without the
    // backslash would match them by mistake.
    IdleProcess notOutlook("C:\\Tools\\NotOutlook.exe");
    IdleProcess otherTray("C:\\Other\\XKLVSZB.exe");
    ASSERT_TRUE(info.IsProcessRunning("Outlook.exe", running));
    EXPECT_FALSE(running);
    ASSERT_TRUE(info.IsSecondInstance("KLVSZB.exe", second));
    EXPECT_FALSE(second);
  }
  IdleProcess outlook("C:\\Program Files\\Microsoft Office\\Office10\\OUTLOOK.EXE");
  IdleProcess secondTray("C:\\Program Files\\Kelvanta\\Zorbel\\klvszb.exe");
  ASSERT_TRUE(info.IsProcessRunning("Outlook.exe", running));
  EXPECT_TRUE(running);
  ASSERT_TRUE(info.IsSecondInstance("KLVSZB.exe", second));
  EXPECT_TRUE(second);
  CStringArray paths;
  ASSERT_TRUE(info.GetProcessList(paths));
  // This process, outlook and secondTray make three; the two from the inner block ended with their
  // scope.
  EXPECT_EQ(3, paths.GetSize());
}

TEST(CSystemInfoTest, ProcessLibrariesComeFromTheSystemFolderOnly) {
  zbtest::ScopedTestRoot root;
  platform::RegisterThisProcess(kTrayPath);
  // A file of the library's name in the program's own folder is never loaded.
  std::filesystem::path planted = Mapped("C:\\Program Files\\Kelvanta\\Zorbel\\PSAPI.DLL");
  std::filesystem::create_directories(planted.parent_path());
  // The content is plain text, so an attempt to load this file would fail, and the query below
  // with it.
  std::ofstream(planted) << "not a library";
  CSystemInfo info;
  BOOL running = FALSE;
  ASSERT_TRUE(info.IsProcessRunning("KLVSZB.exe", running)) << info.GetStatusText();
  EXPECT_TRUE(running);

  const std::string head = "Could not retrieve a list of processes on this machine.\n";
  platform::SetExportMissing("VDMDBG.DLL", "VDMEnumTaskWOWEx", true);
  EXPECT_FALSE(info.IsProcessRunning("KLVSZB.exe", running));
  EXPECT_EQ(head + "Could not locate the function 'VDMEnumTaskWOWEx' in the file 'VDMDBG.DLL'.",
            std::string(info.GetStatusText()));
  // The earlier fault stays in force. That this message now wins shows that the functions of
  // PSAPI.DLL are looked up before those of VDMDBG.DLL; changing the load order changes these
  // texts.
  platform::SetExportMissing("PSAPI.DLL", "EnumProcessModules", true);
  EXPECT_FALSE(info.IsProcessRunning("KLVSZB.exe", running));
  EXPECT_EQ(head + "Could not locate the function 'EnumProcessModules' in the file 'PSAPI.DLL'.",
            std::string(info.GetStatusText()));
  platform::SetModuleMissing("PSAPI.DLL", true);
  CStringArray paths;
  EXPECT_FALSE(info.GetProcessList(paths));
  // Position 0 means that only the beginning is compared, because the system's own error text
  // follows the line break.
  EXPECT_EQ(0, std::string(info.GetStatusText()).find(head + "Could not load the file 'PSAPI.DLL'.\n"))
      << info.GetStatusText();
}

TEST(CSystemInfoTest, NetworkSharesAndServersGetTheirDisplayNames) {
  zbtest::ScopedTestRoot root;
  // A folder below "unc" plays the share: unc/fileserv/Public appears as \\fileserv\Public.
  std::filesystem::create_directories(root.Path() / "unc" / "fileserv" / "Public");
  CSystemInfo info;
  ASSERT_TRUE(info.EnumNetworkResources(NULL, NULL, TRUE)) << info.GetStatusText();
  ASSERT_EQ(1, info.m_NetResources.GetSize());
  CNetResource& network = info.m_NetResources[0];
  ASSERT_EQ(1, network.m_Children.GetSize());  // the workgroup, one level further
  // References are needed here, since EnumNetworkChildren fills m_Children of the very object it
  // is given; a copy would leave the tree unchanged.
  CNetResource& workgroup = network.m_Children[0];
  EXPECT_EQ(0, workgroup.m_Children.GetSize());

  ASSERT_TRUE(info.EnumNetworkChildren(workgroup)) << info.GetStatusText();
  ASSERT_EQ(1, workgroup.m_Children.GetSize());
  CNetResource& server = workgroup.m_Children[0];
  EXPECT_EQ(CString("\\\\fileserv"), server.m_strRemoteName);
  EXPECT_EQ(CString("fileserv"), server.m_strDisplayName);
  EXPECT_EQ(CString(""), server.m_strSharePath);

  ASSERT_TRUE(info.EnumNetworkChildren(server)) << info.GetStatusText();
  ASSERT_EQ(1, server.m_Children.GetSize());
  CNetResource& share = server.m_Children[0];
  EXPECT_EQ(CString("\\\\fileserv\\Public"), share.m_strRemoteName);
  // Only the share gets a share path, its remote name plus a closing backslash, and its display
  // name is the last part alone. The server above has an empty share path.
  EXPECT_EQ(CString("\\\\fileserv\\Public\\"), share.m_strSharePath);
  EXPECT_EQ(CString("Public"), share.m_strDisplayName);
}

}  // namespace
