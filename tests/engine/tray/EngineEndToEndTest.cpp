// The engine in the tray program, end to end: the stand-in mail client runs on a profile whose
// mailbox holds mail of several ages, the tray program follows it and its first cycle moves old
// mail, a rule's matches and junk, leaves accepted senders and an expired rule's mail alone,
// writes the history and the counters; new mail is taken once; the user's stop and start by
// command text stop the engine and start a new one; the clerk's window open on the engine's
// worker holds neither a quit nor the end of a session.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "corelib/CRegistryKey.h"
#include "engine/CConfigZB.h"
#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/Clock.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinWindows.h"
#include "rules/CKLVRule.h"
#include "support/TestRoot.h"
#include "tests/engine/EngineTestFixture.h"
#include "tests/engine/tray/EngineTestPrograms.h"

namespace {

using zbtest::Quote;

const char kInstallFolder[] = "Program Files\\Kelvanta\\Zorbel\\";
const char kClosing[] = "%%%Main ID$$$77%%%Context$$$2%%%Event ID$$$6";
std::string UserCommand(int index) {
  return "%%%Main ID$$$COMADDIN%%%Context$$$2%%%Event ID$$$2%%%Command Index$$$" + std::to_string(index);
}

class EngineEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bin = std::string(ZB_BINARY_DIR) + "/bin/";
    tray_ = zbtest::InstallProgram(root_, bin + "KLVSZB.exe", std::string(kInstallFolder) + "KLVSZB.exe");
    sender_ = zbtest::InstallProgram(root_, zbtest::TestProgram("send_command_text"), "Tools\\send.exe");
    outlookPath_ = zbtest::InstallProgram(root_, zbtest::TestProgram("fake_outlook"),
                                          "Program Files\\Microsoft Office\\OFFICE11\\OUTLOOK.EXE");
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta",
                         KEY_ALL_ACCESS, TRUE));
    ASSERT_TRUE(key.SetStringValue("Path", CString("C:\\") + kInstallFolder));
    platform::MachineRoot::SetSetting("UserName", "jo");
    ASSERT_EQ(platform::Profiles::Create("Work", "Jo Smith", "jo@example.com", false), S_OK);
    MAPIInitialize(nullptr);
  }
  void TearDown() override {
    if (outlook_) {
      ::TerminateProcess(outlook_, 0);
      ::CloseHandle(outlook_);
    }
    MAPIUninitialize();
  }

  void Deliver(const std::string& folder, const std::string& from, const std::string& subject, int daysOld) {
    time_t when = time(nullptr) - time_t(daysOld) * 86400 - 60;
    char date[64];
    std::tm tm{};
    gmtime_r(&when, &tm);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    DeliverDated(folder, from, subject, date);
  }
  void DeliverDated(const std::string& folder, const std::string& from, const std::string& subject,
                    const std::string& date) {
    std::unique_ptr<platform::MailDelivery> delivery;
    std::string error;
    ASSERT_EQ(platform::MailDelivery::OpenTarget("Work", "", folder, delivery, &error), S_OK) << error;
    std::string text = "From: " + from + "\r\nTo: jo@example.com\r\nSubject: " + subject + "\r\nDate: " + date +
                       "\r\n\r\nHello\r\n";
    platform::DeliveryResult result;
    ASSERT_EQ(delivery->DeliverText(text, subject, true, result), S_OK);
  }

  DWORD Send(const std::string& text) {
    return zbtest::WaitServing(
        zbtest::StartProgram(Quote(sender_) + " " + Quote("Kelvanta Zorbel") + " " + Quote(text) + " post"), 5000);
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(root_.Path() / "drive_c/Program Files/Kelvanta/Zorbel" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Log() { return ReadFile("ZB - General Operations.log"); }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Waits (at most 20 seconds) until the log holds the text that many times.
  bool WaitForLog(const std::string& text, int times = 1) {
    for (int i = 0; i < 2000; ++i) {
      if (Count(Log(), text) >= times) return true;
      ::Sleep(10);
    }
    return false;
  }
  static HWND WaitForWindow(const char* title) {
    for (int i = 0; i < 500; ++i) {
      if (HWND h = ::FindWindowA(NULL, title)) return h;
      ::Sleep(10);
    }
    return NULL;
  }

  std::string Subjects(CConfigZB&, CMapiFolder& folder) { return zbtest::SubjectsOf(folder); }
  // Waits (at most 20 seconds) for the folder to hold exactly these subjects.
  bool WaitForSubjects(CConfigZB& config, CMapiFolder& folder, const std::string& subjects) {
    for (int i = 0; i < 400; ++i) {
      if (Subjects(config, folder) == subjects) return true;
      ::Sleep(50);
    }
    return false;
  }

  void AddRule(CConfigZB& config, const char* target, const char* from, BOOL expired) {
    CMapiFolder* folder = nullptr;
    CMsgStore* store = config.m_Session.GetDefaultStore();
    ASSERT_TRUE(store->CreateSubfolder(target, &folder, FALSE, nullptr, TRUE));
    CKLVRule rule;
    rule.InitConditions();
    rule.m_TargetFolder.m_EntryID.Copy(folder->m_EntryID);
    rule.m_TargetFolder.m_StoreEntryID.Copy(folder->m_StoreEntryID);
    rule.m_TargetFolder.m_strName = target;
    rule.FindCondition(0)->m_bInUse = TRUE;
    rule.FindCondition(0)->m_People.AddUser()->m_strEmailAddress = from;
    rule.m_bExpired = expired;
    CString text;
    ASSERT_TRUE(rule.ToString(text));
    ASSERT_NE(config.m_RuleList.AddRuleFromString(&config.m_Session, "ZB", text), nullptr);
  }

  // The profile's configuration with its data files read and its folders open.
  static void OpenProfile(CConfigZB& config) {
    config.m_strProfileName = "Work";
    ASSERT_TRUE(config.m_Session.LogonProfile("Work"));
    ASSERT_TRUE(config.m_Session.EnumStores());
    ASSERT_TRUE(config.m_Session.GetDefaultStore()->LoadFolders(FALSE, TRUE));
    config.ReadAll();
    ASSERT_TRUE(config.InitFolders());
  }
  // The mail client on the profile "Work", then the tray program, told that the client opened.
  void StartClientAndTray(HANDLE& tray) {
    outlook_ = zbtest::StartProgram(Quote(outlookPath_) + " 60 " + Quote("Work"));
    for (int i = 0; i < 500 && platform::Profiles::SharedSessionProfile() != "Work"; ++i) ::Sleep(10);
    outlookWnd_ = WaitForWindow("Microsoft Outlook");
    ASSERT_NE(outlookWnd_, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartTray(tray));
  }
  // The tray program, told that the running client opened.
  void StartTray(HANDLE& tray) {
    tray = zbtest::StartProgram(Quote(tray_));
    ASSERT_NE(WaitForWindow("Kelvanta Zorbel"), nullptr);
    Send("%%%Main ID$$$77%%%Context$$$2%%%Event ID$$$3%%%Window Handle$$$" +
         std::to_string(long(reinterpret_cast<intptr_t>(outlookWnd_))));
  }

  // The program's exit code once it has ended, waiting at most 5 seconds; one still running
  // then is ended (STILL_ACTIVE).
  static DWORD EndsWithin5Seconds(HANDLE tray) {
    DWORD code = zbtest::WaitServing(tray, 5000);
    if (code == STILL_ACTIVE) {
      ::TerminateProcess(tray, 1);
      ::CloseHandle(tray);
    }
    return code;
  }

  zbtest::ScopedTestRoot root_;
  std::string tray_, sender_, outlookPath_;
  HANDLE outlook_ = NULL;
  HWND outlookWnd_ = NULL;
};

TEST_F(EngineEndToEndTest, TrayProgramKeepsTheMailboxInOrderAndTakesStopAndStart) {
  Deliver("", "friend@example.org", "Old note", 200);
  Deliver("", "friend@example.org", "Recent note", 5);
  Deliver("", "news@lists.test", "Digest", 30);
  Deliver("", "seller@spam.test", "Cheap offer", 1);
  Deliver("", "boss@spam.test", "Partner offer", 1);
  Deliver("", "someone@expired.test", "Expired match", 30);
  Deliver("Sent Items", "jo@example.com", "Old sent", 200);
  Deliver("Sent Items", "jo@example.com", "Recent sent", 5);

  // The user's settings and rules, as the windows would leave them in the data files.
  CConfigZB config;
  ASSERT_NO_FATAL_FAILURE(OpenProfile(config));
  AddRule(config, "Lists", "*@lists.test", FALSE);
  AddRule(config, "Expired", "*@expired.test", TRUE);
  config.m_Rules.bDefaultInbox = TRUE;
  config.m_Rules.nDefaultInboxAmount = 120;
  config.m_Rules.nDefaultInboxRead = 2;
  config.m_Rules.DefaultInboxLocation.CopyIdentity(config.m_General.DefaultLocFolder);
  config.m_Rules.bDefaultSent = TRUE;
  config.m_Rules.nDefaultSentAmount = 120;
  config.m_Rules.DefaultSentLocation.CopyIdentity(config.m_General.DefaultLocFolder);
  config.m_Spam.RejectDomains.Add("@spam.test");
  config.m_Spam.AcceptSenders.Add("boss@spam.test");
  config.m_General.bDebugGeneral = TRUE;
  config.m_General.nCpuUsageType = 4;
  ASSERT_TRUE(config.WriteAll());

  HANDLE tray = NULL;
  ASSERT_NO_FATAL_FAILURE(StartClientAndTray(tray));

  // The first cycle: junk, rules, default rules, expiry, then the wait.
  ASSERT_TRUE(WaitForLog("Waiting...")) << Log();
  CMapiFolder& inbox = config.m_InboxFolder;
  EXPECT_EQ(Subjects(config, inbox), "Expired match,Partner offer,Recent note");
  EXPECT_EQ(Subjects(config, config.m_SentItemsFolder), "Recent sent");
  EXPECT_EQ(Subjects(config, config.m_General.DefaultLocFolder), "Old note,Old sent");
  EXPECT_EQ(Subjects(config, config.m_Spam.SpamLocation), "Cheap offer");
  CMapiFolder* lists = config.m_Session.GetDefaultStore()->FindSubfolderByName("Lists");
  ASSERT_TRUE(config.m_Session.GetDefaultStore()->OpenSubfolder(lists));
  EXPECT_EQ(Subjects(config, *lists), "Digest");
  std::string log = Log();
  std::vector<std::string> order = {"Processing Junk E-mail...", "Processing Rules...", "Processing Default Rules...",
                                    "Processing Expired Rules...", "Waiting..."};
  size_t at = 0;
  for (const std::string& line : order) {
    size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << log;
    at = found == std::string::npos ? at : found;
  }
  std::string history = ReadFile("ZB - jo - Work - History.dat");
  EXPECT_EQ(Count(history, "\r\n"), 1) << history;
  EXPECT_NE(history.find("$$$Digest$$$"), std::string::npos) << history;
  CRegistryKey counters;
  ASSERT_TRUE(counters.Open(HKEY_CURRENT_USER, "Software\\Kelvanta\\Zorbel 6.0\\Work", KEY_READ));
  DWORD rules = 0, junk = 0;
  EXPECT_TRUE(counters.GetDWordValue("Total Rules Processed", rules, 0, TRUE));
  EXPECT_TRUE(counters.GetDWordValue("Total JunkMail Processed", junk, 0, TRUE));
  EXPECT_EQ(rules, 1u);
  EXPECT_EQ(junk, 1u);

  // New mail while the engine waits: taken from the queue once, and junk moved at once.
  Deliver("", "other@spam.test", "Second offer", 0);
  ASSERT_TRUE(WaitForSubjects(config, config.m_Spam.SpamLocation, "Cheap offer,Second offer")) << Log();
  EXPECT_EQ(Count(Log(), "Processing new mail: "), 1);

  // Stopped by the user: the worker leaves and new mail waits; started again, a new worker takes
  // it up.
  ASSERT_EQ(Send(UserCommand(5)), 0u);
  ASSERT_TRUE(WaitForLog("-- Main loop stopped")) << Log();
  EXPECT_EQ(Count(Log(), "Exiting main loop..."), 1);
  Deliver("", "third@spam.test", "Third offer", 0);
  ::Sleep(300);
  EXPECT_EQ(Subjects(config, inbox), "Expired match,Partner offer,Recent note,Third offer");
  ASSERT_EQ(Send(UserCommand(6)), 0u);
  ASSERT_TRUE(WaitForLog("Entering main loop...", 2)) << Log();
  ASSERT_TRUE(WaitForSubjects(config, config.m_Spam.SpamLocation, "Cheap offer,Second offer,Third offer")) << Log();
  EXPECT_EQ(Subjects(config, inbox), "Expired match,Partner offer,Recent note");

  // Outlook closing ends the session and the program; the worker is waited for.
  ASSERT_EQ(Send(kClosing), 0u);
  EXPECT_EQ(zbtest::WaitServing(tray, 20000), 0u) << Log();
  EXPECT_EQ(Count(Log(), "Exiting main loop..."), 2);
  std::string expiry = ReadFile("ZB - jo - Work - Rule Expire Info.dat");
  EXPECT_EQ(Count(expiry, "\r\n"), 2) << expiry;
}

TEST_F(EngineEndToEndTest, TrayProgramQuitsOrEndsTheSessionPromptlyWithTheClerkPromptOpen) {
  CConfigZB config;
  ASSERT_NO_FATAL_FAILURE(OpenProfile(config));
  config.m_Clerk.nPromptType = 1;
  config.m_Clerk.nPromptAmount = 2;
  config.m_General.bDebugClerk = TRUE;
  config.m_General.nCpuUsageType = 4;
  ASSERT_TRUE(config.WriteAll());
  // Three correspondents: once one prompt is gone, the next is due at once.
  for (const char* from : {"ann@x.test", "bob@y.test", "cy@z.test"})
    for (int i = 0; i < 2; ++i) Deliver("", from, std::string(from) + " " + std::to_string(i), 30);

  const std::string quit = "%%%Context$$$12345%%%Event ID$$$25";
  const std::string otherClient = "%%%Main ID$$$78%%%Context$$$2%%%Event ID$$$3";
  const struct {
    const char* how;
    std::string text;
    bool quits;
  } rounds[] = {{"quit", quit, true},          {"client closing", kClosing, true}, {"another client", otherClient, false},
                {"quit", quit, true},          {"client closing", kClosing, true}, {"quit", quit, true}};
  HANDLE tray = NULL;
  ASSERT_NO_FATAL_FAILURE(StartClientAndTray(tray));
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.how);
    HWND prompt = NULL;
    for (int i = 0; i < 2000 && !prompt; ++i, ::Sleep(10)) prompt = ::FindWindowA(NULL, "Zorbel Interactive Clerk");
    ASSERT_NE(prompt, nullptr) << Log();
    // The session's first prompt is always the first correspondent's: a prompt closed unanswered
    // leaves the question for the next session.
    std::string log = Log();
    size_t found = log.rfind("   Found 2 messages from ");
    ASSERT_NE(found, std::string::npos) << log;
    EXPECT_EQ(log.substr(found + 25, 10), "ANN@X.TEST") << log;

    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Send(round.text), 0u);
    if (round.quits) {
      ASSERT_EQ(EndsWithin5Seconds(tray), 0u) << Log();
    } else {
      for (int i = 0; i < 500 && ::IsWindow(prompt); ++i) ::Sleep(10);
      ASSERT_FALSE(::IsWindow(prompt)) << Log();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The next round's program; its start is not part of the last one's ending.
    if (round.quits) {
      ASSERT_NO_FATAL_FAILURE(StartTray(tray));
    }
  }
  ASSERT_EQ(Send(quit), 0u);
  EXPECT_EQ(EndsWithin5Seconds(tray), 0u) << Log();
}

TEST_F(EngineEndToEndTest, TrayProgramFilesARuleFolderThatGrewLargeIntoMonthlyFolders) {
  CConfigZB config;
  ASSERT_NO_FATAL_FAILURE(OpenProfile(config));
  AddRule(config, "Lists", "*@lists.test", FALSE);
  config.m_General.bCreateMonthly = TRUE;
  config.m_General.nCreateMonthlyAmount = 3;
  config.m_General.bDebugGeneral = TRUE;
  config.m_General.nCpuUsageType = 4;
  ASSERT_TRUE(config.WriteAll());
  // Two in the rule's folder already; the rule's pass brings the third.
  DeliverDated("Lists", "news@lists.test", "December digest", "Wed, 31 Dec 2003 12:00:00 +0000");
  DeliverDated("Lists", "news@lists.test", "January digest", "Thu, 15 Jan 2004 12:00:00 +0000");
  DeliverDated("", "news@lists.test", "March digest", "Tue, 09 Mar 2004 12:00:00 +0000");
  DeliverDated("", "friend@example.org", "Note", "Tue, 09 Mar 2004 12:00:00 +0000");

  HANDLE tray = NULL;
  ASSERT_NO_FATAL_FAILURE(StartClientAndTray(tray));
  ASSERT_TRUE(WaitForLog("Waiting...")) << Log();

  std::string log = Log();
  size_t rules = log.find("Processing Rules..."), monthly = log.find("Processing Monthly Folders...");
  EXPECT_LT(rules, monthly) << log;
  EXPECT_LT(monthly, log.find("Processing Expired Rules...")) << log;
  CMsgStore* store = config.m_Session.GetDefaultStore();
  ASSERT_TRUE(store->LoadFolders(FALSE, TRUE));
  CMapiFolder* lists = store->FindSubfolderByName("Lists");
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(Subjects(config, *lists), "");
  const struct {
    const char* month;
    const char* subjects;
  } months[] = {{"2003-12", "December digest"}, {"2004-01", "January digest"}, {"2004-03", "March digest"}};
  EXPECT_EQ(lists->GetSubfolderCount(), int(std::size(months)));
  for (const auto& m : months) {
    CMapiFolder* month = lists->FindSubfolderByName(m.month);
    ASSERT_NE(month, nullptr) << m.month;
    EXPECT_EQ(Subjects(config, *month), m.subjects) << m.month;
  }
  EXPECT_EQ(Subjects(config, config.m_InboxFolder), "Note");
  // The folder is recorded in the settings file, for the cycles after a restart.
  std::string settings = ReadFile("ZB - jo - Work - Settings.dat");
  EXPECT_NE(settings.find("HAS MONTHLY FOLDERS%$%" + std::string(lists->m_EntryID.ToHex())), std::string::npos)
      << settings;

  ASSERT_EQ(Send(kClosing), 0u);
  EXPECT_EQ(zbtest::WaitServing(tray, 20000), 0u) << Log();
}

TEST_F(EngineEndToEndTest, TrayProgramArchivesAYearOfOldMailIntoItsOwnFileWhichOutlivesARestart) {
  CConfigZB config;
  ASSERT_NO_FATAL_FAILURE(OpenProfile(config));
  CMapiFolder* projects = nullptr;
  ASSERT_TRUE(config.m_InboxFolder.CreateSubfolder("Projects", &projects, FALSE, nullptr, TRUE));
  config.m_Rules.nArchiveType = 2;
  config.m_Rules.strArchiveCreatePath = "C:\\Archive\\";
  // The year of mail from one sender would bring the clerk's window up and hold the cycle.
  config.m_Clerk.nPromptType = 0;
  config.m_General.bDebugGeneral = TRUE;
  config.m_General.nCpuUsageType = 4;
  ASSERT_TRUE(config.WriteAll());
  // The empty personal folders file the installation delivers.
  std::filesystem::create_directories(root_.Path() / "drive_c/Archive");
  std::ofstream(root_.Path() / "drive_c/Program Files/Kelvanta/Zorbel/NewPST.dat").flush();
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (const char* month : months)
    DeliverDated("", "friend@example.org", std::string(month) + " note", std::string("15 ") + month + " 2005 12:00:00 +0000");
  DeliverDated("Inbox\\Projects", "friend@example.org", "Plan", "Tue, 01 Mar 2005 09:00:00 +0000");
  Deliver("", "friend@example.org", "Recent note", 5);

  HANDLE tray = NULL;
  ASSERT_NO_FATAL_FAILURE(StartClientAndTray(tray));
  ASSERT_TRUE(WaitForLog("Waiting...")) << Log();
  std::string log = Log();
  size_t monthly = log.find("Processing Monthly Folders..."), archive = log.find("Processing Archive...");
  EXPECT_LT(monthly, archive) << log;
  EXPECT_LT(archive, log.find("Processing Expired Rules...")) << log;

  // The year's file, added to the profile under the year, holds the year's mail by its folders.
  auto yearFolder = [&](CMsgStore& year, const std::vector<const char*>& path) -> CMapiFolder* {
    CBinaryValue id;
    EXPECT_TRUE(config.m_Session.FindPstStoreID("c:\\archive\\2005.PST", id)) << config.m_Session.GetStatusText();
    if (id.IsEmpty()) return nullptr;
    year.m_StoreEntryID.Copy(id);
    if (!config.m_Session.OpenStore(&year) || !year.LoadFolders(FALSE, TRUE)) return nullptr;
    CMapiFolder* folder = &year;
    for (const char* name : path) folder = folder ? folder->FindSubfolderByName(name) : nullptr;
    return folder;
  };
  std::sort(std::begin(months), std::end(months), [](const char* a, const char* b) { return strcmp(a, b) < 0; });
  std::string sorted;
  for (const char* month : months) sorted += (sorted.empty() ? "" : ",") + std::string(month) + " note";
  {
    CMsgStore year;
    CMapiFolder* inbox = yearFolder(year, {"Inbox"});
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(Subjects(config, *inbox), sorted);
    CMapiFolder* plans = yearFolder(year, {"Inbox", "Projects"});
    ASSERT_NE(plans, nullptr);
    EXPECT_EQ(Subjects(config, *plans), "Plan");
  }
  EXPECT_EQ(Subjects(config, config.m_InboxFolder), "Recent note");
  ASSERT_TRUE(config.m_InboxFolder.OpenSubfolder(projects));
  EXPECT_EQ(Subjects(config, *projects), "");

  // A restart of the tray program: the file is found in the profile, not made or added again.
  ASSERT_EQ(Send(kClosing), 0u);
  ASSERT_EQ(zbtest::WaitServing(tray, 20000), 0u) << Log();
  DeliverDated("", "friend@example.org", "Late note", "Fri, 30 Dec 2005 12:00:00 +0000");
  ASSERT_NO_FATAL_FAILURE(StartTray(tray));
  ASSERT_TRUE(WaitForLog("Waiting...", 2)) << Log();
  {
    CMsgStore year;
    CMapiFolder* inbox = yearFolder(year, {"Inbox"});
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(Subjects(config, *inbox), sorted.substr(0, sorted.find("Mar note")) + "Late note," +
                                            sorted.substr(sorted.find("Mar note")));
  }
  platform::ProfileInfo profile;
  ASSERT_TRUE(platform::Profiles::Load("Work", profile));
  ASSERT_EQ(profile.stores.size(), 2u);
  EXPECT_EQ(profile.stores[1].display_name, "2005");
  EXPECT_EQ(Count(Log(), "Archive"), 2) << Log();  // the two "Processing Archive..." lines only

  ASSERT_EQ(Send(kClosing), 0u);
  EXPECT_EQ(zbtest::WaitServing(tray, 20000), 0u) << Log();
}

}  // namespace
