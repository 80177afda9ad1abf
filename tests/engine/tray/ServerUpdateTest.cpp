// The server update: refusals of whatever the server folder's signed list does not vouch for,
// the copy of newer files and the administrator's defaults, the redirect, the due test and the
// waiting extension put in place at quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/StringUtils.h"
#include "engine/tray/CProcessorApp.h"
#include "platform/win/Clock.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/FileFaults.h"
#include "support/MailClientMachine.h"
#include "support/SignedFolder.h"
#include "support/TestRoot.h"
#include "tests/engine/DataFolder.h"

namespace {

namespace fs = std::filesystem;

const char kInstall[] = "C:\\Zorbel\\";
const char kShare[] = "\\\\Server\\Updates\\";
const char kOther[] = "\\\\Server\\Other\\";
const time_t kOld = 1577836800;    // 2020-01-01
const time_t kNewer = 1609459200;  // 2021-01-01
const time_t kNewest = 1640995200; // 2022-01-01

class CServerProbe : public CProcessorApp {
 public:
  CServerProbe() { m_hInstance = ::GetModuleHandleA(NULL); }
  CTime& LastCheck() { return m_LastServerCheck; }
};

class ServerUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::SetDataFolder("C:\\Zorbel");
    zbtest::TrustTestManifestKey();
    fs::create_directories(Map(kInstall));
    fs::create_directories(Map(kShare));
    fs::create_directories(Map(kOther));
    app_ = std::make_unique<CServerProbe>();
    app_->GetConfig()->m_strProfileName = "Work";
    Write(std::string(kInstall) + "ZB - Server Location.dat", "\\\\Server\\Updates\r\n");
  }
  void TearDown() override {
    platform::FileFaults::Clear();
    for (HANDLE h : holds_) ::CloseHandle(h);
    app_.reset();
    platform::Clock::MakeReal();
  }

  // The machine root's file behind a Windows path.
  fs::path Map(const std::string& windowsPath) const {
    std::string rest = windowsPath;
    fs::path base;
    if (rest.rfind("\\\\", 0) == 0) {
      base = root_.Path() / "unc";
      rest = rest.substr(2);
    } else {
      base = root_.Path() / "drive_c";
      rest = rest.substr(3);
    }
    for (char& c : rest)
      if (c == '\\') c = '/';
    return base / rest;
  }
  void Write(const std::string& path, const std::string& text, time_t when = 0) {
    { std::ofstream(Map(path), std::ios::binary) << text; }
    if (when) {
      const auto at = std::chrono::system_clock::from_time_t(when);
      fs::last_write_time(Map(path), std::chrono::file_clock::from_sys(at));
    }
  }
  std::string Read(const std::string& path) const {
    std::ifstream in(Map(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& path) const { return fs::exists(Map(path)); }
  std::string Log() const { return Read(std::string(kInstall) + "ZB - General Operations.log"); }
  // The file held open without sharing, as a running program or Outlook holds it.
  void Hold(const std::string& path) {
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    holds_.push_back(h);
  }
  void Release() {
    for (HANDLE h : holds_) ::CloseHandle(h);
    holds_.clear();
  }
  // A data file name of the "ZB%Default" pseudo-profile in the folder.
  static std::string AdminProfileFile(const char* folder, const char* suffix) {
    CConfigZB admin;
    admin.m_strProfileName = "ZB%Default";
    admin.m_strDataFolder = folder;
    return std::string(admin.GetBaseFileName("ZB").GetString()) + suffix;
  }
  // The share's file list signed with the key the machine trusts.
  void Sign(const char* folder, const std::vector<std::string>& names) { zbtest::SignFolder(folder, names); }

  zbtest::ScopedTestRoot root_;
  std::unique_ptr<CServerProbe> app_;
  std::vector<HANDLE> holds_;
};

std::string S(const char* a, const char* b) { return std::string(a) + b; }

TEST_F(ServerUpdateTest, WhatTheSignedListDoesNotVouchForIsRefusedAndNothingIsCopied) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string logged;
  };
  const std::string program = S(kShare, "KLVSZB.exe");
  const std::string manifest = S(kShare, "ZB - Server Manifest.dat");
  const Case cases[] = {
      {"one byte of a listed program changed",
       [&] {
         Write(program, "program 2", kNewer);
         Sign(kShare, {"KLVSZB.exe"});
         Write(program, "program 3", kNewer);
       },
       "The file '" + program + "' does not match the signed file list of '" + kShare + "'."},
      {"a program the list leaves out",
       [&] {
         Write(S(kShare, "Tool.exe"), "tool", kNewer);
         Sign(kShare, {});
       },
       std::string("The file 'Tool.exe' is not in the signed file list of '") + kShare + "'."},
      {"a list whose digest was changed after signing",
       [&] {
         CServerManifest hasher;
         CString old, now;
         Write(program, "program 2", kNewer);
         Sign(kShare, {"KLVSZB.exe"});
         ASSERT_TRUE(hasher.HashFile(program.c_str(), old));
         Write(program, "program 3", kNewer);
         ASSERT_TRUE(hasher.HashFile(program.c_str(), now));
         std::string text = Read(manifest);
         text.replace(text.find(old.GetString()), 64, now.GetString());
         Write(manifest, text);
       },
       "The signature of the file list '" + manifest + "' does not match the administrator's key."},
      {"a redirect the list leaves out",
       [&] {
         Write(S(kShare, "ZB - Server Redirect.txt"), kOther);
         Sign(kShare, {});
         Write(S(kOther, "KLVSZB.exe"), "program 2", kNewer);
         Sign(kOther, {"KLVSZB.exe"});
       },
       std::string("The file 'ZB - Server Redirect.txt' is not in the signed file list of '") + kShare + "'."},
      {"a signed redirect to a folder without a signed list",
       [&] {
         Write(S(kShare, "ZB - Server Redirect.txt"), kOther);
         Sign(kShare, {"ZB - Server Redirect.txt"});
         Write(S(kOther, "KLVSZB.exe"), "program 2", kNewer);
       },
       std::string("Could not read the file list '") + kOther + "ZB - Server Manifest.dat'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Map(kShare));
    fs::remove_all(Map(kOther));
    fs::create_directories(Map(kShare));
    fs::create_directories(Map(kOther));
    fs::remove(Map(S(kInstall, "ZB - General Operations.log")));
    Write(S(kInstall, "KLVSZB.exe"), "program 1", kOld);
    c.prepare();

    app_->CheckServerLocation();

    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_EQ(Read(S(kInstall, "KLVSZB.exe")), "program 1");
    for (const char* name : {"KLVSZB.ex_", "Tool.exe", "ZB - Server Manifest.dat"})
      EXPECT_FALSE(Exists(S(kInstall, name))) << name;
    EXPECT_EQ(Read(S(kInstall, "ZB - Server Location.dat")), "\\\\Server\\Updates\r\n");
    EXPECT_TRUE(!Exists(S(kInstall, "Temp")) || fs::is_empty(Map(S(kInstall, "Temp"))));
  }
}

TEST_F(ServerUpdateTest, AGoodShareInstallsNewerFilesAndTheAdministratorsDefaults) {
  Write(S(kInstall, "KLVSZB.exe"), "program 1", kOld);
  Write(S(kInstall, "ZBExt.dll"), "extension 1", kOld);
  Write(S(kInstall, "Help.htm"), "help 1", kNewest);
  Write(S(kShare, "KLVSZB.exe"), "program 2", kNewer);
  Write(S(kShare, "ZBExt.dll"), "extension 2", kNewer);
  Write(S(kShare, "Help.htm"), "help 2", kNewer);
  Write(S(kShare, "New.htm"), "new", kNewer);
  Write(S(kShare, "Setup.exe"), "setup", kNewer);
  Write(S(kShare, "Files.dat"), "files", kNewer);
  {
    CConfigZB admin;
    admin.m_strProfileName = "ZB%Default";
    admin.m_strDataFolder = kShare;
    admin.m_Admin.bForceArchive = TRUE;
    admin.m_Spam.RejectDomains.Add("@spam.example");
    admin.m_Spam.nSpamAmount = 99;
    ASSERT_TRUE(admin.WriteAdmin(""));
    ASSERT_TRUE(admin.WriteSpamRules(""));
  }
  const std::string adminFile = AdminProfileFile(kShare, " - Admin.dat");
  const std::string spamFile = AdminProfileFile(kShare, " - Spam Rules.dat");
  const std::string adminName = adminFile.substr(strlen(kShare));
  const std::string spamName = spamFile.substr(strlen(kShare));
  Sign(kShare, {"KLVSZB.exe", "ZBExt.dll", "Help.htm", "New.htm", "Setup.exe", "Files.dat", adminName, spamName});
  CConfigZB* user = app_->GetConfig();
  user->m_Spam.RejectDomains.Add("@mine.example");
  Hold(S(kInstall, "KLVSZB.exe"));
  Hold(S(kInstall, "ZBExt.dll"));

  app_->CheckServerLocation();

  EXPECT_NE(Log().find(std::string("Checking server location '") + kShare + "'..."), std::string::npos) << Log();
  // Programs in use wait beside themselves; a file not older stays; a new file is logged.
  EXPECT_EQ(Read(S(kInstall, "KLVSZB.exe")), "program 1");
  EXPECT_EQ(Read(S(kInstall, "KLVSZB.ex_")), "program 2");
  EXPECT_EQ(Read(S(kInstall, "ZBExt.dll")), "extension 1");
  EXPECT_EQ(Read(S(kInstall, "ZBExt.dl_")), "extension 2");
  EXPECT_EQ(Read(S(kInstall, "Help.htm")), "help 1");
  EXPECT_EQ(Read(S(kInstall, "New.htm")), "new");
  EXPECT_FALSE(Exists(S(kInstall, "Setup.exe")));
  EXPECT_FALSE(Exists(S(kInstall, "Files.dat")));
  EXPECT_FALSE(Exists(S(kInstall, "ZB - Server Manifest.dat")));
  EXPECT_TRUE(fs::is_empty(Map(S(kInstall, "Temp"))));
  const std::string installLog = Read(S(kInstall, "SetupZB.log"));
  for (const std::string& name : {std::string("New.htm"), adminName, spamName})
    EXPECT_NE(installLog.find("FILE  : C:\\Zorbel\\" + name + "\r\n"), std::string::npos) << name;
  EXPECT_EQ(std::count(installLog.begin(), installLog.end(), '\n'), 3) << installLog;
  // The administrator's forced settings are the user's and written to the user's own file; the
  // administrator's reject list is merged into the user's.
  EXPECT_TRUE(user->m_Admin.bForceArchive);
  EXPECT_NE(Read(user->GetAdminFileName().GetString()).find("ADMIN FORCE ARCHIVE%$%YES"), std::string::npos);
  EXPECT_NE(FindStringNoCase(user->m_Spam.RejectDomains, "@spam.example"), -1);
  EXPECT_NE(FindStringNoCase(user->m_Spam.RejectDomains, "@mine.example"), -1);
  EXPECT_NE(user->m_Spam.nSpamAmount, 99);

  // Outlook has let go of the extension: at quit the checked waiting copy takes its place.
  Release();
  app_->SwapPendingExtension();
  EXPECT_EQ(Read(S(kInstall, "ZBExt.dll")), "extension 2");
  EXPECT_FALSE(Exists(S(kInstall, "ZBExt.dl_")));
}

TEST_F(ServerUpdateTest, TheWaitingExtensionIsCheckedAgainAndRetriedWhileHeld) {
  Write(S(kInstall, "ZBExt.dll"), "extension 1", kOld);
  Write(S(kShare, "ZBExt.dll"), "extension 2", kNewer);
  Sign(kShare, {"ZBExt.dll"});

  // Changed in the install folder after the copy: refused, both files left, said in the log.
  Write(S(kInstall, "ZBExt.dl_"), "extension X", kNewer);
  app_->SwapPendingExtension();
  EXPECT_EQ(Read(S(kInstall, "ZBExt.dll")), "extension 1");
  EXPECT_EQ(Read(S(kInstall, "ZBExt.dl_")), "extension X");
  EXPECT_NE(Log().find("The waiting update 'C:\\Zorbel\\ZBExt.dl_' was not installed: it could not be verified."),
            std::string::npos)
      << Log();

  // The checked copy while Outlook still holds the library: 61 tries, 100 ms apart, then left.
  Write(S(kInstall, "ZBExt.dl_"), "extension 2", kNewer);
  fs::remove(Map(S(kInstall, "ZB - General Operations.log")));
  Hold(S(kInstall, "ZBExt.dll"));
  platform::Clock::MakeVirtual(1700000000LL * 1000000);
  const int64_t start = platform::Clock::NowUnixMicros();
  app_->SwapPendingExtension();
  EXPECT_EQ(platform::Clock::NowUnixMicros() - start, 60 * 100 * 1000);
  EXPECT_EQ(Read(S(kInstall, "ZBExt.dll")), "extension 1");
  EXPECT_EQ(Read(S(kInstall, "ZBExt.dl_")), "extension 2");
  EXPECT_EQ(Log(), "");
}

// Runs the client host with the install folder's library registered as its extension; whether
// it started and loaded the library.
bool ClientLoadsExtension(zbtest::MailClientMachine& machine) {
  const DWORD code = machine.RunHost("Test", "close\n", 60000);
  const std::string out = machine.Output();
  EXPECT_EQ(code, 0u) << out;
  EXPECT_NE(out.find("Extension 'Kelvanta' loaded from 'C:\\Zorbel\\ZBExt.dll'"), std::string::npos) << out;
  return code == 0 && out.find("loaded from") != std::string::npos;
}

// The swap at quit stopped at each of its file steps by the fault switch, once as an error and
// once as a crash there: ZBExt.dll is always the whole old library or the whole new one, the
// client loads it, and the next quit completes the swap.
TEST_F(ServerUpdateTest, AnExtensionSwapStoppedAtAnyStepLeavesAWholeLibraryThatTheClientLoads) {
  using platform::FileFaults;
  zbtest::MailClientMachine client(root_);
  ASSERT_TRUE(client.MakeProfile("Test", {"First"}));
  ASSERT_TRUE(zbtest::MailClientMachine::RegisterExtension("Kelvanta", S(kInstall, "ZBExt.dll")));
  std::ifstream built(std::string(ZB_BINARY_DIR) + "/bin/ZBExt.dll", std::ios::binary);
  const std::string old((std::istreambuf_iterator<char>(built)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(old.empty());
  const std::string newer = old + std::string(300000, 'n');  // a whole library too, of several blocks
  Write(S(kShare, "ZBExt.dll"), newer, kNewer);
  Sign(kShare, {"ZBExt.dll"});
  auto prepare = [&] {
    fs::remove(Map(S(kInstall, "ZB - General Operations.log")));
    Write(S(kInstall, "ZBExt.dll"), old);
    Write(S(kInstall, "ZBExt.dl_"), newer);
  };
  prepare();
  FileFaults::Arm(ERROR_DISK_FULL, /*skip=*/1 << 30, /*times=*/0);  // counts only
  app_->SwapPendingExtension();
  const int steps = FileFaults::Calls();
  FileFaults::Clear();
  ASSERT_TRUE(Read(S(kInstall, "ZBExt.dll")) == newer);
  ASSERT_GT(steps, 5);

  const struct {
    const char* what;
    int times;
  } modes[] = {{"an error", 1}, {"a crash", -1}};
  // Every step before and after the copy, and a spread of the copy's blocks (all alike).
  const int stride = std::max(1, steps / 16);
  for (const auto& mode : modes) {
    for (int step = 0; step < steps; ++step) {
      if (step >= 8 && step < steps - 8 && step % stride != 0 && step != steps / 2) continue;
      SCOPED_TRACE(std::string(mode.what) + " at step " + std::to_string(step) + " of " + std::to_string(steps));
      prepare();
      FileFaults::Arm(ERROR_DISK_FULL, step, mode.times);
      app_->SwapPendingExtension();
      FileFaults::Clear();
      const std::string library = Read(S(kInstall, "ZBExt.dll"));
      ASSERT_TRUE(library == old || library == newer) << library.size() << " bytes";
      if (library == old) {
        EXPECT_TRUE(Read(S(kInstall, "ZBExt.dl_")) == newer);
      }
      if (mode.times == 1) {
        for (const auto& entry : fs::directory_iterator(Map(kInstall)))
          EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
      }
      // A crash halfway through the copy: the client is started on what is left.
      if (mode.times == -1 && step == steps / 2) {
        EXPECT_TRUE(ClientLoadsExtension(client));
      }
      if (Exists(S(kInstall, "ZBExt.dl_"))) app_->SwapPendingExtension();
      EXPECT_TRUE(Read(S(kInstall, "ZBExt.dll")) == newer);
      EXPECT_FALSE(Exists(S(kInstall, "ZBExt.dl_")));
    }
  }
}

// The tray program killed during its quit's swap, as a log-off or shutdown kills it, at a spread
// of points once its copy has begun: ZBExt.dll is the whole old or new library every time, and
// the next quit removes what the killed one left and completes the swap.
TEST_F(ServerUpdateTest, ATrayProgramKilledDuringItsSwapLeavesAWholeLibrary) {
  std::ifstream built(std::string(ZB_BINARY_DIR) + "/bin/ZBExt.dll", std::ios::binary);
  const std::string old((std::istreambuf_iterator<char>(built)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(old.empty());
  const std::string newer = old + std::string(8 << 20, 'n');  // a copy of many blocks
  Write(S(kShare, "ZBExt.dll"), newer, kNewer);
  Sign(kShare, {"ZBExt.dll"});
  const std::string program =
      zbtest::InstallProgram(root_, zbtest::TestProgram("swap_extension"), "Tools\\swap_extension.exe");
  auto copyBegun = [&] {
    for (const auto& entry : fs::directory_iterator(Map(kInstall)))
      if (entry.path().extension() == ".tmp") return true;
    std::error_code ec;
    return fs::file_size(Map(S(kInstall, "ZBExt.dll")), ec) != old.size();
  };
  int leftovers = 0;
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Write(S(kInstall, "ZBExt.dll"), old);
    Write(S(kInstall, "ZBExt.dl_"), newer);
    HANDLE process = zbtest::StartProgram(zbtest::Quote(program));
    ASSERT_NE(process, nullptr);
    while (!copyBegun() && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) ::Sleep(1);
    ::Sleep(DWORD(run * 3));  // later in the copy, or in its check, from run to run
    ::TerminateProcess(process, 9);
    ::WaitForSingleObject(process, 10000);
    ::CloseHandle(process);
    const std::string library = Read(S(kInstall, "ZBExt.dll"));
    ASSERT_TRUE(library == old || library == newer) << library.size() << " bytes";
    for (const auto& entry : fs::directory_iterator(Map(kInstall))) leftovers += entry.path().extension() == ".tmp";
    app_->SwapPendingExtension();
    EXPECT_TRUE(Read(S(kInstall, "ZBExt.dll")) == newer);
    EXPECT_FALSE(Exists(S(kInstall, "ZBExt.dl_")));
    for (const auto& entry : fs::directory_iterator(Map(kInstall)))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
  RecordProperty("KilledCopiesLeftBehind", leftovers);
}

// A tray program killed during its swap leaves its copy beside the library; the next quit's
// swap removes it, whether or not an update waits, and keeps the copy of a swap still running.
TEST_F(ServerUpdateTest, TheNextSwapRemovesTheCopyThatAnEndedTrayProgramLeft) {
  const DWORD ended = zbtest::EndedProcessId();
  ASSERT_NE(ended, 0u);
  const std::string left = S(kInstall, "ZBExt.") + std::to_string(ended) + "-" + std::to_string(ended) + ".tmp";
  const std::string mine =
      S(kInstall, "ZBExt.") + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(ended) + ".tmp";
  Write(S(kInstall, "ZBExt.dll"), "extension 1", kOld);
  Write(left, "exten");
  Write(mine, "ext");
  app_->SwapPendingExtension();
  EXPECT_FALSE(Exists(left));
  EXPECT_TRUE(Exists(mine));
  EXPECT_EQ(Read(S(kInstall, "ZBExt.dll")), "extension 1");
}

TEST_F(ServerUpdateTest, ASignedRedirectIsFollowedOnceAndAMissingOneLeavesTheFolder) {
  Write(S(kShare, "ZB - Server Redirect.txt"), kOther);
  Write(S(kShare, "Old.htm"), "old", kNewer);
  Sign(kShare, {"ZB - Server Redirect.txt", "Old.htm"});
  // The new folder's own redirect waits for the next check.
  Write(S(kOther, "ZB - Server Redirect.txt"), "\\\\Server\\Third");
  Write(S(kOther, "New.htm"), "new", kNewer);
  Sign(kOther, {"ZB - Server Redirect.txt", "New.htm"});

  app_->CheckServerLocation();

  EXPECT_EQ(Read(S(kInstall, "ZB - Server Location.dat")), std::string(kOther) + "\r\n");
  EXPECT_NE(Log().find(std::string("Server redirect to '") + kOther + "'...\r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Server path updated successfully."), std::string::npos);
  EXPECT_EQ(Read(S(kInstall, "New.htm")), "new");
  EXPECT_FALSE(Exists(S(kInstall, "Old.htm")));
  EXPECT_EQ(Log().find("Third"), std::string::npos);

  // A redirect to a folder that cannot be reached: the copy takes the folder it had.
  Write(S(kOther, "ZB - Server Redirect.txt"), "\\\\Server\\Missing");
  Sign(kOther, {"ZB - Server Redirect.txt", "New.htm"});
  Write(S(kOther, "Later.htm"), "later", kNewer);
  Sign(kOther, {"ZB - Server Redirect.txt", "New.htm", "Later.htm"});
  app_->CheckServerLocation();
  EXPECT_NE(Log().find("The new path does not exist or could not be reached."), std::string::npos);
  EXPECT_EQ(Read(S(kInstall, "ZB - Server Location.dat")), std::string(kOther) + "\r\n");
  EXPECT_EQ(Read(S(kInstall, "Later.htm")), "later");
}

TEST_F(ServerUpdateTest, TheCheckIsDueThreeWholeHoursAfterTheLastOneBegan) {
  fs::remove(Map(S(kInstall, "ZB - Server Location.dat")));
  platform::Clock::MakeVirtual(1700000000LL * 1000000);
  app_->CheckServerLocationDue();
  const CTime first = app_->LastCheck();
  EXPECT_EQ(first, CTime::GetCurrentTime());
  // No location file: nothing is logged, but the time is kept.
  EXPECT_EQ(Log(), "");

  platform::Clock::Advance((3 * 3600 - 1) * 1000LL);
  app_->CheckServerLocationDue();
  EXPECT_EQ(app_->LastCheck(), first);
  platform::Clock::Advance(1000);
  app_->CheckServerLocationDue();
  EXPECT_EQ(app_->LastCheck(), CTime::GetCurrentTime());

  // A clock set back makes the difference negative: no check until 3 hours after the record.
  app_->LastCheck() = CTime::GetCurrentTime() + CTimeSpan(0, 5, 0, 0);
  const CTime ahead = app_->LastCheck();
  platform::Clock::Advance(7 * 3600 * 1000LL);
  app_->CheckServerLocationDue();
  EXPECT_EQ(app_->LastCheck(), ahead);
}

TEST_F(ServerUpdateTest, TheUsersForceFlagsDecideHowTheAdministratorsSpamListsApply) {
  {
    CConfigZB admin;
    admin.m_strProfileName = "ZB%Default";
    admin.m_Spam.RejectDomains.Add("@spam.example");
    admin.m_Spam.AcceptSenders.Add("boss@corp.example");
    admin.m_Spam.nSpamAmount = 99;
    ASSERT_TRUE(admin.WriteSpamRules(""));
  }
  struct Case {
    const char* name;
    BOOL bForce;
    BOOL bForceDelete;
  };
  for (const Case& c : {Case{"force spam only", TRUE, FALSE}, Case{"both", TRUE, TRUE}}) {
    SCOPED_TRACE(c.name);
    CConfigZB* user = app_->GetConfig();
    user->m_Spam.bAdminForceSpam = c.bForce;
    user->m_Spam.bAdminForceSpamDelete = c.bForceDelete;
    user->m_Spam.RejectDomains.RemoveAll();
    user->m_Spam.RejectDomains.Add("@mine.example");
    user->m_Spam.AcceptDomains.RemoveAll();
    user->m_Spam.AcceptDomains.Add("@friend.example");
    user->m_Spam.AdminRejectSenders.SetAt("X", "X");
    user->m_Spam.nSpamAmount = 7;
    ASSERT_TRUE(user->WriteSpamRules(""));
    const std::string before = Read(user->GetSpamRulesFileName().GetString());

    app_->ApplyAdminSpamRules();

    EXPECT_EQ(FindStringNoCase(user->m_Spam.AcceptDomains, "@friend.example"), -1);
    EXPECT_NE(FindStringNoCase(user->m_Spam.RejectDomains, "@spam.example"), -1);
    if (c.bForceDelete) {
      // The administrator's settings replace the user's in memory; the user's file stays.
      EXPECT_EQ(user->m_Spam.nSpamAmount, 99);
      EXPECT_EQ(FindStringNoCase(user->m_Spam.RejectDomains, "@mine.example"), -1);
      EXPECT_EQ(Read(user->GetSpamRulesFileName().GetString()), before);
    } else {
      EXPECT_EQ(user->m_Spam.nSpamAmount, 7);
      EXPECT_NE(FindStringNoCase(user->m_Spam.RejectDomains, "@mine.example"), -1);
      CString value;
      EXPECT_FALSE(user->m_Spam.AdminRejectSenders.Lookup("X", value));
      EXPECT_NE(Read(user->GetSpamRulesFileName().GetString()), before);
    }
  }
}

}  // namespace
