// The Management Rules and Default Rules passes on the stand-in store: rules moving what they
// match once it is old enough, default rules by age and read state sparing senders the rules
// name, targets that cannot be opened logged once, the rules trace, and the examination report.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/WinProcesses.h"
#include "rules/CKLVRule.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

// Runs the rule passes of config_ over mail delivered into the Inbox and Sent Items, then checks
// where each message ended up and what was logged. A test first sets up rules and target folders
// and delivers mail, then calls InitFolders, and only then starts ProcessRules or
// ProcessDefaultRules. Ages are given in days at delivery, so each expectation follows from
// comparing them with a rule's limit. The move callback adds to g_moves, which is shared by the
// whole fixture and therefore emptied before each test.
std::vector<std::string> g_moves;

// Adds one entry per move in the form subject>target, for example "Digest>Lists". It leaves the
// rule, the message and the history line unchanged.
void RecordMove(CKLVRule* rule, CMapiMessage* message, CString* historyLine) {
  g_moves.push_back(std::string(message->m_strSubject) + ">" + std::string(rule->m_TargetFolder.m_strName));
}

class RulesPassTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    g_moves.clear();
    CKLVRule::SetMoveCallback(RecordMove);
    LogOn();
  }
  void TearDown() override {
    // The callback is set on the class and not on one rule, so without this reset it would stay in
    // place for later tests in the same process.
    CKLVRule::SetMoveCallback(nullptr);
    zbtest::EngineTest::TearDown();
  }

  // Must also succeed for a name that already exists, because the debug test adds a rule for
  // "Lists" twice within one store.
  CMapiFolder* Folder(const char* name) {
    CMapiFolder* folder = nullptr;
    EXPECT_TRUE(store_->CreateSubfolder(name, &folder, FALSE, nullptr, TRUE));
    return folder;
  }
  // Copies only the two entry IDs and the name, after closing whatever the setting held. The
  // setting therefore refers to the folder without being open, and opening it is left to the code
  // under test.
  static void PointAt(CMapiFolder& setting, const CMapiFolder* folder) {
    setting.Close();
    setting.m_EntryID.Copy(folder->m_EntryID);
    setting.m_StoreEntryID.Copy(folder->m_StoreEntryID);
    setting.m_strName = folder->m_strName;
  }
  // A rule moving into the named folder: from senders matching the pattern, or with the words in
  // the subject; its own age in days when given.
  void AddRule(const char* target, const char* fromPattern, const char* subjectWords, int ownAgeDays = -1) {
    // The rule is built here, written out as text and added to the list from that text, so each
    // test works with a rule that has been through ToString and AddRuleFromString. Condition 0 is
    // the sender, condition 4 the subject words.
    CKLVRule rule;
    rule.InitConditions();
    PointAt(rule.m_TargetFolder, Folder(target));
    if (fromPattern) {
      CKLVRuleCondition* from = rule.FindCondition(0);
      from->m_bInUse = TRUE;
      from->m_People.AddUser()->m_strEmailAddress = fromPattern;
    }
    if (subjectWords) {
      CKLVRuleCondition* subject = rule.FindCondition(4);
      subject->m_bInUse = TRUE;
      subject->m_strWords = subjectWords;
    }
    // Zero counts as an age of its own; only a negative value, the default -1, leaves the rule on
    // the general age.
    if (ownAgeDays >= 0) {
      rule.m_bOwnAge = TRUE;
      rule.m_nAgeUnit = 1;
      rule.m_nAmount = ownAgeDays;
    }
    CString text;
    // A failed ASSERT in this helper ends only the helper, not the test that called it.
    ASSERT_TRUE(rule.ToString(text));
    ASSERT_NE(config_->m_RuleList.AddRuleFromString(&config_->m_Session, "ZB", text), nullptr);
  }
  CMapiFolder& Opened(const char* name) {
    CMapiFolder* folder = store_->FindSubfolderByName(name);
    EXPECT_NE(folder, nullptr);
    return *folder;
  }
};

// Digest (10 days) passes the default of 7, while Your invoice (3 days) moves only because its
// rule's own limit of 2 replaces that default. Hello is old enough but matches no rule. Invoice
// sent shows that the word "invoice" matches whatever its case.
TEST_F(RulesPassTest, ManagementRulesMoveWhatTheyMatchOnceItIsOldEnough) {
  AddRule("Lists", "*@lists.test", nullptr);
  AddRule("Bills", nullptr, "invoice", 2);
  Deliver("", "news@lists.test", "Digest", 10);
  Deliver("", "news@lists.test", "Fresh digest", 1);  // younger than the default age of 7 days
  Deliver("", "shop@store.test", "Your invoice", 3);   // the rule's own age of 2 days
  Deliver("", "friend@example.org", "Hello", 30);
  Deliver("Sent Items", "test.user@example.com", "Invoice sent", 5);
  ASSERT_TRUE(config_->InitFolders());

  ASSERT_TRUE(config_->ProcessRules(NULL, FALSE));

  EXPECT_EQ(Subjects(config_->m_InboxFolder), "Fresh digest,Hello");
  EXPECT_EQ(Subjects(Opened("Lists")), "Digest");
  EXPECT_EQ(Subjects(Opened("Bills")), "Your invoice");
  // Mail the user sent goes to the target's sub-folder for sent mail.
  EXPECT_EQ(Count(config_->m_SentItemsFolder), 0);
  // The sub-folder did not exist before the pass, so the folder list is loaded again before the
  // lookup, and the sub-folder is opened before its mail is read.
  ASSERT_TRUE(Opened("Bills").LoadFolders(TRUE, TRUE));
  CMapiFolder* sent = Opened("Bills").FindSubfolderByName("Sent To");
  ASSERT_NE(sent, nullptr);
  ASSERT_TRUE(Opened("Bills").OpenSubfolder(sent));
  EXPECT_EQ(Subjects(*sent), "Invoice sent");
  // Digest, Your invoice and Invoice sent.
  EXPECT_EQ(g_moves.size(), 3u);
  // Without a debug setting the pass writes nothing to the log.
  EXPECT_EQ(Log().find("MR: "), std::string::npos);
}

TEST_F(RulesPassTest, PassSaysWhyItDidNothingOnlyUnderDebug) {
  struct Case {
    bool rules;
    bool suspended;
    bool processFolders;
    bool debug;
    const char* line;  // nullptr: nothing logged
  } cases[] = {
      {false, false, true, false, nullptr},
      {false, false, true, true, "MR: No rules have been defined"},
      {true, true, true, true, "MR: Rules are suspended"},
      {true, false, false, true, "MR: No mail folders selected in Global Settings"},
  };
  Deliver("", "news@lists.test", "Digest", 10);
  for (const Case& c : cases) {
    // Starting each case without a log file means that the line count below covers this case
    // alone.
    std::filesystem::remove(root_.Path() / "drive_c/Data/ZB - General Operations.log");
    config_->m_RuleList.m_Rules.RemoveAll();
    if (c.rules) AddRule("Lists", "*@lists.test", nullptr);
    ASSERT_TRUE(config_->InitFolders());
    config_->m_RuleList.m_bSuspended = c.suspended;
    // The loop itself never refills this list, so the case that empties it stands last.
    if (!c.processFolders) config_->m_General.ProcessFolders.RemoveAll();
    config_->m_General.bDebugRulesProcess = c.debug;
    ASSERT_TRUE(config_->ProcessRules(NULL, FALSE));
    std::vector<std::string> lines = LogMessages();
    if (c.line) {
      ASSERT_EQ(lines.size(), 1u) << c.line;
      EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty());
    }
    // In the last two cases the message matches the rule and is old enough, so only the suspension
    // or the empty folder list keeps it in the Inbox.
    EXPECT_EQ(Count(config_->m_InboxFolder), 1);
  }
}

TEST_F(RulesPassTest, RulesCheckTraceWritesFolderLinesAndOneEmptyLinePerMessage) {
  AddRule("Lists", "*@lists.test", nullptr);
  Deliver("", "a@example.org", "One", 10);
  Deliver("", "b@example.org", "Two", 10);
  ASSERT_TRUE(config_->InitFolders());
  config_->m_General.ProcessFolders.RemoveAt(1);  // the Inbox only
  config_->m_General.bDebugRulesCheck = TRUE;
  ASSERT_TRUE(config_->ProcessRules(NULL, FALSE));
  std::string log = Log();
  // Neither sender matches the rule, so both messages stay, and the two empty lines before "Done"
  // stand for them.
  EXPECT_EQ(log, "Processing folder 'Inbox'...\r\nTotal messages in this folder: 2\r\n\r\n\r\nDone\r\n");
}

TEST_F(RulesPassTest, DefaultRulesMoveOldMailByReadStateUnlessARuleNamesItsSender) {
  AddRule("Lists", "*@lists.test", nullptr, 400);  // names the sender, moves nothing yet
  CMapiFolder* old = Folder("Old");
  config_->m_Rules.bDefaultInbox = TRUE;
  config_->m_Rules.nDefaultInboxAmount = 30;
  config_->m_Rules.nDefaultInboxType = 1;
  PointAt(config_->m_Rules.DefaultInboxLocation, old);
  config_->m_Rules.bDefaultSent = TRUE;
  config_->m_Rules.nDefaultSentAmount = 60;
  config_->m_Rules.nDefaultSentType = 1;
  PointAt(config_->m_Rules.DefaultSentLocation, old);
  Deliver("", "a@example.org", "Old read", 40, true);
  Deliver("", "a@example.org", "Old unread", 40, false);
  Deliver("", "a@example.org", "Young", 10, true);
  Deliver("", "news@lists.test", "Named sender", 40, true);
  Deliver("Sent Items", "test.user@example.com", "Old sent", 90);
  Deliver("Sent Items", "test.user@example.com", "Recent sent", 40);
  ASSERT_TRUE(config_->InitFolders());

  struct Case {
    int readFilter;
    const char* inbox;
  } cases[] = {
      {1, "Named sender,Old read,Young"},  // unread only
      {0, "Named sender,Young"},           // read only: the read one goes now
  };
  // The cases build on each other: the first run takes Old unread out of the Inbox, the second Old
  // read. Named sender stays through both, although at 40 days it is past the limit of 30.
  // Expected subjects are in alphabetical order, not delivery order.
  for (const Case& c : cases) {
    config_->m_Rules.nDefaultInboxRead = c.readFilter;
    ASSERT_TRUE(config_->ProcessDefaultRules(NULL));
    EXPECT_EQ(Subjects(config_->m_InboxFolder), c.inbox) << c.readFilter;
  }
  // Old sent (90 days) is past the limit of 60, Recent sent (40 days) is not.
  EXPECT_EQ(Subjects(config_->m_SentItemsFolder), "Recent sent");
  EXPECT_EQ(Subjects(Opened("Old")), "Old read,Old sent,Old unread");
}

TEST_F(RulesPassTest, DefaultRuleWhoseTargetCannotBeOpenedLogsOnceAndMovesNothing) {
  config_->m_Rules.bDefaultInbox = TRUE;
  config_->m_Rules.nDefaultInboxRead = 2;
  config_->m_Rules.DefaultInboxLocation.m_EntryID.FromHex("00112233");
  Deliver("", "a@example.org", "Old", 400);
  ASSERT_TRUE(config_->InitFolders());
  // Each pass still returns success, and the failure to open the target is reported in only one of
  // the three.
  for (int cycle = 0; cycle < 3; ++cycle) ASSERT_TRUE(config_->ProcessDefaultRules(NULL));
  EXPECT_EQ(Count(config_->m_InboxFolder), 1);
  EXPECT_EQ(Occurrences(Log(), "Default Rule 'Inbox': Move to folder is not open"), 1);
}

TEST_F(RulesPassTest, ExaminedMessageGetsItsReportInATemporaryFileShownInNotepad) {
  AddRule("Lists", "*@lists.test", nullptr);
  Deliver("", "friend@example.org", "Look at me", 10);
  ASSERT_TRUE(config_->InitFolders());
  // Messages are loaded only to learn the entry ID, whose hex text is the key in the examine list,
  // and are cleared again before the pass.
  ASSERT_TRUE(config_->m_InboxFolder.UpdateMessages(NULL));
  CString id = config_->m_InboxFolder.GetMessage(0)->m_EntryID.ToHex();
  config_->m_InboxFolder.ClearMessages();
  config_->m_RuleExamineList.SetAt(id, "Look at me");
  ASSERT_TRUE(config_->WriteTestExamine());

  ASSERT_TRUE(config_->ProcessRules(NULL, FALSE));

  EXPECT_EQ(config_->m_RuleExamineList.GetCount(), 0);
  std::string path;
  std::string report = ShownReport(&path);
  EXPECT_NE(path.find("\\ZB Examine "), std::string::npos) << path;
  char temp[MAX_PATH + 1] = {0};
  ::GetTempPathA(MAX_PATH, temp);
  // rfind with position 0 matches only at the start, so the path has to begin with the temporary
  // folder.
  EXPECT_EQ(path.rfind(temp, 0), 0u) << path;
  EXPECT_EQ(report.rfind("Subject: Look at me\n", 0), 0u) << report;
  EXPECT_NE(report.find("Result: This message failed all of your Management Rules."), std::string::npos);
  EXPECT_NE(report.find("Details of how your Management Rules examined this message:"), std::string::npos);
  EXPECT_EQ(Count(config_->m_InboxFolder), 1);
}

}  // namespace
