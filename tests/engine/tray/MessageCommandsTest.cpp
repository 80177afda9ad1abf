// The toolbar commands on Outlook's selection, sent as the extension sends them: each acts on
// the selected message; then the decisions one by one: the selections the commands refuse,
// Accelerate Rule's fixed-date copy of the rule, and Move to Default's choice of folder.
#include <gtest/gtest.h>

#include <functional>

#include "platform/mapi/ScopedMapiFault.h"
#include "tests/engine/tray/CommandAppFixture.h"

namespace {

using zbtest::CommandAppTest;

class MessageCommandsTest : public CommandAppTest {
 protected:
  void SetUp() override {
    CommandAppTest::SetUp();
    SetUpMessageCommandRules();
  }

  // The name of the folder (of those the commands move into) that holds the subject.
  std::string Holder(const char* subject) {
    CConfigZB& config = Config();
    struct {
      const char* name;
      CMapiFolder& folder;
    } folders[] = {{"Inbox", config.m_InboxFolder},
                   {"Junk", config.m_Spam.SpamLocation},
                   {"Lists", Folder("Lists")},
                   {"Filed", Folder("Filed")}};
    std::string found;
    for (auto& f : folders)
      if (("," + Subjects(f.folder) + ",").find(std::string(",") + subject + ",") != std::string::npos)
        found += (found.empty() ? "" : "+") + std::string(f.name);
    return found;
  }
};

TEST_F(MessageCommandsTest, EachCommandActsOnTheSelectedMessage) {
  Deliver("", "offers@spam.example", "Offer", 1);
  Deliver("", "news@lists.test", "Weekly", 1);
  Deliver("", "news@lists.test", "Digest", 3);
  Deliver("", "bob@example.com", "Hello", 1);
  Deliver("", "pills@junk.example", "Cheap pills", 1);
  Deliver("", "carol@example.com", "Plans", 1);
  struct Case {
    int index;
    int context;
    const char* subject;
    std::function<void(zbtest::AnsweringDriver&)> answer;
    const char* holder;  // where the message is afterwards
    const char* box;     // the one error box, or none
    const char* report;  // a part of the Notepad report, or none
  } cases[] = {
      {7, 2, "Offer",
       [](zbtest::AnsweringDriver& d) {
         d.Click(1194);  // the sender is spam
         d.Click(IDOK);
       },
       "Junk", nullptr, nullptr},
      {8, 2, "Weekly", nullptr, "Inbox",
       "You already have a Management Rule set up that processes the message you selected.", nullptr},
      // Younger than the rule's own age, but the acceleration takes it.
      {9, 2, "Digest", nullptr, "Lists", nullptr, nullptr},
      {10, 2, "Hello", nullptr, "Filed", nullptr, nullptr},
      {15, 7, "Weekly", nullptr, "Inbox", nullptr, "Result: This message will not be processed by this rule."},
      {16, 7, "Cheap pills", nullptr, "Junk", nullptr, "This message will be processed as spam.\n\n"},
      {17, 7, "Plans", [](zbtest::AnsweringDriver& d) { d.Click(IDOK); }, "Inbox", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("command " + std::to_string(c.index));
    driver_.boxes.clear();
    size_t starts = NotepadStarts();
    if (c.answer) c.answer(driver_);
    Command(c.index, Config().m_InboxFolder, {c.subject}, c.context);
    EXPECT_FALSE(driver_.ranOut);
    EXPECT_EQ(Holder(c.subject), c.holder);
    EXPECT_EQ(driver_.boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    if (c.report) {
      ASSERT_EQ(NotepadStarts(), starts + 1);
      EXPECT_NE(LastReport().find(c.report), std::string::npos) << LastReport();
    } else {
      EXPECT_EQ(NotepadStarts(), starts);
    }
  }
  // The marked message waits in the Test Examine file for the Management Rules to report on it.
  CConfigZB fresh;
  fresh.m_strProfileName = "Test";
  ASSERT_TRUE(fresh.ReadTestExamine());
  CString subject;
  EXPECT_TRUE(fresh.m_RuleExamineList.Lookup(IdOf(Config().m_InboxFolder, "Plans"), subject));
  EXPECT_EQ(std::string(subject), "Plans");
}

TEST_F(MessageCommandsTest, SelectionsTheCommandsCannotTakeAreRefusedWithTheirText) {
  Deliver("", "news@lists.test", "One", 1);
  Deliver("", "news@lists.test", "Two", 1);
  struct Case {
    int index;
    std::vector<const char*> subjects;
    bool suspended;
    const char* caption;
    const char* text;
  } cases[] = {
      {8, {"One", "Two"}, false, "Create Management Rule",
       "Please select a message before selecting the Zorbel 'Create Management Rule' toolbar button."},
      {8, {}, false, "Create Management Rule",
       "Please select a message before selecting the Zorbel 'Create Management Rule' toolbar button."},
      {9, {"One", "Two"}, false, "Accelerate Rule",
       "Please select a message before selecting the Zorbel 'Accelerate Rule' toolbar button."},
      {9, {"One"}, true, "Accelerate Rule",
       "You have suspended processing of your rules.\nTo process your rules, turn off the setting 'Suspend the "
       "processing of all Management Rules.' in the Management Rules window."},
      {10, {}, false, "Move to Default",
       "Could not retrieve information about the messages you selected.\nNo messages were selected."},
  };
  for (const Case& c : cases) {
    Config().m_RuleList.m_bSuspended = c.suspended;
    size_t before = platform::Desktop::Boxes().size();
    Command(c.index, Config().m_InboxFolder, c.subjects);
    auto boxes = platform::Desktop::Boxes();
    ASSERT_EQ(boxes.size(), before + 1) << c.text;
    EXPECT_EQ(boxes.back().caption, c.caption);
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().type & 0xF0u, UINT(MB_ICONERROR));
    EXPECT_FALSE(CConfigZB::ReadFlag(Config().m_nPauses)) << c.text;
  }
  EXPECT_EQ(Subjects(Config().m_InboxFolder), "One,Two");
}

TEST_F(MessageCommandsTest, AcceleratedRuleTakesWhatIsNoNewerThanTheSelectedMessageWhateverItsOwnAge) {
  Deliver("", "news@lists.test", "Old", 20);
  Deliver("", "news@lists.test", "Selected", 10);
  Deliver("", "news@lists.test", "Newer", 5);
  Deliver("", "bob@example.com", "Other", 20);
  Command(9, Config().m_InboxFolder, {"Selected"});
  EXPECT_EQ(Subjects(Folder("Lists")), "Old,Selected");
  EXPECT_EQ(Subjects(Config().m_InboxFolder), "Newer,Other");
  // The rule itself keeps its own age; its moves count as its use and go into the history.
  CKLVRule* rule = Config().m_RuleList.GetRule(0);
  EXPECT_EQ(rule->m_nAgeUnit, 1);
  EXPECT_EQ(rule->m_nAmount, 30);
  CString used;
  EXPECT_TRUE(Config().m_RuleUseDates.Lookup(rule->m_strID, used));
  CStringArray history;
  CFileSystem files;
  ASSERT_TRUE(files.ReadLines(Config().GetHistoryFileName(), history));
  EXPECT_EQ(history.GetSize(), 2);
  EXPECT_TRUE(driver_.boxes.empty());
}

TEST_F(MessageCommandsTest, AccelerateWithoutARuleAsksAndAnsweredNoChangesNothing) {
  Deliver("", "bob@example.com", "Hello", 20);
  driver_.answers.push_back(IDNO);
  Command(9, Config().m_InboxFolder, {"Hello"});
  EXPECT_EQ(driver_.boxes, std::vector<std::string>{
                               "None of your Management Rules are set to process this type of e-mail message.\nWould "
                               "you like to create a Management Rule for it now and accelerate that rule?"});
  EXPECT_EQ(platform::Desktop::Boxes().back().caption, "Accelerate Rule");
  EXPECT_EQ(Subjects(Config().m_InboxFolder), "Hello");
  EXPECT_EQ(Config().m_RuleList.GetCount(), 1);
}

TEST_F(MessageCommandsTest, MoveToDefaultChoosesTheFolderBySenderAndStopsWhereItMust) {
  CConfigZB& config = Config();
  Deliver("", "bob@example.com", "Received", 1);
  Deliver("", "test.user@example.com", "Sent", 1);
  // Without a default sent mail folder the sent message stops the command before any move.
  Command(10, config.m_InboxFolder, {"Sent", "Received"});
  EXPECT_EQ(platform::Desktop::Boxes().back().text,
            "You must select a default sent mail folder in the 'Default Rules' section of 'Management Rules'.");
  EXPECT_EQ(Holder("Received"), "Inbox");
  PointAt(config.m_Rules.DefaultSentLocation, Folder("Sent Archive"));
  Command(10, config.m_InboxFolder, {"Sent", "Received"});
  EXPECT_EQ(Subjects(Folder("Sent Archive")), "Sent");
  EXPECT_EQ(Holder("Received"), "Filed");
  // Without a default received mail folder a received message is refused.
  Deliver("", "bob@example.com", "Later", 1);
  config.m_Rules.DefaultInboxLocation.Close();
  Command(10, config.m_InboxFolder, {"Later"});
  EXPECT_EQ(platform::Desktop::Boxes().back().text,
            "You must select a default received mail folder in the 'Default Rules' section of 'Management Rules'.");
  EXPECT_EQ(Holder("Later"), "Inbox");
}

TEST_F(MessageCommandsTest, MoveToDefaultKeepsWhatMovedAndLeavesTheRestAfterAFailedMove) {
  Deliver("", "a@example.com", "First", 1);
  Deliver("", "b@example.com", "Second", 1);
  Deliver("", "c@example.com", "Third", 1);
  platform::MapiFault fault;
  fault.hr = MAPI_E_DISK_ERROR;
  fault.skip = 1;
  fault.times = 1;
  {
    platform::ScopedMapiFault failing("IMAPIFolder::CopyMessages", fault);
    Command(10, Config().m_InboxFolder, {"First", "Second", "Third"});
  }
  auto box = platform::Desktop::Boxes().back();
  EXPECT_EQ(box.caption, "Move to Default");
  EXPECT_EQ(box.text.rfind("Could not move messages from the folder", 0), 0u) << box.text;
  EXPECT_EQ(Subjects(Folder("Filed")), "First");
  EXPECT_EQ(Subjects(Config().m_InboxFolder), "Second,Third");
}

TEST_F(MessageCommandsTest, RulesMadeInTheClerksWindowsAreCreatedAndAccelerated) {
  CConfigZB& config = Config();
  config.m_General.bPromptReversal = FALSE;  // no mirror rule is offered
  Deliver("", "dave@example.com", "Lunch", 10);
  Deliver("", "carol@example.com", "Older plans", 20);
  Deliver("", "carol@example.com", "Plans", 10);
  Deliver("", "carol@example.com", "Newer plans", 5);
  // Create Management Rule: the prompt, its choice to make a rule, then the rule's window.
  driver_.Look([](HWND w) { EXPECT_EQ(zbtest::TemplateOf(w), 182); });
  driver_.Click(IDOK);
  driver_.Click(IDOK);
  Command(8, config.m_InboxFolder, {"Lunch"});
  ASSERT_EQ(config.m_RuleList.GetCount(), 2);
  EXPECT_EQ(Holder("Lunch"), "Inbox");
  // Accelerate Rule without a rule: answered Yes, the rule's window without the prompt, and the
  // new rule runs at once up to the selected message.
  driver_.answers.push_back(IDYES);
  driver_.Look([](HWND w) { EXPECT_NE(zbtest::TemplateOf(w), 182); });
  driver_.Click(IDOK);
  Command(9, config.m_InboxFolder, {"Plans"});
  EXPECT_FALSE(driver_.ranOut);
  ASSERT_EQ(config.m_RuleList.GetCount(), 3);
  CMapiFolder& target = config.m_RuleList.GetRule(2)->m_TargetFolder;
  ASSERT_TRUE(config.OpenFolder(&target, FALSE, 0));
  EXPECT_EQ(Subjects(target), "Older plans,Plans");
  EXPECT_EQ(Holder("Newer plans"), "Inbox");
}

}  // namespace
