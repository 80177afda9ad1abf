// The tray program KLVSZB.exe in a machine root of its own: start-up, the single instance of
// each edition, quitting by command text, a failed MAPI initialisation, and the Outlook session
// opened and ended by Outlook's events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "corelib/CMapiSession.h"
#include "corelib/CRegistryKey.h"
#include "corelib/CStatusMessage.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinWindows.h"
#include "support/SignedFolder.h"
#include "support/TestRoot.h"
#include "tests/engine/tray/EngineTestPrograms.h"

namespace {

using zbtest::Quote;

const char kInstallFolder[] = "Program Files\\Kelvanta\\Zorbel\\";

class TrayProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bin = std::string(ZB_BINARY_DIR) + "/bin/";
    tray_ = zbtest::InstallProgram(root_, bin + "KLVSZB.exe", std::string(kInstallFolder) + "KLVSZB.exe");
    admin_ = zbtest::InstallProgram(root_, bin + "KLVSZB.exe", std::string(kInstallFolder) + "KLVSZBADMIN.exe");
    sender_ = zbtest::InstallProgram(root_, zbtest::TestProgram("send_command_text"), "Tools\\send.exe");
    outlookPath_ = zbtest::InstallProgram(root_, zbtest::TestProgram("fake_outlook"),
                                          "Program Files\\Microsoft Office\\OFFICE11\\OUTLOOK.EXE");
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta",
                         KEY_ALL_ACCESS, TRUE));
    ASSERT_TRUE(key.SetStringValue("Path", CString("C:\\") + kInstallFolder));
  }

  void TearDown() override {
    if (outlook_) {
      ::TerminateProcess(outlook_, 0);
      ::CloseHandle(outlook_);
    }
  }

  // The tray program quits at its first idle moment when no Outlook runs, as it should. With a
  // profile, Outlook shares its session on it, as the tray program's logon expects.
  void StartOutlook(const std::string& profile = "") {
    outlook_ = zbtest::StartProgram(Quote(outlookPath_) + " 30" + (profile.empty() ? "" : " " + Quote(profile)));
    for (int i = 0; i < 500 && !profile.empty() && platform::Profiles::SharedSessionProfile() != profile; ++i)
      ::Sleep(10);
  }

  // The window with that title, waiting at most 5 seconds for it.
  static HWND WaitForWindow(const char* title) {
    for (int i = 0; i < 500; ++i) {
      if (HWND h = ::FindWindowA(NULL, title)) return h;
      ::Sleep(10);
    }
    return NULL;
  }

  DWORD Send(const char* title, const std::string& text) {
    return zbtest::WaitServing(zbtest::StartProgram(Quote(sender_) + " " + Quote(title) + " " + Quote(text) + " post"),
                               5000);
  }

  std::string ReadLog() {
    std::ifstream in(root_.Path() / "drive_c/Program Files/Kelvanta/Zorbel/ZB - General Operations.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  bool WaitForLog(const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      if (ReadLog().find(text) != std::string::npos) return true;
      ::Sleep(10);
    }
    return false;
  }

  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  // Outlook on the profile, the tray program, and Outlook's open event; the tray program's
  // process once the session has opened, NULL when it did not.
  HANDLE OpenSession(const std::string& profile) {
    platform::MachineRoot::SetSetting("UserName", "jo");
    if (platform::Profiles::Create(profile, "Jo Smith", "jo@example.com", false) != S_OK) return NULL;
    StartOutlook(profile);
    HWND outlookWnd = WaitForWindow("Microsoft Outlook");
    HANDLE tray = zbtest::StartProgram(Quote(tray_));
    if (!outlookWnd || !tray || !WaitForWindow("Kelvanta Zorbel")) return NULL;
    opened_ = "%%%Main ID$$$77%%%Context$$$2%%%Event ID$$$3%%%Window Handle$$$" +
              std::to_string(long(reinterpret_cast<intptr_t>(outlookWnd)));
    Send("Kelvanta Zorbel", opened_);
    if (!WaitForLog("Outlook Open: Starting processor...")) return NULL;
    return tray;
  }
  std::string DataFile(const std::string& name) const {
    return (root_.Path() / "drive_c/Program Files/Kelvanta/Zorbel" / name).string();
  }
  static bool TrayIconShown() {
    for (const auto& icon : platform::Desktop::NotifyIcons())
      if (icon.tip == "Kelvanta Zorbel") return true;
    return false;
  }

  static int CountProcesses(const std::string& fileName) {
    int count = 0;
    for (const auto& p : platform::ListProcesses()) {
      std::string path = p.image_path;
      if (path.size() >= fileName.size() && path.compare(path.size() - fileName.size(), fileName.size(), fileName) == 0)
        ++count;
    }
    return count;
  }

  zbtest::ScopedTestRoot root_;
  std::string tray_, admin_, sender_, outlookPath_, opened_;
  HANDLE outlook_ = NULL;
};

const char kQuit[] = "%%%Context$$$12345%%%Event ID$$$25";
const char kClosing[] = "%%%Main ID$$$77%%%Context$$$2%%%Event ID$$$6";

TEST_F(TrayProgramTest, StartsOnceAnswersByTitleAndQuitsByCommand) {
  StartOutlook();
  HANDLE tray = zbtest::StartProgram(Quote(tray_));
  ASSERT_NE(tray, nullptr);
  HWND hwnd = WaitForWindow("Kelvanta Zorbel");
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(::IsWindowVisible(hwnd));
  // The window may come before the line is written.
  EXPECT_TRUE(WaitForLog("MAPI Initialized")) << ReadLog();

  // A second copy under the same name leaves at once, without a window of its own.
  HANDLE second = zbtest::StartProgram(Quote(tray_));
  EXPECT_EQ(zbtest::WaitServing(second, 5000), 0u);
  EXPECT_EQ(::FindWindowA(NULL, "Kelvanta Zorbel"), hwnd);

  // The administrator edition runs beside it, visible, under its own title.
  HANDLE admin = zbtest::StartProgram(Quote(admin_));
  HWND adminWnd = WaitForWindow("Kelvanta Zorbel Admin");
  ASSERT_NE(adminWnd, nullptr);
  EXPECT_TRUE(::IsWindowVisible(adminWnd));
  // Its window is visible, so Enter and Escape are OK and Cancel: commands 1 and 2.
  ASSERT_TRUE(platform::Desktop::PressEnter(adminWnd));
  ASSERT_TRUE(platform::Desktop::PressEscape(adminWnd));
  for (int i = 0; i < 500 && ReadLog().find("* Command: 2") == std::string::npos; ++i) ::Sleep(10);
  std::string log = ReadLog();
  EXPECT_LT(log.find("* Command: 1"), log.find("* Command: 2")) << log;

  EXPECT_EQ(Send("Kelvanta Zorbel", kQuit), 0u);
  EXPECT_EQ(zbtest::WaitServing(tray, 5000), 0u);
  EXPECT_EQ(Send("Kelvanta Zorbel Admin", kQuit), 0u);
  EXPECT_EQ(zbtest::WaitServing(admin, 5000), 0u);
  EXPECT_EQ(CountProcesses("KLVSZB.exe") + CountProcesses("KLVSZBADMIN.exe"), 0);
  EXPECT_EQ(::FindWindowA(NULL, "Kelvanta Zorbel"), nullptr);
}

TEST_F(TrayProgramTest, TwoCopiesStartedTogetherLeaveOne) {
  StartOutlook();
  HANDLE first = zbtest::StartProgram(Quote(tray_));
  HANDLE second = zbtest::StartProgram(Quote(tray_));
  ASSERT_NE(WaitForWindow("Kelvanta Zorbel"), nullptr);
  // One of them leaves; the other keeps running.
  DWORD codeFirst = STILL_ACTIVE, codeSecond = STILL_ACTIVE;
  for (int i = 0; i < 500 && codeFirst == STILL_ACTIVE && codeSecond == STILL_ACTIVE; ++i) {
    ::Sleep(10);
    ::GetExitCodeProcess(first, &codeFirst);
    ::GetExitCodeProcess(second, &codeSecond);
  }
  EXPECT_TRUE((codeFirst == STILL_ACTIVE) != (codeSecond == STILL_ACTIVE));
  EXPECT_EQ(CountProcesses("KLVSZB.exe"), 1);

  EXPECT_EQ(Send("Kelvanta Zorbel", kQuit), 0u);
  EXPECT_EQ(zbtest::WaitServing(first, 5000), 0u);
  EXPECT_EQ(zbtest::WaitServing(second, 5000), 0u);
}

TEST_F(TrayProgramTest, FailedMapiInitialisationShowsNothingAndExits) {
  platform::MachineRoot::SetSetting("MAPIInitializeFails", "80004005");
  StartOutlook();
  HANDLE tray = zbtest::StartProgram(Quote(tray_));
  ASSERT_NE(tray, nullptr);
  EXPECT_NE(zbtest::WaitServing(tray, 5000), DWORD(STILL_ACTIVE));
  std::string log = ReadLog();
  EXPECT_NE(log.find("Could not initialize MAPI."), std::string::npos) << log;
  EXPECT_NE(log.find(std::string(GetMapiErrorText(HRESULT(0x80004005)))), std::string::npos) << log;
  EXPECT_EQ(log.find("MAPI Initialized"), std::string::npos);
  EXPECT_TRUE(platform::Desktop::Boxes().empty());
  EXPECT_EQ(CountProcesses("KLVSZB.exe"), 0);
}

TEST_F(TrayProgramTest, UnreadableProcessListIsLoggedAndEndsTheStart) {
  platform::SetModuleMissing("PSAPI.DLL", true);
  HANDLE tray = zbtest::StartProgram(Quote(tray_));
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(zbtest::WaitServing(tray, 5000), 0u);
  std::string log = ReadLog();
  EXPECT_NE(log.find(": EXE: "), std::string::npos) << log;
  EXPECT_NE(log.find("PSAPI.DLL"), std::string::npos) << log;
  EXPECT_EQ(log.find("MAPI Initialized"), std::string::npos);
  EXPECT_EQ(::FindWindowA(NULL, "Kelvanta Zorbel"), nullptr);
}

// The user at the desktop: cancels the start-up wizard and answers boxes with their first button.
class WizardCanceller : public platform::DesktopDriver {
 public:
  WizardCanceller() { platform::Desktop::SetDriver(this); }
  ~WizardCanceller() override { platform::Desktop::SetDriver(nullptr); }
  void OnWindowShown(const platform::DesktopWindow& w) override {
    if (w.templateId == 195) {
      ++wizards;
      platform::Desktop::Click(w.hwnd, IDCANCEL);
      return;
    }
    if (!w.messageBox) return;
    for (const auto& c : w.controls)
      if (c.className == "BUTTON") {
        platform::Desktop::Click(w.hwnd, c.id);
        return;
      }
  }
  std::atomic<int> wizards{0};
};

TEST_F(TrayProgramTest, OutlookOpenJoinsTheProfileOutlookSharesAndClosingReleasesIt) {
  WizardCanceller user;
  ASSERT_EQ(platform::Profiles::Create("Home", "Jo Smith", "jo@example.com", true), S_OK);
  HANDLE tray = OpenSession("Work");
  ASSERT_NE(tray, nullptr);
  // The same Outlook reporting again does not open the session on top of itself.
  EXPECT_EQ(Send("Kelvanta Zorbel", opened_), 0u);

  std::string log = ReadLog();
  // The first text from an Outlook ends the session there was none of: nothing to clean up.
  std::string before = log.substr(0, log.find("Outlook Open: Initializing..."));
  EXPECT_NE(before.find("Total object refreshes since opening: 0"), std::string::npos) << log;
  EXPECT_LT(before.find("Checking mail session..."), before.find("Completed")) << log;
  EXPECT_EQ(before.find("Cleaning up..."), std::string::npos) << log;
  size_t name = log.find("Current profile name: Work");
  EXPECT_LT(log.find("Outlook Open: Initializing..."), name) << log;
  EXPECT_LT(name, log.find("Logging on...")) << log;
  EXPECT_LT(log.find("Logging on..."), log.find("Init Folders...")) << log;
  EXPECT_TRUE(TrayIconShown());
  // A profile without rules shows the start-up wizard; not finished, it asks to come again.
  EXPECT_EQ(user.wizards, 1);
  std::ifstream flag(DataFile("ZB - jo - Work - Show Startup Wizard.dat"));
  std::string flagLine;
  std::getline(flag, flagLine);
  EXPECT_EQ(flagLine, "ZB\r");

  // The tray program's own session worked in the shared profile: its junk folder is there.
  MAPIInitialize(nullptr);
  {
    CMapiSession check;
    ASSERT_TRUE(check.LogonProfile("Work"));
    ASSERT_TRUE(check.EnumStores());
    ASSERT_TRUE(check.GetDefaultStore()->LoadFolders(TRUE, TRUE));
    EXPECT_NE(check.GetDefaultStore()->FindSubfolderByName("Junk E-mail"), nullptr);
    check.Logoff();
  }
  MAPIUninitialize();

  EXPECT_EQ(Send("Kelvanta Zorbel", kClosing), 0u);
  EXPECT_EQ(zbtest::WaitServing(tray, 5000), 0u);
  log = ReadLog();
  EXPECT_EQ(Count(log, "Outlook Open: Initializing..."), 1) << log;
  size_t closing = log.find("Outlook closing...");
  ASSERT_NE(closing, std::string::npos) << log;
  EXPECT_LT(closing, log.find("Cleaning up...", closing)) << log;
  EXPECT_NE(log.find("Completed", log.find("Cleaning up...", closing)), std::string::npos) << log;
  EXPECT_FALSE(TrayIconShown());
}

TEST_F(TrayProgramTest, SystemTraySettingOpensWithoutIconAndRulesKeepTheWizardAway) {
  std::filesystem::create_directories(DataFile(""));
  std::ofstream(DataFile("ZB - jo - Quiet - Settings.dat")) << "SYSTEM TRAY%$%YES\r\n";
  std::ofstream(DataFile("ZB - jo - Quiet - Management Rules.dat")) << "";
  HANDLE tray = OpenSession("Quiet");
  ASSERT_NE(tray, nullptr) << ReadLog();
  EXPECT_FALSE(TrayIconShown());
  EXPECT_FALSE(std::filesystem::exists(DataFile("ZB - jo - Quiet - Show Startup Wizard.dat")));
  EXPECT_EQ(ReadLog().find("Start-up Wizard"), std::string::npos);
  EXPECT_EQ(Send("Kelvanta Zorbel", kClosing), 0u);
  EXPECT_EQ(zbtest::WaitServing(tray, 5000), 0u);
  EXPECT_NE(ReadLog().find("Cleaning up..."), std::string::npos);
}

TEST_F(TrayProgramTest, OutlookOpenWithoutASharedSessionIsLoggedAndQuits) {
  StartOutlook();
  HANDLE tray = zbtest::StartProgram(Quote(tray_));
  ASSERT_NE(WaitForWindow("Kelvanta Zorbel"), nullptr);
  EXPECT_EQ(Send("Kelvanta Zorbel", "%%%Main ID$$$5%%%Context$$$2%%%Event ID$$$3"), 0u);
  EXPECT_EQ(zbtest::WaitServing(tray, 5000), 0u);
  std::string log = ReadLog();
  EXPECT_NE(log.find("Outlook Open: Could not obtain the shared mail session."), std::string::npos) << log;
  EXPECT_EQ(log.find("Logging on..."), std::string::npos) << log;
}

TEST_F(TrayProgramTest, TheSessionOpeningUpdatesFromTheServerAndTheCheckedExtensionIsPutInPlaceAtQuit) {
  WizardCanceller user;
  zbtest::TrustTestManifestKey();
  const auto dated = [](const std::filesystem::path& path, const std::string& text, int year) {
    std::ofstream(path, std::ios::binary) << text;
    std::tm when = {};
    when.tm_year = year - 1900;
    when.tm_mday = 1;
    std::filesystem::last_write_time(
        path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(timegm(&when))));
  };
  const std::filesystem::path share = root_.Path() / "unc/Server/Updates";
  std::filesystem::create_directories(share);
  dated(share / "ZBExt.dll", "extension 2", 2021);
  dated(share / "New.htm", "new", 2021);
  zbtest::SignFolder("\\\\Server\\Updates", {"ZBExt.dll", "New.htm"});
  dated(DataFile("ZBExt.dll"), "extension 1", 2020);
  std::ofstream(DataFile("ZB - Server Location.dat")) << "\\\\Server\\Updates\r\n";
  // Outlook holds its extension while the session opens.
  HANDLE held = ::CreateFileA(("C:\\" + std::string(kInstallFolder) + "ZBExt.dll").c_str(), GENERIC_READ, 0, NULL,
                              OPEN_EXISTING, 0, NULL);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  HANDLE tray = OpenSession("Work");
  ASSERT_NE(tray, nullptr) << ReadLog();
  std::string log = ReadLog();
  EXPECT_LT(log.find("Checking server location '\\\\Server\\Updates\\'..."),
            log.find("Outlook Open: Starting processor..."))
      << log;
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_EQ(read(DataFile("New.htm")), "new");
  EXPECT_EQ(read(DataFile("ZBExt.dll")), "extension 1");
  EXPECT_EQ(read(DataFile("ZBExt.dl_")), "extension 2");

  ::CloseHandle(held);
  EXPECT_EQ(Send("Kelvanta Zorbel", kClosing), 0u);
  EXPECT_EQ(zbtest::WaitServing(tray, 5000), 0u);
  EXPECT_EQ(read(DataFile("ZBExt.dll")), "extension 2");
  EXPECT_FALSE(std::filesystem::exists(DataFile("ZBExt.dl_")));
}

}  // namespace
