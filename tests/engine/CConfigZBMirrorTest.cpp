// Mirror rules: the rule for the other direction offered when a people rule is created and when
// one is deleted, the mirror's exchanged people, and the rule lookup for one message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/DesktopDriver.h"
#include "rules/CKLVRule.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

const int kFrom = 0;
const int kSentTo = 1;
const int kSubject = 4;

// Answers every message box with the given button.
class BoxAnswer : public platform::DesktopDriver {
 public:
  explicit BoxAnswer(int answer) : answer_(answer) {
    platform::Desktop::SetDriver(this);
  }
  ~BoxAnswer() override { platform::Desktop::SetDriver(nullptr); }
  void OnWindowShown(const platform::DesktopWindow& w) override {
    if (w.messageBox) platform::Desktop::Click(w.hwnd, answer_);
  }
  int answer_;
};

std::string Names(CKLVRuleCondition* condition) { return std::string(condition->m_People.FormatUserNames()); }

class MirrorRuleTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    Open();
    store_->CreateSubfolder("Friends", &friends_, FALSE, nullptr, TRUE);
    ASSERT_NE(friends_, nullptr);
  }

  // A rule into "Friends" for mail from (or sent to) the people named, with a subject condition
  // when words are given; its people condition stays out of use for an empty list unless bInUse.
  CKLVRule* AddPeopleRule(int type, std::vector<std::string> people, const char* words = nullptr,
                          const char* id = "IDIDIDIDIDIDIDIDIDID", BOOL bInUse = TRUE) {
    CKLVRule rule;
    rule.InitConditions();
    rule.m_strID = id;
    rule.m_strDescription = "Friends rule";
    rule.m_TargetFolder.CopyIdentity(*friends_);
    CKLVRuleCondition* condition = rule.FindCondition(type);
    condition->m_bInUse = bInUse;
    for (const std::string& name : people) {
      CMailUser* user = condition->m_People.AddUser();
      user->m_strDisplayName = name.c_str();
      user->m_strAddressType = "SMTP";
      user->m_strEmailAddress = (name + "@example.org").c_str();
    }
    if (words) {
      rule.FindCondition(kSubject)->m_bInUse = TRUE;
      rule.FindCondition(kSubject)->m_strWords = words;
    }
    CString text;
    EXPECT_TRUE(rule.ToString(text));
    CKLVRule* added = config_->m_RuleList.AddRuleFromString(&config_->m_Session, "ZB", text);
    EXPECT_NE(added, nullptr);
    return added;
  }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const platform::BoxRecord& box : platform::Desktop::Boxes()) texts.push_back(box.text);
    return texts;
  }

  CMapiFolder* friends_ = nullptr;
};

TEST_F(MirrorRuleTest, AcceptedMirrorOfAPeopleRuleCarriesTheOtherDirection) {
  struct Case {
    int type;
    std::vector<std::string> people;
    const char* question;
  } cases[] = {
      {kFrom, {"Ann"},
       "You have created a rule to move messages you receive from Ann.\n\nWould you like to also create a rule to "
       "move messages you send to them?"},
      {kSentTo, {"Ann", "Bob", "Cy"},
       "You have created a rule to move messages you send to Ann, Bob and Cy.\n\nWould you like to also create a "
       "rule to move messages you receive from them?"},
  };
  for (const Case& c : cases) {
    config_->m_RuleList.m_Rules.RemoveAll();
    AddPeopleRule(c.type, c.people, "party");
    size_t boxesBefore = BoxTexts().size();
    BoxAnswer yes(IDYES);
    CKLVRule* mirror = config_->PromptCreateReverseRule(config_->m_RuleList.GetRule(0));
    ASSERT_EQ(BoxTexts().size(), boxesBefore + 1);
    EXPECT_EQ(BoxTexts().back(), c.question);
    ASSERT_EQ(config_->m_RuleList.GetCount(), 2);
    ASSERT_EQ(mirror, config_->m_RuleList.GetRule(1));

    // The mirror swaps the people and their in-use flags; all else is the rule's own.
    CKLVRule* rule = config_->m_RuleList.GetRule(0);
    const int other = c.type == kFrom ? kSentTo : kFrom;
    EXPECT_FALSE(mirror->HasConditionType(c.type));
    EXPECT_TRUE(mirror->HasConditionType(other));
    EXPECT_EQ(Names(mirror->FindCondition(other)), Names(rule->FindCondition(c.type)));
    EXPECT_EQ(mirror->FindCondition(c.type)->m_People.GetUserCount(), 0);
    EXPECT_TRUE(rule->HasConditionType(c.type));
    EXPECT_FALSE(rule->HasConditionType(other));
    EXPECT_EQ(mirror->m_strID, rule->m_strID);
    EXPECT_EQ(mirror->m_strDescription, "Friends rule");
    EXPECT_EQ(mirror->m_strOwner, "ZB");
    EXPECT_TRUE(mirror->m_TargetFolder.m_EntryID.IsEqual(friends_->m_EntryID));
    EXPECT_TRUE(mirror->HasConditionType(kSubject));
    EXPECT_EQ(mirror->FindCondition(kSubject)->m_strWords, "party");
  }
}

TEST_F(MirrorRuleTest, MirrorIsNotAddedWhenNotOfferedOrDeclined) {
  struct Case {
    const char* name;
    BOOL bPromptReversal;
    std::vector<std::string> people;
    BOOL bInUse;
    int answer;
    size_t questions;
  } cases[] = {
      {"declined", TRUE, {"Ann"}, TRUE, IDNO, 1},
      {"setting off", FALSE, {"Ann"}, TRUE, IDYES, 0},
      {"nobody listed", TRUE, {}, TRUE, IDYES, 0},
      {"people condition not in use", TRUE, {"Ann"}, FALSE, IDYES, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_->m_RuleList.m_Rules.RemoveAll();
    config_->m_General.bPromptReversal = c.bPromptReversal;
    AddPeopleRule(kFrom, c.people, "party", "IDIDIDIDIDIDIDIDIDID", c.bInUse);
    size_t boxesBefore = BoxTexts().size();
    BoxAnswer answer(c.answer);
    EXPECT_EQ(config_->PromptCreateReverseRule(config_->m_RuleList.GetRule(0)), nullptr);
    EXPECT_EQ(BoxTexts().size(), boxesBefore + c.questions);
    EXPECT_EQ(config_->m_RuleList.GetCount(), 1);
  }
}

TEST_F(MirrorRuleTest, DeletingAPeopleRuleOffersTheRuleWithTheSamePeopleInOrder) {
  const char* kQuestion =
      "You are deleting a rule to move messages you send to Ann and Bob.\n\nWould you like to also delete the rule "
      "to move message you receive from them?";
  struct Case {
    const char* name;
    std::vector<std::string> mirrorPeople;
    BOOL bOpenTarget;
    BOOL bBothExpired;
    int answer;
    bool asked;
    bool offered;
  } cases[] = {
      {"same people, yes", {"Ann", "Bob"}, TRUE, FALSE, IDYES, true, true},
      {"same people, no", {"Ann", "Bob"}, TRUE, FALSE, IDNO, true, false},
      {"other order", {"Bob", "Ann"}, TRUE, FALSE, IDYES, false, false},
      {"fewer people", {"Ann"}, TRUE, FALSE, IDYES, false, false},
      {"no target folder open", {"Ann", "Bob"}, FALSE, FALSE, IDYES, false, false},
      {"both expired", {"Ann", "Bob"}, TRUE, TRUE, IDYES, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_->m_RuleList.m_Rules.RemoveAll();
    // A sent-to rule for the same people is never the deleted rule's mirror.
    AddPeopleRule(kSentTo, {"Ann", "Bob"});
    AddPeopleRule(kFrom, c.mirrorPeople);
    AddPeopleRule(kSentTo, {"Ann", "Bob"});
    CKLVRule* deleted = config_->m_RuleList.GetRule(2);
    CKLVRule* mirror = config_->m_RuleList.GetRule(1);
    if (c.bOpenTarget) {
      ASSERT_TRUE(config_->OpenFolder(&deleted->m_TargetFolder, FALSE, 0));
    }
    deleted->m_bExpired = mirror->m_bExpired = c.bBothExpired;
    size_t boxesBefore = BoxTexts().size();
    BoxAnswer answer(c.answer);
    CKLVRule* offered = deleted;
    config_->PromptDeleteReverseRule(deleted, &offered);
    EXPECT_EQ(offered, c.offered ? mirror : nullptr);
    ASSERT_EQ(BoxTexts().size(), boxesBefore + (c.asked ? 1 : 0));
    if (c.asked) {
      EXPECT_EQ(BoxTexts().back(), kQuestion);
    }
  }
}

TEST_F(MirrorRuleTest, DeletingAFromRuleOffersItsSentToMirror) {
  AddPeopleRule(kFrom, {"Ann"});
  AddPeopleRule(kSentTo, {"Ann"});
  CKLVRule* deleted = config_->m_RuleList.GetRule(0);
  ASSERT_TRUE(config_->OpenFolder(&deleted->m_TargetFolder, FALSE, 0));
  BoxAnswer yes(IDYES);
  CKLVRule* offered = nullptr;
  config_->PromptDeleteReverseRule(deleted, &offered);
  EXPECT_EQ(offered, config_->m_RuleList.GetRule(1));
  EXPECT_EQ(BoxTexts().back(),
            "You are deleting a rule to move messages you receive from Ann.\n\nWould you like to also delete the rule "
            "to move message you send to them?");
}

TEST_F(MirrorRuleTest, LookupFindsTheFirstRuleWhoseCriteriaTakeTheMessage) {
  // Rule 0 is disabled and expired, and spares urgent mail; rule 1 takes invoices.
  CKLVRule rule;
  rule.InitConditions();
  rule.m_bEnabled = FALSE;
  CKLVRuleCondition* from = rule.FindCondition(kFrom);
  from->m_bInUse = TRUE;
  from->m_People.AddUser()->m_strEmailAddress = "*@lists.test";
  CKLVRuleCondition* urgent = rule.FindException(kSubject);
  urgent->m_bInUse = TRUE;
  urgent->m_strWords = "urgent";
  CString text;
  ASSERT_TRUE(rule.ToString(text));
  ASSERT_NE(config_->m_RuleList.AddRuleFromString(&config_->m_Session, "ZB", text), nullptr);
  config_->m_RuleList.GetRule(0)->m_bExpired = TRUE;
  AddPeopleRule(kFrom, {}, "invoice", "IDIDIDIDIDIDIDIDIDID", FALSE);

  Deliver("", "news@lists.test", "Digest", 0);
  Deliver("", "news@lists.test", "urgent invoice", 0);
  Deliver("", "friend@example.org", "Hello", 0);
  CMapiFolder& inbox = config_->m_InboxFolder;
  ASSERT_TRUE(inbox.UpdateMessages(NULL));
  ASSERT_EQ(inbox.GetMessageCount(), 3);
  for (int i = 0; i < inbox.GetMessageCount(); ++i) {
    CMapiMessage* message = inbox.GetMessage(i);
    ASSERT_TRUE(inbox.OpenMessage(message));
    CKLVRule* found = nullptr;
    BOOL bFound = config_->FindRuleForMessage(*message, FALSE, &found);
    std::string subject(message->m_strSubject);
    SCOPED_TRACE(subject);
    int expected = subject == "Digest" ? 0 : subject == "urgent invoice" ? 1 : -1;
    EXPECT_EQ(bFound, expected >= 0);
    EXPECT_EQ(found, expected >= 0 ? config_->m_RuleList.GetRule(expected) : nullptr);
    inbox.ReleaseMessage(message);
  }
}

TEST_F(MirrorRuleTest, LookupOfAnUnreadableMessageFailsAndIsLoggedOnce) {
  AddPeopleRule(kFrom, {"Ann"});
  Deliver("", "Ann@example.org", "Hi", 0);
  CMapiFolder& inbox = config_->m_InboxFolder;
  ASSERT_TRUE(inbox.UpdateMessages(NULL));
  CMapiMessage* message = inbox.GetMessage(0);  // never opened
  CKLVRule* found = config_->m_RuleList.GetRule(0);
  EXPECT_FALSE(config_->FindRuleForMessage(*message, FALSE, &found));
  EXPECT_FALSE(config_->FindRuleForMessage(*message, FALSE, &found));
  EXPECT_EQ(found, nullptr);
  const std::string expected = "An attempt was made to read the properties of a message without a valid open message.";
  EXPECT_EQ(std::string(config_->m_Status.GetText()).rfind(expected, 0), 0u) << config_->m_Status.GetText();
  EXPECT_EQ(Occurrences(Log(), expected), 1);
}

}  // namespace
