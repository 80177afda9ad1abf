// The examination commands on the open message, the notices of an examined message, the
// report files they show in Notepad, and the handling of a message the user has just read.
#include <gtest/gtest.h>

#include "tests/engine/tray/CommandAppFixture.h"

namespace {

using platform::Desktop;
using zbtest::CommandAppTest;
using zbtest::TemplateOf;

const int kMarkRules = 1265;
const int kMarkClerk = 1266;

class ExamineCommandsTest : public CommandAppTest {
 protected:
  void SetUp() override {
    CommandAppTest::SetUp();
    AddRule("Lists", "*@lists.test");
    Config().m_Spam.RejectDomains.Add("@junk.example");
    Config().m_General.ProcessFolders.SetSize(1);
    PointAt(Config().m_General.ProcessFolders[0], Config().m_InboxFolder);
  }

  // The read window of the Inbox's message with the subject closes.
  void Read(const char* subject) {
    CMapiFolder& inbox = Config().m_InboxFolder;
    app_->RouteCommandText("%%%Main ID$$$77%%%Context$$$7%%%Event ID$$$6%%%Store ID$$$" +
                           inbox.m_StoreEntryID.ToHex() + "%%%Message ID$$$" + IdOf(inbox, subject));
  }
};

TEST_F(ExamineCommandsTest, SpamExaminationReportsByFolderAndReallyMovesJunk) {
  CConfigZB& config = Config();
  Deliver("", "friend@example.org", "Hello", 1);
  Deliver("", "pills@junk.example", "Pills", 1);
  Deliver("Sent Items", "test.user@example.com", "Mine", 1);
  struct Case {
    CMapiFolder& folder;
    const char* subject;
    const char* reportStart;
    int inboxAfter;
  } cases[] = {
      {config.m_SentItemsFolder, "Mine", "This message does not belong to your default Inbox folder or Spam folder.\n", 2},
      {config.m_InboxFolder, "Hello", "This message will not be processed as spam.\n\n", 2},
      {config.m_InboxFolder, "Pills", "This message will be processed as spam.\n\nSender E-mail Address: pills@junk.example", 1},
  };
  for (const Case& c : cases) {
    Command(16, c.folder, {c.subject}, 7);
    EXPECT_EQ(LastReport().rfind(c.reportStart, 0), 0u) << LastReport();
    EXPECT_EQ(Count(config.m_InboxFolder), c.inboxAfter) << c.subject;
  }
  EXPECT_EQ(Subjects(config.m_Spam.SpamLocation), "Pills");
  EXPECT_TRUE(driver_.boxes.empty());
  EXPECT_FALSE(CConfigZB::ReadFlag(config.m_nPauses));
}

TEST_F(ExamineCommandsTest, RulesExaminationExplainsWithoutMovingAndLeavesNoTraceOnTheRules) {
  Deliver("", "news@lists.test", "Digest", 10);
  Command(15, Config().m_InboxFolder, {"Digest"}, 7);
  const std::string report = LastReport();
  EXPECT_NE(report.find("Result: This message will be processed by this rule."), std::string::npos) << report;
  EXPECT_EQ(Subjects(Config().m_InboxFolder), "Digest");
  EXPECT_EQ(Config().m_RuleList.GetRule(0)->m_pTrace, nullptr);
  // Two messages open at once are refused.
  Deliver("", "news@lists.test", "Second", 10);
  Command(15, Config().m_InboxFolder, {"Digest", "Second"}, 7);
  EXPECT_EQ(driver_.boxes, std::vector<std::string>{"More than one e-mail message is open."});
}

TEST_F(ExamineCommandsTest, MarkingOffersTheClerkOnlyWhenItPromptsAndStoresTheChosenList) {
  CConfigZB& config = Config();
  Deliver("", "carol@example.com", "Plans $$$ for May", 1);
  Deliver("", "dave@example.com", "Lunch", 1);
  Deliver("Sent Items", "test.user@example.com", "Mine", 1);
  // Prompt type 0: the clerk choice is disabled; No writes nothing.
  config.m_Clerk.nPromptType = 0;
  driver_.Look([](HWND w) {
    EXPECT_EQ(TemplateOf(w), 239);
    EXPECT_TRUE(zbtest::IsChecked(w, kMarkRules));
    EXPECT_FALSE(zbtest::IsEnabled(w, kMarkClerk));
  });
  driver_.Click(IDCANCEL);
  Command(17, config.m_InboxFolder, {"Lunch"}, 7);
  EXPECT_EQ(config.m_RuleExamineList.GetCount() + config.m_ClerkExamineList.GetCount(), 0);
  // With the clerk prompting, the clerk's list takes the message.
  config.m_Clerk.nPromptType = 1;
  driver_.Look([](HWND w) { EXPECT_TRUE(zbtest::IsEnabled(w, kMarkClerk)); });
  driver_.Click(kMarkClerk);
  driver_.Click(IDOK);
  Command(17, config.m_InboxFolder, {"Plans $$$ for May"}, 7);
  // A message outside the folders the rules watch cannot be marked.
  Command(17, config.m_SentItemsFolder, {"Mine"}, 7);
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_EQ(driver_.boxes, std::vector<std::string>{
                               "This message does not belong to any of the mail folders specified in your Global "
                               "Settings under \"Zorbel should move messages from the following folders\""});
  EXPECT_FALSE(CConfigZB::ReadFlag(config.m_nPauses));

  CConfigZB fresh;
  fresh.m_strProfileName = "Test";
  ASSERT_TRUE(fresh.ReadTestExamine());
  EXPECT_EQ(fresh.m_RuleExamineList.GetCount(), 0);
  ASSERT_EQ(fresh.m_ClerkExamineList.GetCount(), 1);
  CString subject;
  EXPECT_TRUE(fresh.m_ClerkExamineList.Lookup(IdOf(config.m_InboxFolder, "Plans $$$ for May"), subject));
  EXPECT_EQ(std::string(subject), "Plans   for May");
}

TEST_F(ExamineCommandsTest, MarkedMessageIsAnnouncedAndReportedWhenTheRulesPassMeetsIt) {
  const std::string subject = "Quarterly figures for the northern and the eastern regions!!";
  ASSERT_EQ(subject.size(), 60u);
  Deliver("", "news@lists.test", subject, 10);
  driver_.Click(IDOK);
  Command(17, Config().m_InboxFolder, {subject.c_str()}, 7);
  bool announced = false;
  driver_.Look([&subject, &announced](HWND w) {
    announced = true;
    EXPECT_EQ(TemplateOf(w), 238);
    EXPECT_EQ(Desktop::ControlText(w, 1071), subject.substr(0, 57) + "...");
  });
  driver_.Click(IDOK);
  ASSERT_TRUE(Config().ProcessRules(NULL, FALSE));
  EXPECT_TRUE(announced);
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_NE(LastReport().find("Zorbel has processed this message."), std::string::npos) << LastReport();
  EXPECT_EQ(Subjects(Folder("Lists")), subject);

  // Several messages at once: the notice without a subject.
  driver_.Look([](HWND w) { EXPECT_EQ(TemplateOf(w), 240); });
  driver_.Click(IDOK);
  ShowExamineNotice("");
  EXPECT_FALSE(driver_.ranOut);
}

TEST_F(ExamineCommandsTest, EachReportIsANewFileOfItsOwnShownByTheSystemsNotepad) {
  ShowTextInNotepad("first\nreport");
  const std::string first = platform::StartedPrograms().back().command_line;
  EXPECT_EQ(LastReport(), "first\nreport\n");
  ShowTextInNotepad("second");
  const std::string second = platform::StartedPrograms().back().command_line;
  EXPECT_NE(first, second);
  for (const std::string& command : {first, second}) {
    EXPECT_EQ(command.rfind("\"C:\\WINDOWS\\", 0), 0u) << command;
    EXPECT_NE(command.find("\\Zorbel Test "), std::string::npos) << command;
    EXPECT_EQ(command.substr(command.size() - 5), ".tmp\"") << command;
  }
  EXPECT_EQ(platform::StartedPrograms().back().creation_flags & NORMAL_PRIORITY_CLASS, DWORD(NORMAL_PRIORITY_CLASS));
}

TEST_F(ExamineCommandsTest, ReadMessageThatARuleCoversMovesAtOnceWithoutAPrompt) {
  CConfigZB& config = Config();
  config.m_Clerk.bPromptRead = TRUE;
  Deliver("", "news@lists.test", "Old digest", 10);
  Deliver("", "news@lists.test", "New digest", 1);
  Read("New digest");  // covered, but too young
  Read("Old digest");
  EXPECT_EQ(Subjects(Folder("Lists")), "Old digest");
  EXPECT_EQ(Subjects(config.m_InboxFolder), "New digest");
  // A suspended rule list moves nothing.
  Deliver("", "news@lists.test", "Older digest", 20);
  config.m_RuleList.m_bSuspended = TRUE;
  Read("Older digest");
  EXPECT_EQ(Count(config.m_InboxFolder), 2);
  EXPECT_TRUE(driver_.boxes.empty());
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_FALSE(CConfigZB::ReadFlag(config.m_nPauses));
}

TEST_F(ExamineCommandsTest, ReadMessageThatNoRuleCoversPromptsTheClerkOnlyWhenAsked) {
  CConfigZB& config = Config();
  Deliver("", "dave@example.com", "Lunch", 10);
  config.m_Clerk.bPromptRead = FALSE;
  Read("Lunch");
  EXPECT_FALSE(driver_.ranOut);
  config.m_Clerk.bPromptRead = TRUE;
  bool prompted = false;
  driver_.Look([&prompted](HWND w) {
    prompted = true;
    EXPECT_EQ(TemplateOf(w), 182);
    EXPECT_EQ(Desktop::ControlText(w, 1071), "Lunch");
  });
  driver_.Click(IDCANCEL);
  Read("Lunch");
  EXPECT_TRUE(prompted);
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_EQ(Subjects(config.m_InboxFolder), "Lunch");
}

}  // namespace
