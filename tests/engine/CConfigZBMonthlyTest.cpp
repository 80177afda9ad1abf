// Monthly folders on the stand-in store: a recorded folder's mail filed by local delivery month
// into sub-folders created or reused, whatever its age; rule folders and default locations
// recorded once they hold enough mail, the list kept in the settings file; which of a rule's
// sub-folders are looked at; failures that leave every message in exactly one folder.
#include <gtest/gtest.h>

#include <map>

#include "platform/mapi/ScopedMapiFault.h"
#include "platform/win/MachineRoot.h"
#include "rules/CKLVRule.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

const int kFromCondition = 0;
const int kSentToCondition = 1;

class MonthlyTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    // An hour ahead of UTC in winter, two in summer: months change before UTC's do.
    platform::MachineRoot::SetSetting("TimeZone", "Europe/Berlin");
    platform::MachineRoot::ApplyTimeZone();
    Open();
    config_->m_General.bCreateMonthly = TRUE;
    config_->m_General.bDebugMonthly = TRUE;
  }
  void TearDown() override {
    zbtest::EngineTest::TearDown();
    platform::MachineRoot::SetSetting("TimeZone", "UTC");
    platform::MachineRoot::ApplyTimeZone();
  }

  CMapiFolder* Folder(CMapiFolder& parent, const char* name) {
    CMapiFolder* folder = nullptr;
    EXPECT_TRUE(parent.CreateSubfolder(name, &folder, FALSE, nullptr, TRUE)) << parent.GetStatusText();
    return folder;
  }
  // A message with the date line as given into the folder at that path below the top.
  void DeliverDated(const std::string& folder, const std::string& subject, const std::string& date) {
    std::unique_ptr<platform::MailDelivery> delivery;
    std::string error;
    ASSERT_EQ(platform::MailDelivery::OpenTarget("Test", "", folder, delivery, &error), S_OK) << error;
    std::string text = "From: a@example.org\r\nTo: test.user@example.com\r\nSubject: " + subject +
                       "\r\nDate: " + date + "\r\n\r\nHello\r\n";
    platform::DeliveryResult result;
    ASSERT_EQ(delivery->DeliverText(text, subject, true, result), S_OK);
  }
  void Record(const CMapiFolder* folder) {
    CMapiFolder entry;
    entry.CopyIdentity(*folder);
    config_->m_General.HasMonthlyFolders.Add(std::move(entry));
  }
  // Sub-folder name -> its subjects, of every sub-folder of the folder.
  std::map<std::string, std::string> Months(CMapiFolder& folder) {
    std::map<std::string, std::string> months;
    EXPECT_TRUE(folder.LoadFolders(TRUE, TRUE));
    for (int i = 0; i < folder.GetSubfolderCount(); ++i)
      months[std::string(folder.GetSubfolder(i)->m_strName)] = Subjects(*folder.GetSubfolder(i));
    return months;
  }
  void AddRule(CMapiFolder* target, bool from, bool sentTo) {
    CKLVRule rule;
    rule.InitConditions();
    rule.m_TargetFolder.CopyIdentity(*target);
    if (from) {
      rule.FindCondition(kFromCondition)->m_bInUse = TRUE;
      rule.FindCondition(kFromCondition)->m_People.AddUser()->m_strEmailAddress = "*@lists.test";
    }
    if (sentTo) {
      rule.FindCondition(kSentToCondition)->m_bInUse = TRUE;
      rule.FindCondition(kSentToCondition)->m_People.AddUser()->m_strEmailAddress = "*@lists.test";
    }
    CString text;
    ASSERT_TRUE(rule.ToString(text));
    ASSERT_NE(config_->m_RuleList.AddRuleFromString(&config_->m_Session, "ZB", text), nullptr);
  }
  // The folders the check counted, in order, from its trace.
  std::vector<std::string> CheckedFolders() {
    std::vector<std::string> checked;
    const std::string head = "   Checking folder '";
    for (const std::string& line : LogMessages())
      if (line.rfind(head, 0) == 0) checked.push_back(line.substr(head.size(), line.size() - head.size() - 4));
    return checked;
  }
  void ClearLog() { std::filesystem::remove(root_.Path() / "drive_c/Data/ZB - General Operations.log"); }
};

TEST_F(MonthlyTest, MailIsFiledByLocalDeliveryMonthIntoSubfoldersCreatedOrReused) {
  CMapiFolder* projects = Folder(*store_, "Projects");
  Folder(*projects, "2004-03");
  DeliverDated("Projects\\2004-03", "Already there", "Mon, 01 Mar 2004 12:00:00 +0000");
  const struct {
    const char* date;
    const char* month;
  } cases[] = {
      {"Tue, 09 Mar 2004 12:00:00 +0000", "2004-03"},
      {"Wed, 31 Dec 2003 22:30:00 +0000", "2003-12"},
      {"Wed, 31 Dec 2003 23:30:00 +0000", "2004-01"},  // already the new year here
      {"Sat, 31 Jan 2004 23:30:00 +0000", "2004-02"},
      {"Wed, 31 Mar 2004 22:30:00 +0000", "2004-04"},  // summer time: half past midnight
      {"Sat, 30 Sep 2006 12:00:00 +0000", "2006-09"},
      {"Sun, 01 Oct 2006 12:00:00 +0000", "2006-10"},
  };
  std::map<std::string, std::string> expected = {{"2004-03", "Already there"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string subject = "m" + std::to_string(i);
    DeliverDated("Projects", subject, cases[i].date);
    std::string& subjects = expected[cases[i].month];
    subjects += (subjects.empty() ? "" : ",") + subject;
  }
  // No age counts: mail of today is filed as well.
  Deliver("Projects", "a@example.org", "Today", 0);
  Record(projects);

  ASSERT_TRUE(config_->ProcessMonthlyFolders());

  expected[std::string(CTime::GetCurrentTime().Format("%Y-%m"))] = "Today";
  EXPECT_EQ(Count(*projects), 0) << Log();
  EXPECT_EQ(Months(*projects), expected);
  EXPECT_EQ(Occurrences(Log(), "   Message moved"), int(std::size(cases)) + 1);

  // Filed mail is never looked at again.
  ClearLog();
  ASSERT_TRUE(config_->ProcessMonthlyFolders());
  EXPECT_EQ(Occurrences(Log(), "   Processing message "), 0) << Log();
}

TEST_F(MonthlyTest, FoldersThatHoldEnoughMailAreRecordedOnceAndTheListIsSaved) {
  CMapiFolder* lists = Folder(*store_, "Lists");
  CMapiFolder* small = Folder(*store_, "Small");
  AddRule(lists, true, false);
  AddRule(small, true, false);
  AddRule(lists, false, true);  // a second rule into the same folder
  config_->m_General.bCreateSentReceived = FALSE;
  config_->m_General.nCreateMonthlyAmount = 3;
  for (int i = 0; i < 3; ++i) zbtest::SaveMailFrom(*lists, "list mail", "news@lists.test");
  for (int i = 0; i < 2; ++i) zbtest::SaveMailFrom(*small, "small mail", "news@lists.test");
  // An entry that lost its store entry ID is dropped.
  CMapiFolder broken;
  broken.m_EntryID.Copy(small->m_EntryID);
  config_->m_General.HasMonthlyFolders.Add(std::move(broken));
  ASSERT_TRUE(config_->InitFolders());

  ASSERT_TRUE(config_->CheckMonthlyFolders());

  std::string log = Log();
  EXPECT_NE(log.find("   Passed: Found at least 3 messages. Setting: 3"), std::string::npos) << log;
  EXPECT_NE(log.find("   Failed: Total Messages: 2. Setting: 3"), std::string::npos) << log;
  EXPECT_EQ(Occurrences(log, "   Folder has been added as folder with monthly subfolders."), 1);
  EXPECT_EQ(Occurrences(log, "   This folder has already been identified as a folder with monthly subfolders"), 1);
  CConfigZB reader;
  reader.m_strProfileName = "Test";
  ASSERT_TRUE(reader.ReadSettings(""));
  ASSERT_EQ(reader.m_General.HasMonthlyFolders.GetSize(), 1);
  EXPECT_TRUE(reader.m_General.HasMonthlyFolders[0].m_EntryID.IsEqual(lists->m_EntryID));
  EXPECT_TRUE(reader.m_General.HasMonthlyFolders[0].m_StoreEntryID.IsEqual(lists->m_StoreEntryID));

  // A recorded folder stays recorded whatever the amount; without the setting neither step does anything.
  config_->m_General.nCreateMonthlyAmount = 100;
  ASSERT_TRUE(config_->CheckMonthlyFolders());
  EXPECT_EQ(config_->m_General.HasMonthlyFolders.GetSize(), 1);
  config_->m_General.bCreateMonthly = FALSE;
  ClearLog();
  ASSERT_TRUE(config_->CheckMonthlyFolders());
  ASSERT_TRUE(config_->ProcessMonthlyFolders());
  EXPECT_EQ(LogMessages(), std::vector<std::string>(2, "Monthly folders feature is turned off."));
  EXPECT_EQ(Count(*lists), 3);
}

TEST_F(MonthlyTest, RuleFolderChecksTheSubfoldersItsConditionsCanFill) {
  CMapiFolder* lists = Folder(*store_, "Lists");
  Folder(*lists, "Received");
  Folder(*lists, "Sent To");
  config_->m_General.nCreateMonthlyAmount = 1;  // nothing in them: nothing is recorded
  const struct {
    bool from, sentTo, subfolders;
    const char* receivedName;
    std::vector<std::string> checked;
  } cases[] = {
      {true, false, true, "Received", {"Received"}},
      {false, true, true, "Received", {"Sent To"}},
      {true, true, true, "Received", {"Received", "Sent To"}},
      {true, false, true, "", {"Lists"}},  // an empty name: the folder itself
      {true, true, true, "", {"Lists", "Sent To"}},
      {true, true, false, "Received", {"Lists"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + std::to_string(c.sentTo) + std::to_string(c.subfolders) + c.receivedName);
    config_->m_RuleList.m_Rules.RemoveAll();
    AddRule(lists, c.from, c.sentTo);
    ASSERT_TRUE(config_->InitFolders());
    config_->m_General.bCreateSentReceived = c.subfolders;
    config_->m_General.strReceivedName = c.receivedName;
    // The default locations are counted as well, after the rules.
    std::vector<std::string> expected = c.checked;
    expected.push_back("Old E-mail");
    ClearLog();
    ASSERT_TRUE(config_->CheckMonthlyFolders());
    EXPECT_EQ(CheckedFolders(), expected) << Log();
    EXPECT_EQ(config_->m_General.HasMonthlyFolders.GetSize(), 0);
  }
}

TEST_F(MonthlyTest, FailuresLeaveEveryMessageInExactlyOneFolderAndAreLogged) {
  CMapiFolder* gone = Folder(*store_, "Gone");
  CMapiFolder* projects = Folder(*store_, "Projects");
  Record(gone);
  Record(projects);
  for (const char* subject : {"a", "b", "c"}) DeliverDated("Projects", subject, "Tue, 09 Mar 2004 12:00:00 +0000");
  ASSERT_TRUE(store_->DeleteSubfolder(gone));
  config_->m_General.bDebugMonthly = FALSE;
  {
    // The second move fails.
    platform::MapiFault f;
    f.hr = MAPI_E_DISK_ERROR;
    f.skip = 1;
    f.times = 1;
    platform::ScopedMapiFault fault("IMAPIFolder::CopyMessages", f);
    ASSERT_TRUE(config_->ProcessMonthlyFolders());
  }
  std::string left = Subjects(*projects);
  ASSERT_EQ(left.size(), 1u);
  std::string moved;
  for (std::string subject : {"a", "b", "c"})
    if (subject != left) moved += (moved.empty() ? "" : ",") + subject;
  EXPECT_EQ(Months(*projects), (std::map<std::string, std::string>{{"2004-03", moved}}));
  EXPECT_EQ(Occurrences(Log(), "Monthly folder 'Projects': "), 1) << Log();
  DeliverDated("Projects", "d", "Sun, 01 Oct 2006 12:00:00 +0000");
  config_->m_General.bDebugMonthly = TRUE;
  ClearLog();
  {
    platform::ScopedMapiFault fault("IMAPIFolder::CreateFolder", MAPI_E_DISK_ERROR);
    ASSERT_TRUE(config_->ProcessMonthlyFolders());
  }
  EXPECT_EQ(Subjects(*projects), left + ",d");
  std::vector<std::string> lines = LogMessages();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "   Could not initialize a folder") << Log();
  EXPECT_EQ(Occurrences(Log(), "Could not create the subfolder 2006-10"), 1) << Log();
  // The next run files what is left.
  ASSERT_TRUE(config_->ProcessMonthlyFolders());
  EXPECT_EQ(Count(*projects), 0);
  EXPECT_EQ(Months(*projects), (std::map<std::string, std::string>{{"2004-03", "a,b,c"}, {"2006-10", "d"}}));
}

}  // namespace
