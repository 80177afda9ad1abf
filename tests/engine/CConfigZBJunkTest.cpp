// The junk e-mail pass on the stand-in store: each Spam Rules list deciding alone, the accept
// lists, own domains and Management Rules keeping mail out, the counter, the report of a
// one-message check, old junk going to Deleted Items, and the list changes of the Spam Rules
// windows.
#include <gtest/gtest.h>

#include "platform/win/DesktopDriver.h"
#include "rules/CKLVRule.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

class JunkPassTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    Open();
  }
  static void Set(CStringArray& list, std::initializer_list<const char*> entries) {
    list.RemoveAll();
    for (const char* e : entries) list.Add(e);
  }
  static std::string Joined(const CStringArray& list) {
    std::string text;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) text += (i ? "," : "") + std::string(list[i]);
    return text;
  }
};

TEST_F(JunkPassTest, EachListDecidesAndAcceptedOwnAndRuleSendersStay) {
  struct Case {
    const char* sender;
    const char* subject;
    bool junk;
  } cases[] = {
      {"a@spam.test", "Domain exactly", true},
      {"a@sub.spam.test", "Sub-domain of a plain entry", false},
      {"a@wide.test", "Wide domain itself", true},
      {"a@deep.sub.wide.test", "Wide sub-domain", true},
      {"a@notwide.test", "Longer domain ending alike", false},
      {"a@ok.wide.test", "Accepted domain", false},
      {"seller@shop.test", "Rejected sender", true},
      {"any@bulk.test", "Wildcard sender", true},
      {"ok@bulk.test", "Rejected and accepted sender", false},
      {"friend@example.org", "Cheap pills inside", true},
      {"friend@example.org", "Plain news", false},
      {"colleague@example.com", "Cheap from my domain", false},
      {"someone@otherexample.com", "Cheap from a domain ending like mine", false},
      {"boss@partner.test", "Cheap from a rule's sender", false},
  };
  Set(config_->m_Spam.RejectDomains, {"@spam.test", "@*.wide.test"});
  Set(config_->m_Spam.RejectSenders, {"seller@shop.test", "*@bulk.test"});
  Set(config_->m_Spam.RejectContent, {"cheap"});
  Set(config_->m_Spam.AcceptDomains, {"@ok.wide.test"});
  Set(config_->m_Spam.AcceptSenders, {"ok@bulk.test"});
  Set(config_->m_General.EmailAddresses, {"test.user@example.com"});
  CKLVRule rule;
  rule.InitConditions();
  rule.FindCondition(0)->m_bInUse = TRUE;
  rule.FindCondition(0)->m_People.AddUser()->m_strEmailAddress = "boss@partner.test";
  CString text;
  ASSERT_TRUE(rule.ToString(text));
  ASSERT_NE(config_->m_RuleList.AddRuleFromString(&config_->m_Session, "ZB", text), nullptr);
  std::vector<std::string> junk, kept;
  for (const Case& c : cases) {
    Deliver("", c.sender, c.subject, 1);
    (c.junk ? junk : kept).push_back(c.subject);
  }
  auto joined = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    std::string text;
    for (const std::string& s : v) text += (text.empty() ? "" : ",") + s;
    return text;
  };
  ASSERT_TRUE(config_->m_CountersKey.Open(HKEY_CURRENT_USER, "Software\\Kelvanta\\Zorbel 6.0\\Test", KEY_ALL_ACCESS, TRUE));
  int found = -1;
  ASSERT_TRUE(config_->ProcessJunkMail(NULL, NULL, &found, NULL, NULL));
  EXPECT_EQ(Subjects(config_->m_Spam.SpamLocation), joined(junk));
  EXPECT_EQ(Subjects(config_->m_InboxFolder), joined(kept));
  EXPECT_EQ(found, 1);
  DWORD counted = 0;
  ASSERT_TRUE(config_->m_CountersKey.GetDWordValue("Total JunkMail Processed", counted));
  EXPECT_EQ(counted, DWORD(junk.size()));

  // Treating all incoming mail as junk leaves only what the accept lists, own domains and rules
  // keep.
  Set(config_->m_Spam.RejectDomains, {});
  Set(config_->m_Spam.RejectSenders, {});
  Set(config_->m_Spam.RejectContent, {});
  config_->m_Spam.bSpamAllIncoming = TRUE;
  ASSERT_TRUE(config_->ProcessJunkMail(NULL, NULL, NULL, NULL, NULL));
  EXPECT_EQ(Subjects(config_->m_InboxFolder),
            "Accepted domain,Cheap from a domain ending like mine,Cheap from a rule's sender,Cheap from my domain,"
            "Rejected and accepted sender");
}

TEST_F(JunkPassTest, OneMessageCheckExplainsItsDecision) {
  Set(config_->m_Spam.RejectDomains, {"@spam.test"});
  Deliver("", "a@spam.test", "Offer", 1);
  ASSERT_TRUE(config_->m_InboxFolder.UpdateMessages(NULL));
  CMapiMessage* message = config_->m_InboxFolder.GetMessage(0);
  int found = 0;
  CString report;
  ASSERT_TRUE(config_->ProcessJunkMail(&config_->m_InboxFolder, message, &found, &report, NULL));
  EXPECT_EQ(found, 1);
  EXPECT_EQ(std::string(report),
            "Sender E-mail Address: a@spam.test\nSender Address Type: SMTP\n\nREJECT DOMAINS:\n The senders e-mail "
            "address matched the rejected domain \"@SPAM.TEST\"\n\nACCEPT DOMAINS:\nThe senders e-mail address did "
            "not match any of the accepted domains:\nNONE\n\n\nACCEPT SENDERS:\nThe senders e-mail address did not "
            "match any of the accepted senders:\nNONE\n\n\nThe senders e-mail address does not belong to any of the "
            "same domains as your e-mail addresses.\nThe senders e-mail address is not listed in any of your "
            "Management Rules.");
  config_->m_InboxFolder.ClearMessages();
  EXPECT_EQ(Count(config_->m_Spam.SpamLocation), 1);

  Set(config_->m_Spam.RejectDomains, {});
  EXPECT_TRUE(config_->ProcessJunkMail(NULL, NULL, &found, &report, NULL));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(std::string(report),
            "You do not have any Reject Content, Reject Domains or Reject Senders and you are not using the 'Treat All "
            "Incoming As Spam' feature.");
}

TEST_F(JunkPassTest, OldJunkGoesToDeletedItemsReadOrNot) {
  Deliver("Junk E-mail", "a@spam.test", "Old read", 10, true);
  Deliver("Junk E-mail", "a@spam.test", "Old unread", 10, false);
  Deliver("Junk E-mail", "a@spam.test", "Recent", 2, false);
  config_->m_Spam.nSpamAmount = 7;
  config_->m_Spam.nSpamType = 1;
  ASSERT_TRUE(config_->DeleteOldJunkMail());
  EXPECT_EQ(Subjects(config_->m_Spam.SpamLocation), "Recent");
  EXPECT_EQ(Subjects(config_->m_DeletedItemsFolder), "Old read,Old unread");

  // Emptied and marked read by the Spam Rules window's buttons.
  ASSERT_TRUE(config_->MarkJunkFolderRead());
  CDWordArray flags;
  flags.Add(0x0E070003);
  config_->m_Spam.SpamLocation.ClearMessages();
  ASSERT_TRUE(config_->m_Spam.SpamLocation.UpdateMessages(&flags));
  EXPECT_TRUE(config_->m_Spam.SpamLocation.GetMessage(0)->m_nFlags & 0x1);
  config_->m_Spam.SpamLocation.ClearMessages();
  ASSERT_TRUE(config_->EmptyJunkFolder());
  EXPECT_EQ(Count(config_->m_Spam.SpamLocation), 0);
  EXPECT_EQ(Count(config_->m_DeletedItemsFolder), 3);
}

// Answers every message box with the given button.
class BoxAnswer : public platform::DesktopDriver {
 public:
  explicit BoxAnswer(int answer) : answer_(answer) {}
  void OnWindowShown(const platform::DesktopWindow& w) override {
    if (w.messageBox) platform::Desktop::Click(w.hwnd, answer_);
  }
  int answer_;
};

TEST_F(JunkPassTest, AddingAnEntryOfTheOppositeListAsksFirst) {
  struct Case {
    int answer;
    BOOL result;
    const char* reject;
    const char* accept;
  } cases[] = {{IDNO, FALSE, "", "@Example.org"}, {IDYES, TRUE, "@example.ORG", ""}};
  for (const Case& c : cases) {
    Set(config_->m_Spam.RejectDomains, {});
    Set(config_->m_Spam.AcceptDomains, {"@Example.org"});
    BoxAnswer driver(c.answer);
    platform::Desktop::SetDriver(&driver);
    EXPECT_EQ(config_->AddRejectDomain("@example.ORG"), c.result);
    platform::Desktop::SetDriver(nullptr);
    EXPECT_EQ(Joined(config_->m_Spam.RejectDomains), c.reject);
    EXPECT_EQ(Joined(config_->m_Spam.AcceptDomains), c.accept);
  }
  std::vector<platform::BoxRecord> boxes = platform::Desktop::Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "The entry '@example.ORG' is already in your list of accepted domains.\n\nDo you want to remove it from "
            "your accepted domains list and add it to your rejected domains list?");
}

TEST_F(JunkPassTest, AdministratorListsJoinTheUsersUnlessRemovedBefore) {
  Set(config_->m_Spam.RejectDomains, {"@mine.test"});
  config_->m_Spam.RemovedRejectDomains.SetAt("@GONE.TEST", "");
  CStringArray content, domains, senders, acceptDomains, acceptSenders;
  Set(domains, {"corp.test", "@MINE.test", "gone.test"});
  Set(acceptSenders, {"boss@corp.test"});
  ASSERT_TRUE(config_->MergeAdminSpamLists(content, domains, senders, acceptDomains, acceptSenders));
  EXPECT_EQ(Joined(config_->m_Spam.RejectDomains), "@mine.test,@corp.test");
  EXPECT_EQ(Joined(domains), "@corp.test,@MINE.test,@gone.test");
  EXPECT_EQ(Joined(config_->m_Spam.AcceptSenders), "boss@corp.test");
  CString unused;
  EXPECT_TRUE(config_->m_Spam.AdminRejectDomains.Lookup("@GONE.TEST", unused));
  EXPECT_EQ(config_->m_Spam.AdminRejectDomains.GetCount(), 3);
}

}  // namespace
