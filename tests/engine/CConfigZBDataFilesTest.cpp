// The profile's data files: their names, settings written and read back, a file in use,
// older names taken over, the spam lists and examination lists as read, and the history.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/CConfigZB.h"
#include "engine/CConfigsZB.h"
#include "platform/mfc/Afx.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "support/TestRoot.h"
#include "tests/engine/DataFolder.h"

namespace {

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::SetDataFolder("C:\\Data");
    platform::MachineRoot::SetSetting("UserName", "jo");
    std::filesystem::create_directories(folder_);
  }

  std::string Read(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Write(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(folder_ / name, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(folder_ / name); }
  // Starts the copy of a test program in the data folder with the arguments.
  PROCESS_INFORMATION Start(const std::string& arguments, const char* program = "data_file_peer") {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    std::string line = std::string("\"C:\\Data\\") + program + ".exe\" " + arguments;
    PROCESS_INFORMATION started = {};
    EXPECT_TRUE(CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started)) << line;
    return started;
  }
  // Its exit code once it ended, within a minute.
  DWORD Finish(const PROCESS_INFORMATION& started) {
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    return code;
  }
  // Temporary copies of the data files left in the folder.
  std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
    return names;
  }

  zbtest::ScopedTestRoot root_;
  std::filesystem::path folder_ = root_.Path() / "drive_c" / "Data";
};

TEST_F(DataFilesTest, NamesCarryUserAndProfileWithFileNameCharactersAsBlanks) {
  struct Case {
    const char* user;
    const char* profile;
    const char* base;     // what follows "C:\Data\ZB" in a current name
    const char* oldBase;  // the same in an older name
  } cases[] = {
      {"jo", "Main", " - jo - Main", " - Main"},
      {"jo", "Sales: East", " - jo - Sales  East", " - Sales  East"},
      {"a/b?", " *Home| ", " - a b - Home", " - Home"},
      {"", "Main", " - Main", " - Main"},
  };
  for (const Case& c : cases) {
    platform::MachineRoot::SetSetting("UserName", c.user);
    CConfigZB config;
    config.m_strProfileName = c.profile;
    std::string base = std::string("C:\\Data\\ZB") + c.base, old = std::string("C:\\Data\\ZB") + c.oldBase;
    EXPECT_EQ(std::string(config.GetSettingsFileName()), base + " - Settings.dat") << c.profile;
    EXPECT_EQ(std::string(config.GetSettingsFileName(TRUE)), old + " - Settings.dat") << c.profile;
    EXPECT_EQ(std::string(config.GetAddressesFileName()), std::string("C:\\Data\\PX") + c.base + " - Addresses.dat");
    EXPECT_EQ(std::string(config.GetAddressesFileName(TRUE)),
              std::string("C:\\Data\\PX") + c.oldBase + " - Addresses.dat");
    EXPECT_EQ(std::string(config.GetManagementRulesFileName()), base + " - Management Rules.dat");
    EXPECT_EQ(std::string(config.GetSpamRulesFileName()), base + " - Spam Rules.dat");
    EXPECT_EQ(std::string(config.GetInteractiveClerkFileName()), base + " - Interactive Clerk.dat");
    EXPECT_EQ(std::string(config.GetAdminFileName()), base + " - Admin.dat");
    EXPECT_EQ(std::string(config.GetTestExamineFileName()), base + " - Test Examine.dat");
    EXPECT_EQ(std::string(config.GetHistoryFileName()), base + " - History.dat");
    EXPECT_EQ(std::string(config.GetRuleExpireInfoFileName()), base + " - Rule Expire Info.dat");
  }
}

TEST_F(DataFilesTest, SettingsWrittenAndReadBack) {
  CConfigZB written;
  written.m_strProfileName = "Main";
  written.m_Admin.bForceArchive = TRUE;
  written.m_General.nCpuUsageType = 4;
  written.m_General.strSentName = "Out";
  written.m_General.bDebugClerk = TRUE;
  written.m_General.EmailAddresses.Add("jo@example.com");
  written.m_General.EmailAddresses.Add("JO@other.example");
  written.m_General.DefaultLocFolder.m_EntryID.FromHex("0a0b");
  written.m_General.DefaultLocFolder.m_StoreEntryID.FromHex("ff01");
  written.m_General.ProcessFolders.SetSize(2);
  written.m_General.ProcessFolders[1].m_EntryID.FromHex("1234");
  written.m_Spam.RejectSenders.Add("bad@spam.example");
  written.m_Spam.AdminRejectDomains["@SPAM.EXAMPLE"] = "";
  written.m_Spam.LastModifiedAt = CTime(2005, 6, 7, 8, 9, 10);
  written.m_Clerk.nPromptType = 2;
  written.m_Clerk.bAutoRemoveBrackets = TRUE;
  written.m_Rules.bDefaultInbox = TRUE;
  written.m_Rules.strArchiveCreatePath = "D:\\Archive";
  written.m_Rules.ArchiveCreateLocations["2004"] = "D:\\Archive\\2004.pst";
  written.m_RuleExamineList["00aa"] = "Lunch ### menu $$$ today";
  written.m_ClerkExamineList["00bb"] = "Hello";
  ASSERT_TRUE(written.WriteAll()) << written.m_Status.GetText();
  ASSERT_TRUE(written.WriteAdmin("")) << written.m_Status.GetText();
  ASSERT_TRUE(written.WriteTestExamine()) << written.m_Status.GetText();

  std::string settings = Read("ZB - jo - Main - Settings.dat");
  EXPECT_EQ(settings.rfind("GLOBAL LAST MODIFIED BY%$%\r\nGLOBAL LAST MODIFIED AT%$%", 0), 0u) << settings;
  EXPECT_NE(settings.find("\r\nDEFAULT LOC FOLDER%$%0a0b%%%ff01\r\n"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("EMAIL ADDRESSES"), std::string::npos);
  EXPECT_EQ(Read("PX - jo - Main - Addresses.dat"), "jo@example.com\r\nJO@other.example\r\n");
  std::string rules = Read("ZB - jo - Main - Management Rules.dat");
  EXPECT_NE(rules.find("DEFAULT INBOX%$%YES\r\n"), std::string::npos) << rules;
  EXPECT_NE(rules.find("ARCHIVE CREATE LOCATIONS%$%2004$$$D:\\Archive\\2004.pst\r\nSUSPEND%$%N\r\n"),
            std::string::npos)
      << rules;
  EXPECT_EQ(TempFiles(), std::vector<std::string>());

  CConfigZB read;
  read.m_strProfileName = "Main";
  ASSERT_TRUE(read.ReadAll()) << read.m_Status.GetText();
  EXPECT_TRUE(read.m_Admin.bForceArchive);
  EXPECT_EQ(read.m_General.nCpuUsageType, 4);
  EXPECT_EQ(std::string(read.m_General.strSentName), "Out");
  EXPECT_TRUE(read.m_General.bDebugClerk);
  ASSERT_EQ(read.m_General.EmailAddresses.GetSize(), 2);
  EXPECT_EQ(std::string(read.m_General.EmailAddresses[1]), "JO@other.example");
  EXPECT_EQ(std::string(read.m_General.DefaultLocFolder.m_StoreEntryID.ToHex()), "ff01");
  ASSERT_EQ(read.m_General.ProcessFolders.GetSize(), 2);
  EXPECT_EQ(std::string(read.m_General.ProcessFolders[1].m_EntryID.ToHex()), "1234");
  ASSERT_EQ(read.m_Spam.RejectSenders.GetSize(), 1);
  CString value;
  EXPECT_TRUE(read.m_Spam.AdminRejectDomains.Lookup("@SPAM.EXAMPLE", value));
  EXPECT_TRUE(read.m_Spam.LastModifiedAt == CTime(2005, 6, 7, 8, 9, 10));
  EXPECT_EQ(read.m_Clerk.nPromptType, 2);
  EXPECT_TRUE(read.m_Clerk.bAutoRemoveBrackets);
  EXPECT_TRUE(read.m_Rules.bDefaultInbox);
  EXPECT_EQ(std::string(read.m_Rules.strArchiveCreatePath), "D:\\Archive");
  EXPECT_TRUE(read.m_Rules.ArchiveCreateLocations.Lookup("2004", value));
  // A subject holding the list separators reads back whole, those separators as blanks.
  ASSERT_TRUE(read.m_RuleExamineList.Lookup("00aa", value));
  EXPECT_EQ(std::string(value), "Lunch   menu   today");
  EXPECT_TRUE(read.m_ClerkExamineList.Lookup("00bb", value));
}

TEST_F(DataFilesTest, DefaultsAndSettingsLines) {
  CConfigZB config;
  EXPECT_EQ(config.m_Clerk.nPromptType, 1);
  EXPECT_TRUE(config.m_Spam.bSpamIfEmpty);
  EXPECT_EQ(std::string(config.m_General.strSentName), "Sent To");
  EXPECT_EQ(config.m_Rules.nArchiveCreateAmount, 182);
  EXPECT_TRUE(config.m_Rules.LastModifiedAt == CTime(1980, 1, 1, 1, 1, 1));

  CStringArray lines;
  for (const char* line : {"SPAM CONDITIONS%$%cheap$$$offer", "reject content%$%ignored", "SENT NAME%$%",
                           "DEFAULT OLD AMOUNT%$%9%$%9", "CPU USAGE TYPE%$%3", "no separator", "",
                           "ADMIN REJECT DOMAINS%$%@X.EXAMPLE$$$", "SPAM LOCATION%$%0102%%%0304"})
    lines.Add(line);
  config.ParseSettingsLines(lines);
  ASSERT_EQ(config.m_Spam.RejectContent.GetSize(), 2);
  EXPECT_EQ(std::string(config.m_Spam.RejectContent[1]), "offer");
  EXPECT_EQ(std::string(config.m_General.strSentName), "");
  EXPECT_EQ(config.m_General.nDefaultOldAmount, 7);
  EXPECT_EQ(config.m_General.nCpuUsageType, 3);
  EXPECT_FALSE(config.SetKeyValue("reject content", "x"));

  // The administrator lists and target folders outlive a reset; the user's lists do not.
  config.m_Spam.AcceptDomains.Add("@ok.example");
  config.SetDefaults();
  EXPECT_EQ(config.m_Spam.RejectContent.GetSize(), 0);
  EXPECT_EQ(config.m_Spam.AcceptDomains.GetSize(), 0);
  EXPECT_EQ(config.m_Spam.AdminRejectDomains.GetCount(), 1);
  EXPECT_EQ(std::string(config.m_Spam.SpamLocation.m_EntryID.ToHex()), "0102");
  EXPECT_EQ(config.m_General.nCpuUsageType, 2);
}

TEST_F(DataFilesTest, SpamListsAsRead) {
  Write("ZB - jo - Main - Spam Rules.dat",
        {"ACCEPT SENDERS%$%@friends.example$$$ann@work.example", "REJECT DOMAINS%$%spam.example$$$SPAM.EXAMPLE$$$",
         "CPU USAGE TYPE%$%0"});
  CConfigZB config;
  config.m_strProfileName = "Main";
  ASSERT_TRUE(config.ReadSpamRules("")) << config.m_Status.GetText();
  ASSERT_EQ(config.m_Spam.AcceptSenders.GetSize(), 1);
  EXPECT_EQ(std::string(config.m_Spam.AcceptSenders[0]), "ann@work.example");
  ASSERT_EQ(config.m_Spam.AcceptDomains.GetSize(), 1);
  EXPECT_EQ(std::string(config.m_Spam.AcceptDomains[0]), "@friends.example");
  ASSERT_EQ(config.m_Spam.RejectDomains.GetSize(), 2);
  EXPECT_EQ(std::string(config.m_Spam.RejectDomains[0]), "@SPAM.EXAMPLE");
  EXPECT_EQ(std::string(config.m_Spam.RejectDomains[1]), "@");
  // Keys are not tied to the file they stand in.
  EXPECT_EQ(config.m_General.nCpuUsageType, 0);
}

TEST_F(DataFilesTest, TestExamineForms) {
  struct Case {
    std::vector<std::string> lines;
    int ruleItems;
    int clerkItems;
  } cases[] = {
      {{"0a$$$First", "0b$$$Second"}, 2, 0},
      {{"6"}, 0, 0},
      {{"6", "0a$$$First###0b$$$Second", "0c$$$Third"}, 2, 1},
      {{"6", "", "no separator"}, 0, 0},
  };
  for (const Case& c : cases) {
    Write("ZB - jo - Main - Test Examine.dat", c.lines);
    CConfigZB config;
    config.m_strProfileName = "Main";
    config.m_ClerkExamineList["stale"] = "x";
    ASSERT_TRUE(config.ReadTestExamine()) << config.m_Status.GetText();
    EXPECT_EQ(config.m_RuleExamineList.GetCount(), c.ruleItems) << c.lines[0];
    EXPECT_EQ(config.m_ClerkExamineList.GetCount(), c.clerkItems) << c.lines[0];
  }
}

TEST_F(DataFilesTest, FileInUseGetsAPendingCopyThatTheNextReadTakesIn) {
  Write("ZB - jo - Main - Settings.dat", {"CPU USAGE TYPE%$%1"});
  CConfigZB config;
  config.m_strProfileName = "Main";
  config.m_General.nCpuUsageType = 4;
  {
    CFile held;
    ASSERT_TRUE(held.Open("C:\\Data\\ZB - jo - Main - Settings.dat", CFile::modeRead | CFile::shareExclusive));
    ASSERT_TRUE(config.WriteSettings("")) << config.m_Status.GetText();
    EXPECT_EQ(Read("ZB - jo - Main - Settings.dat"), "CPU USAGE TYPE%$%1\r\n");
    EXPECT_NE(Read("ZB - jo - Main - Settings.da_").find("CPU USAGE TYPE%$%4\r\n"), std::string::npos);
    // While the file is still in use, its newest content is read from the pending copy.
    CConfigZB reader;
    reader.m_strProfileName = "Main";
    ASSERT_TRUE(reader.ReadSettings(""));
    EXPECT_EQ(reader.m_General.nCpuUsageType, 4);
  }
  CConfigZB reader;
  reader.m_strProfileName = "Main";
  ASSERT_TRUE(reader.ReadSettings("")) << reader.m_Status.GetText();
  EXPECT_EQ(reader.m_General.nCpuUsageType, 4);
  EXPECT_FALSE(Exists("ZB - jo - Main - Settings.da_"));
  EXPECT_NE(Read("ZB - jo - Main - Settings.dat").find("CPU USAGE TYPE%$%4\r\n"), std::string::npos);
}

// A pending copy that a reader holds while a later write replaces the file is never taken in
// over that write: every read returns the newest write, whether the readers share the files (as
// this system's reads do) or hold them alone (as another program may).
TEST_F(DataFilesTest, APendingCopyHeldByAReaderNeverUndoesALaterWrite) {
  const char* const file = "C:\\Data\\ZB - jo - Main - Settings.dat";
  const char* const pending = "C:\\Data\\ZB - jo - Main - Settings.da_";
  auto write = [](int cpu) {
    CConfigZB config;
    config.m_strProfileName = "Main";
    config.m_General.nCpuUsageType = cpu;
    return config.WriteSettings("");
  };
  auto read = []() {
    CConfigZB config;
    config.m_strProfileName = "Main";
    EXPECT_TRUE(config.ReadSettings("")) << config.m_Status.GetText();
    return config.m_General.nCpuUsageType;
  };
  for (UINT share : {CFile::shareDenyNone, CFile::shareExclusive}) {
    SCOPED_TRACE(share == CFile::shareDenyNone ? "shared" : "alone");
    ASSERT_TRUE(write(1));
    CFile first, second;
    ASSERT_TRUE(first.Open(file, CFile::modeRead | share));
    ASSERT_TRUE(write(2));
    ASSERT_TRUE(Exists("ZB - jo - Main - Settings.da_"));
    ASSERT_TRUE(second.Open(pending, CFile::modeRead | share));
    first.Close();
    ASSERT_TRUE(write(3));
    EXPECT_EQ(read(), 3);
    second.Close();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read(), 3);
    EXPECT_FALSE(Exists("ZB - jo - Main - Settings.da_"));
  }
  // Both held longer than a write waits: it says so, and the last write stays.
  CFile first, second;
  ASSERT_TRUE(first.Open(file, CFile::modeRead | CFile::shareExclusive));
  ASSERT_TRUE(write(4));
  ASSERT_TRUE(second.Open(pending, CFile::modeRead | CFile::shareExclusive));
  EXPECT_FALSE(write(5));
  first.Close();
  second.Close();
  EXPECT_EQ(read(), 4);
  EXPECT_EQ(TempFiles(), std::vector<std::string>());
}

// A writer and a reader in two programs, the reader also holding the file and its pending copy
// open now and then: every write that succeeded reads back, and no read goes back.
TEST_F(DataFilesTest, AWriterAndAReaderInTwoProgramsNeverReadAnOlderWrite) {
  constexpr int kWrites = 1000;
  std::filesystem::copy_file(zbtest::TestProgram("data_file_peer"), folder_ / "data_file_peer.exe");
  PROCESS_INFORMATION reader = Start("read C:\\Data\\stop C:\\Data\\reader.txt");
  for (int wait = 0; wait < 2000 && !Exists("stop.ready"); ++wait) ::Sleep(5);
  PROCESS_INFORMATION writer = Start("write " + std::to_string(kWrites) + " C:\\Data\\writer.txt");
  EXPECT_EQ(Finish(writer), 0u);
  Write("stop", {});
  EXPECT_EQ(Finish(reader), 0u);
  // A write may fail while both files are held (and says so); one that succeeded reads back.
  std::istringstream writes(Read("writer.txt")), reads(Read("reader.txt"));
  int written = 0, failed = 0, older = -1, other = -1, count = 0, readOlder = -1;
  writes >> written >> failed >> older >> other;
  reads >> count >> readOlder;
  EXPECT_EQ(written + failed, kWrites);
  EXPECT_GT(written, kWrites / 2);
  EXPECT_EQ(older, 0);
  EXPECT_EQ(other, 0);
  EXPECT_GT(count, 0);
  EXPECT_EQ(readOlder, 0);
}

// Temporary copies that writers no longer running left are removed at the next write of their
// file; those of running writers, of other files and other names are kept.
TEST_F(DataFilesTest, TheNextWriteRemovesTemporaryCopiesOfWritersThatAreGone) {
  std::filesystem::copy_file(zbtest::TestProgram("data_file_peer"), folder_ / "data_file_peer.exe");
  PROCESS_INFORMATION ended = Start("none");  // ends at once: its arguments are refused
  const DWORD gone = ended.dwProcessId;
  EXPECT_EQ(Finish(ended), 2u);
  PROCESS_INFORMATION running = Start("read C:\\Data\\stop C:\\Data\\reader.txt");
  for (int wait = 0; wait < 2000 && !Exists("stop.ready"); ++wait) ::Sleep(5);
  const std::string settings = "ZB - jo - Main - Settings.dat.", self = std::to_string(GetCurrentProcessId());
  const std::string removed = settings + std::to_string(gone) + "-7.tmp";
  const std::vector<std::string> kept = {settings + std::to_string(running.dwProcessId) + "-7.tmp",
                                         settings + self + "-1.tmp",
                                         "ZB - jo - Main - Spam Rules.dat." + std::to_string(gone) + "-7.tmp",
                                         settings + "backup.tmp", settings + "-7.tmp"};
  Write(removed, {"CPU USAGE TYPE%$%3"});
  for (const std::string& name : kept) Write(name, {"CPU USAGE TYPE%$%3"});
  CConfigZB config;
  config.m_strProfileName = "Main";
  ASSERT_TRUE(config.WriteSettings("")) << config.m_Status.GetText();
  EXPECT_FALSE(Exists(removed));
  for (const std::string& name : kept) EXPECT_TRUE(Exists(name)) << name;
  Write("stop", {});
  EXPECT_EQ(Finish(running), 0u);
}

TEST_F(DataFilesTest, FailuresAreJoinedAndTheOtherFilesStillDone) {
  CConfigZB config;
  config.m_strProfileName = "Main";
  Write("ZB - jo - Main - Settings.dat", {"CPU USAGE TYPE%$%1"});
  ASSERT_TRUE(SetFileAttributesA("C:\\Data\\ZB - jo - Main - Settings.dat", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(config.WriteAll());
  EXPECT_EQ(std::string(config.m_Status.GetText()).rfind("Could not write to the file 'C:\\Data\\ZB - jo - Main - "
                                                         "Settings.dat'",
                                                         0),
            0u)
      << config.m_Status.GetText();
  EXPECT_EQ(Read("ZB - jo - Main - Settings.dat"), "CPU USAGE TYPE%$%1\r\n");
  EXPECT_EQ(TempFiles(), std::vector<std::string>());
  for (const char* name : {"ZB - jo - Main - Spam Rules.dat", "ZB - jo - Main - Interactive Clerk.dat",
                           "ZB - jo - Main - Management Rules.dat", "PX - jo - Main - Addresses.dat"})
    EXPECT_TRUE(Exists(name)) << name;

  // Unreadable files: every other file is still read, and the texts follow line breaks.
  std::filesystem::remove(folder_ / "ZB - jo - Main - Spam Rules.dat");
  std::filesystem::create_directory(folder_ / "ZB - jo - Main - Spam Rules.dat");
  std::filesystem::create_directory(folder_ / "ZB - jo - Main - Admin.dat");
  CConfigZB reader;
  reader.m_strProfileName = "Main";
  EXPECT_FALSE(reader.ReadAll());
  std::string text(reader.m_Status.GetText());
  EXPECT_EQ(text.rfind("\nCould not locate or read the file 'C:\\Data\\ZB - jo - Main - Spam Rules.dat'", 0), 0u)
      << text;
  EXPECT_NE(text.find("\nCould not locate or read the file 'C:\\Data\\ZB - jo - Main - Admin.dat'"),
            std::string::npos)
      << text;
  EXPECT_EQ(reader.m_General.nCpuUsageType, 1);
}

// The engine's thread and a window on the user's thread writing one file at once: every write
// succeeds and the file holds one writer's content whole.
TEST_F(DataFilesTest, TwoWritersOfOneFileAtOnceBothSucceedAndLeaveItWhole) {
  constexpr int kWrites = 500, kSenders = 200;
  std::atomic<int> failed{0};
  std::string failure;
  auto writer = [&](char name) {
    CConfigZB config;
    config.m_strProfileName = "Main";
    for (int i = 0; i < kSenders; ++i) config.m_Spam.RejectSenders.Add(CString(name) + std::to_string(i).c_str() + "@x.example");
    for (int i = 0; i < kWrites; ++i)
      if (!config.WriteSpamRules("") && failed++ == 0) failure = config.m_Status.GetText();
  };
  std::thread first(writer, 'a'), second(writer, 'b');
  first.join();
  second.join();
  EXPECT_EQ(failed.load(), 0) << failure;
  CConfigZB reader;
  reader.m_strProfileName = "Main";
  ASSERT_TRUE(reader.ReadSpamRules("")) << reader.m_Status.GetText();
  ASSERT_EQ(reader.m_Spam.RejectSenders.GetSize(), kSenders);
  const CString first0 = reader.m_Spam.RejectSenders[0].Left(1);
  for (INT_PTR i = 0; i < reader.m_Spam.RejectSenders.GetSize(); ++i)
    EXPECT_EQ(reader.m_Spam.RejectSenders[i].Left(1), first0) << i;
  EXPECT_EQ(TempFiles(), std::vector<std::string>());
}

// Two programs counting the clerk's prompts at once: no count is lost.
TEST_F(DataFilesTest, TwoProgramsCountingClerkPromptsAtOnceLoseNoCount) {
  constexpr int kCounts = 200;
  std::filesystem::copy_file(zbtest::TestProgram("count_clerk_prompts"), folder_ / "count_clerk_prompts.exe");
  CConfigZB config;
  config.ResetClerkPromptCount();
  PROCESS_INFORMATION counters[2] = {};
  for (int i = 0; i < 2; ++i)
    counters[i] = Start(std::to_string(kCounts) + " C:\\Data\\go counter" + std::to_string(i), "count_clerk_prompts");
  for (const char* ready : {"go.counter0.ready", "go.counter1.ready"})
    for (int wait = 0; wait < 1000 && !Exists(ready); ++wait) ::Sleep(5);
  Write("go", {});
  for (const PROCESS_INFORMATION& c : counters) EXPECT_EQ(Finish(c), 0u);
  EXPECT_EQ(Read("ZB - Clerk Prompt.dat"), std::to_string(2 * kCounts) + "\r\n");
}

TEST_F(DataFilesTest, OlderFilesAreAppendedAndKeptAsOld) {
  Write("ZB - Main - Settings.dat", {"CPU USAGE TYPE%$%3"});
  Write("ZB - jo - Main - Settings.dat", {"CPU USAGE TYPE%$%1", "SENT NAME%$%Out"});
  Write("PX - Main - Addresses.dat", {"jo@example.com"});
  CConfigZB config;
  config.m_strProfileName = "Main";
  config.MigrateDataFiles();
  EXPECT_EQ(Read("ZB - jo - Main - Settings.dat"), "CPU USAGE TYPE%$%1\r\nSENT NAME%$%Out\r\nCPU USAGE TYPE%$%3\r\n");
  EXPECT_EQ(Read("PX - jo - Main - Addresses.dat"), "jo@example.com\r\n");
  EXPECT_FALSE(Exists("ZB - Main - Settings.dat"));
  EXPECT_TRUE(Exists("ZB - Main - Settings.old"));
  EXPECT_TRUE(Exists("PX - Main - Addresses.old"));
  ASSERT_TRUE(config.ReadSettings(""));
  EXPECT_EQ(config.m_General.nCpuUsageType, 3);

  // Without a user name the two names are one: nothing moves.
  platform::MachineRoot::SetSetting("UserName", "");
  Write("ZB - Main - Spam Rules.dat", {"SPAM TYPE%$%0"});
  config.MigrateDataFiles();
  EXPECT_TRUE(Exists("ZB - Main - Spam Rules.dat"));
  EXPECT_FALSE(Exists("ZB - Main - Spam Rules.old"));
}

TEST_F(DataFilesTest, HistoryKeepsTheLast50Moves) {
  struct Case {
    int before;  // lines already in the file; -1: no file
    int after;
    const char* first;
  } cases[] = {{-1, 1, "new"}, {49, 50, "line 0"}, {50, 50, "line 1"}, {60, 50, "line 11"}};
  for (const Case& c : cases) {
    CConfigZB config;
    config.m_strProfileName = "Main";
    std::filesystem::remove(folder_ / "ZB - jo - Main - History.dat");
    std::vector<std::string> lines;
    for (int i = 0; i < c.before; ++i) lines.push_back("line " + std::to_string(i));
    if (c.before >= 0) Write("ZB - jo - Main - History.dat", lines);
    config.AddHistory("new");
    CStringArray read;
    CFileSystem files;
    ASSERT_TRUE(files.ReadLines(config.GetHistoryFileName(), read));
    ASSERT_EQ(read.GetSize(), c.after) << c.before;
    EXPECT_EQ(std::string(read[0]), c.first) << c.before;
    EXPECT_EQ(std::string(read[read.GetSize() - 1]), "new");
  }
}

TEST_F(DataFilesTest, FailuresLoggedOncePerObject) {
  CConfigZB config;
  CMapiFolder folder;
  folder.m_EntryID.FromHex("00AB");
  config.LogOnceForFolder(folder, "Could not open the folder");
  config.LogOnceForFolder(folder, "Could not open the folder");
  CMapiMessage message;
  message.m_EntryID.FromHex("00AB");
  config.LogOnceForMessage(message, "Could not read the message");
  config.LogOnceForFolder(folder, "to a file", "C:\\Data\\trace.log");
  config.LogOnceForFolder(folder, "to a file", "C:\\Data\\trace.log");
  std::string log = Read("ZB - General Operations.log");
  EXPECT_EQ(log.find("Could not open the folder"), log.rfind("Could not open the folder")) << log;
  EXPECT_NE(log.find("Could not read the message"), std::string::npos);
  std::string trace = Read("trace.log");
  EXPECT_NE(trace.find("to a file"), trace.rfind("to a file"));
}

// The collection makes profile configurations, which the rule list can call up into.
TEST(CConfigsZBTest, ItemsAreProfileConfigurations) {
  zbtest::ScopedTestRoot root;
  CConfigsZB configs;
  EXPECT_EQ(std::string(configs.m_strExtension), "ZBE");
  CKLVConfig* item = configs.CreateItem("Main");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->IsKindOf(RUNTIME_CLASS(CConfigZB)));
  CRulesFileOwner* owner = static_cast<CConfigZB*>(item);
  EXPECT_TRUE(owner->SetKeyValue("ORGANIZE", "5"));
  EXPECT_EQ(static_cast<CConfigZB*>(item)->m_Rules.nOrganize, 5);
}

}  // namespace
