// The Interactive Clerk pass on the stand-in store with a recording clerk hook: which
// correspondents reach the count by age and direction, those a rule already takes, the prompt
// limit and its count file, the automatic mode with the values of one run, the automatic
// folder's name, the examination report, and mail that leaves the folder while a prompt is open,
// with a Management Rule in the list and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/WinProcesses.h"
#include "rules/CKLVRule.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

struct ClerkCall {
  std::string address;
  int count;
  bool sent;
  bool prompt;
  bool removeBrackets;
};

std::vector<ClerkCall> g_calls;
// The hook makes a rule for the correspondent, as the windows do once the user agrees.
bool g_makeRule = false;

void AddFromRule(CConfigZB& config, const char* pattern, BOOL bEnabled) {
  CKLVRule rule;
  rule.InitConditions();
  rule.m_bEnabled = bEnabled;
  CKLVRuleCondition* from = rule.FindCondition(0);
  from->m_bInUse = TRUE;
  from->m_People.AddUser()->m_strEmailAddress = pattern;
  CString text;
  ASSERT_TRUE(rule.ToString(text));
  ASSERT_NE(config.m_RuleList.AddRuleFromString(&config.m_Session, "ZB", text), nullptr);
}

BOOL RecordClerk(CConfigZB* config, CMapiFolder* folder, CMapiMessagePtrArray* messages, BOOL bSentByMe,
                 BOOL bPrompt, const CClerkRunSettings& run) {
  EXPECT_TRUE(folder->IsOpen());
  CMapiMessage* first = (*messages)[0];
  std::string address(bSentByMe ? first->m_Recipients[0].m_strEmailAddress : first->m_strSenderAddress);
  g_calls.push_back({address, int(messages->GetSize()), bSentByMe != 0, bPrompt != 0, run.bAutoRemoveBrackets != 0});
  if (!g_makeRule) return FALSE;
  AddFromRule(*config, address.c_str(), TRUE);
  return TRUE;
}

class ClerkPassTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    g_calls.clear();
    g_makeRule = false;
    Open();
    config_->m_pfnClerkHook = RecordClerk;
    config_->m_General.bDebugClerk = TRUE;
    config_->ResetClerkPromptCount();
  }
  void SetClerk(int nType, int nAmount, int nLimit) {
    config_->m_Clerk.nPromptType = nType;
    config_->m_Clerk.nPromptAmount = nAmount;
    config_->m_Clerk.bPromptLimit = TRUE;
    config_->m_Clerk.nPromptLimitAmount = nLimit;
  }
  std::string PromptCount() {
    std::ifstream in(root_.Path() / "drive_c/Data/ZB - Clerk Prompt.dat", std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
  }
};

TEST_F(ClerkPassTest, PromptsOnceForASenderWithEnoughOldMailNoRuleTakes) {
  SetClerk(1, 3, 3);
  AddFromRule(*config_, "*@covered.test", FALSE);  // disabled, still counts as taking the mail
  Deliver("", "Ann Lee <ann@x.test>", "a1", 10);
  Deliver("", "Ann Lee <ANN@X.test>", "a2", 9);  // the same address in other letter case
  Deliver("", "Ann Lee <ann@x.test>", "a3", 2);  // too young
  Deliver("", "Ann Lee <ann@x.test>", "a4", 8);
  Deliver("", "Ann Lee <ann@x.test>", "a5", 8);
  Deliver("", "Bob <bob@y.test>", "b1", 20);
  Deliver("", "Bob <bob@y.test>", "b2", 20);
  for (int i = 0; i < 4; ++i) Deliver("", "News <news@covered.test>", "n" + std::to_string(i), 30);

  ASSERT_TRUE(config_->ProcessClerk(NULL));
  ASSERT_TRUE(config_->ProcessClerk(NULL));  // the same object never asks twice

  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].count, 3);
  EXPECT_TRUE(g_calls[0].prompt);
  EXPECT_FALSE(g_calls[0].sent);
  EXPECT_EQ(PromptCount(), "1\r");
  std::vector<std::string> log = LogMessages();
  EXPECT_NE(std::find(log.begin(), log.end(), "   Found 3 messages from ANN@X.TEST"), log.end());
}

TEST_F(ClerkPassTest, SentMailCountsForItsOneRecipientOnly) {
  SetClerk(1, 2, 3);
  config_->CompleteOwnAddresses();
  const char* me = "Test User <test.user@example.com>";
  Deliver("Sent Items", me, "s1", 10, true, "Hi", "Carl <carl@z.test>");
  Deliver("Sent Items", me, "s2", 10, true, "Hi", "Dora <dora@z.test>, Carl <carl@z.test>");
  Deliver("Sent Items", me, "s3", 10, true, "Hi", "Dora <dora@z.test>, Carl <carl@z.test>");
  Deliver("Sent Items", me, "s4", 10, true, "Hi", "Carl <CARL@z.test>");

  ASSERT_TRUE(config_->ProcessClerk(NULL));

  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_TRUE(g_calls[0].sent);
  EXPECT_EQ(g_calls[0].address, "carl@z.test");
  EXPECT_EQ(g_calls[0].count, 2);
}

TEST_F(ClerkPassTest, PromptLimitEndsTheFolderAndAMissingCountFileSilencesTheClerk) {
  SetClerk(1, 1, 1);
  Deliver("", "ann@x.test", "a", 10);
  Deliver("", "bob@y.test", "b", 10);
  Deliver("", "cid@z.test", "c", 10);

  ASSERT_TRUE(config_->ProcessClerk(NULL));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(PromptCount(), "2\r");  // the refused second attempt is counted too
  std::vector<std::string> log = LogMessages();
  EXPECT_NE(std::find(log.begin(), log.end(), "   Reached clerk prompt limit"), log.end());

  g_calls.clear();
  std::filesystem::remove(root_.Path() / "drive_c/Data/ZB - Clerk Prompt.dat");
  config_->m_ClerkAddressesHandled.RemoveAll();
  config_->m_Clerk.nPromptLimitAmount = 5;
  ASSERT_TRUE(config_->ProcessClerk(NULL));
  EXPECT_TRUE(g_calls.empty());

  config_->ResetClerkPromptCount();
  ASSERT_TRUE(config_->ProcessClerk(NULL));
  EXPECT_EQ(g_calls.size(), 3u);
}

// A "Run Now" runs with its own values while the configuration's own say the clerk is off;
// without a rule each further message of the correspondent asks again, a created rule stops it.
TEST_F(ClerkPassTest, AutomaticRunWithItsOwnValuesActsUntilARuleTakesTheMail) {
  SetClerk(0, 10, 3);
  for (int i = 0; i < 4; ++i) Deliver("", "Ann <ann@x.test>", "a" + std::to_string(i), 10);
  CClerkRunSettings run = config_->GetClerkRunSettings();
  run.nPromptType = 2;
  run.nPromptAmount = 2;
  run.bAutoRemoveBrackets = TRUE;

  ASSERT_TRUE(config_->ProcessClerk(NULL));
  EXPECT_TRUE(g_calls.empty());

  ASSERT_TRUE(config_->ProcessClerk(NULL, &run));
  ASSERT_EQ(g_calls.size(), 3u);
  for (const ClerkCall& call : g_calls) {
    EXPECT_FALSE(call.prompt);
    EXPECT_TRUE(call.removeBrackets);
  }
  EXPECT_EQ(g_calls[2].count, 4);

  g_calls.clear();
  g_makeRule = true;
  ASSERT_TRUE(config_->ProcessClerk(NULL, &run));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].count, 2);

  EXPECT_EQ(config_->m_Clerk.nPromptType, 0);
  EXPECT_EQ(config_->m_Clerk.nPromptAmount, 10);
  EXPECT_FALSE(config_->m_Clerk.bAutoRemoveBrackets);
}

TEST_F(ClerkPassTest, ExaminedMessageGetsTheClerksReport) {
  SetClerk(1, 2, 3);
  AddFromRule(*config_, "*@covered.test", TRUE);
  Deliver("", "Ann <ann@x.test>", "Hello ann", 10);
  Deliver("", "Ann <ann@x.test>", "Again ann", 10);
  Deliver("", "News <news@covered.test>", "Digest", 10);
  ASSERT_TRUE(config_->m_InboxFolder.UpdateMessages(NULL));
  for (int i = 0; i < config_->m_InboxFolder.GetMessageCount(); ++i) {
    CMapiMessage* message = config_->m_InboxFolder.GetMessage(i);
    if (message->m_strSubject != "Again ann") config_->m_ClerkExamineList.SetAt(message->m_EntryID.ToHex(), message->m_strSubject);
  }
  config_->m_InboxFolder.ClearMessages();
  static int s_notices = 0;
  s_notices = 0;
  config_->m_pfnShowMessageHook = [](const CString& text) {
    EXPECT_TRUE(text.IsEmpty());
    ++s_notices;
  };

  ASSERT_TRUE(config_->ProcessClerk(NULL));

  EXPECT_EQ(s_notices, 1);
  EXPECT_EQ(config_->m_ClerkExamineList.GetCount(), 0);
  std::string report = ShownReport();
  for (const char* part :
       {"Interactive Clerk is examining the message:\nHello ann\n", "This message was received from: ANN@X.TEST\n",
        "Interactive Clerk is examining the message:\nDigest\n",
        "This message will not be included because it passed the conditions and/or exceptions of your Management "
        "Rule:\nRule: ",
        "\n\nNumber of old messages found received from \"ANN@X.TEST\": 2\nInteractive Clerk setting: 2"})
    EXPECT_NE(report.find(part), std::string::npos) << part << "\n---\n" << report;
  EXPECT_EQ(report.find("received from: NEWS@COVERED.TEST"), std::string::npos) << report;
}

// Per call of the hook below: the address and the subjects offered.
std::vector<std::string> g_offered;
// Per call of the hook below, from the first: the message that leaves the Inbox meanwhile.
std::vector<std::string> g_movedOnCall;

// The first correspondents' windows delete their messages (they leave the list) while a message
// of another correspondent, counted already, leaves the folder: g_movedOnCall names it per call.
BOOL TakeMessagesAndMoveOne(CConfigZB* config, CMapiFolder*, CMapiMessagePtrArray* messages, BOOL, BOOL,
                            const CClerkRunSettings&) {
  std::string offered((*messages)[0]->m_strSenderAddress);
  for (INT_PTR i = 0; i < messages->GetSize(); ++i) offered += " " + std::string((*messages)[i]->m_strSubject);
  g_offered.push_back(offered);
  if (g_offered.size() > g_movedOnCall.size()) return FALSE;
  messages->RemoveAll();
  CMapiFolder& inbox = config->m_InboxFolder;
  EXPECT_TRUE(inbox.UpdateMessages(NULL));
  BOOL bMoved = FALSE;
  for (int i = 0; i < inbox.GetMessageCount() && !bMoved; ++i) {
    if (inbox.GetMessage(i)->m_strSubject != g_movedOnCall[g_offered.size() - 1].c_str()) continue;
    bMoved = inbox.MoveMessage(inbox.GetMessage(i), &config->m_DeletedItemsFolder, 0, TRUE, FALSE, TRUE);
  }
  EXPECT_TRUE(bMoved) << g_movedOnCall[g_offered.size() - 1];
  inbox.ClearMessages();
  return FALSE;
}

// With a Management Rule in the list, whether it is enabled or not, the pass opens every old
// message at its turn to test it; without one it opens a received message only when its
// correspondent's count matters. Either way the same messages count and are offered.
struct RuleCase {
  const char* name;
  int nRules;
  BOOL bEnabled;
};
const RuleCase kRuleCases[] = {{"NoRule", 0, FALSE}, {"EnabledRule", 1, TRUE}, {"DisabledRule", 1, FALSE}};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class ClerkGoneMessagesTest : public ClerkPassTest, public ::testing::WithParamInterface<RuleCase> {
 protected:
  void SetUp() override {
    ClerkPassTest::SetUp();
    SetClerk(1, 2, 9);
    ASSERT_TRUE(config_->m_DeletedItemsFolder.IsOpen());
    // A rule that takes none of the mail below.
    for (int r = 0; r < GetParam().nRules; ++r) AddFromRule(*config_, "*@covered.test", GetParam().bEnabled);
    config_->m_pfnClerkHook = TakeMessagesAndMoveOne;
    g_offered.clear();
    g_movedOnCall.clear();
  }
  int Logged(const std::string& line) {
    std::vector<std::string> log = LogMessages();
    return int(std::count(log.begin(), log.end(), line));
  }
  int FailuresLogged() {
    std::vector<std::string> log = LogMessages();
    return int(std::count_if(log.begin(), log.end(),
                             [](const std::string& line) { return line.rfind("Clerk Totals Folder: ", 0) == 0; }));
  }
};

// What counts is what is still there when the count matters: a message that left the folder since
// it was counted is neither counted nor offered, and messages the window took out of its list no
// longer count for their correspondent. a1 leaves during Bob's prompt, after its turn: Ann is
// asked about at a3, with a2 and a3, whether the pass opened a1 at its turn or not.
TEST_P(ClerkGoneMessagesTest, MessagesGoneOrTakenOutLeaveTheCount) {
  g_movedOnCall = {"a1"};
  const char* const mail[][2] = {{"Bob <bob@y.test>", "b1"}, {"Ann <ann@x.test>", "a1"}, {"Bob <bob@y.test>", "b2"},
                                 {"Ann <ann@x.test>", "a2"}, {"Ann <ann@x.test>", "a3"}, {"Bob <bob@y.test>", "b3"},
                                 {"Bob <bob@y.test>", "b4"}};
  for (const auto& m : mail) Deliver("", m[0], m[1], 10);

  ASSERT_TRUE(config_->ProcessClerk(NULL));

  EXPECT_EQ(g_offered, (std::vector<std::string>{"bob@y.test b1 b2", "ann@x.test a2 a3"}));
  // b4 finds Bob at 2 again, as b1 and b2 no longer count; Ann reaches 2 only at a3.
  EXPECT_EQ(Logged("   Found 2 messages from BOB@Y.TEST"), 2);
  EXPECT_EQ(Logged("   Found 2 messages from ANN@X.TEST"), 1);
  EXPECT_EQ(FailuresLogged(), 1);
}

// A message looked at once is looked at again after a later prompt: Ann falls short at a2 (a1 has
// gone), a2 leaves during Carl's prompt, and Ann is asked about only at a4, with a3 and a4.
TEST_P(ClerkGoneMessagesTest, MessageGoneDuringALaterPromptLeavesTheCount) {
  g_movedOnCall = {"a1", "a2"};
  const char* const mail[][2] = {{"Bob <bob@y.test>", "b1"},   {"Ann <ann@x.test>", "a1"},
                                 {"Bob <bob@y.test>", "b2"},   {"Ann <ann@x.test>", "a2"},
                                 {"Carl <carl@z.test>", "c1"}, {"Carl <carl@z.test>", "c2"},
                                 {"Ann <ann@x.test>", "a3"},   {"Ann <ann@x.test>", "a4"}};
  for (const auto& m : mail) Deliver("", m[0], m[1], 10);

  ASSERT_TRUE(config_->ProcessClerk(NULL));

  EXPECT_EQ(g_offered, (std::vector<std::string>{"bob@y.test b1 b2", "carl@z.test c1 c2", "ann@x.test a3 a4"}));
  EXPECT_EQ(Logged("   Found 2 messages from ANN@X.TEST"), 1);
  EXPECT_EQ(FailuresLogged(), 2);
}

INSTANTIATE_TEST_SUITE_P(NoneOrOneRule, ClerkGoneMessagesTest, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(ClerkFolderName, MostFrequentNameWithoutItsBracketedParts) {
  struct Case {
    std::vector<const char*> names;
    BOOL bRemove;
    const char* expected;
  } cases[] = {
      {{"Ann Lee (Sales) Jr"}, TRUE, "Ann Lee Jr"},
      {{"Ann Lee (Sales) Jr"}, FALSE, "Ann Lee (Sales) Jr"},
      {{"Ann Lee [HQ]"}, TRUE, "Ann Lee"},
      {{"(Team) Ann"}, TRUE, "Ann"},
      {{"Ann (x) Lee [y] Jr"}, TRUE, "Ann Lee Jr"},
      {{"Ann (a) (b) Lee"}, TRUE, "Ann (b) Lee"},
      {{"Ann ) Lee (Sales"}, TRUE, "Ann ) Lee (Sales"},
      {{"Bob", "Ann", "Ann"}, TRUE, "Ann"},
      {{"Bob", "Ann", "Ann", "Bob"}, TRUE, "Bob"},
      {{"(x)"}, TRUE, ""},
  };
  for (const Case& c : cases) {
    std::vector<CMapiMessage> messages(c.names.size());
    CMapiMessagePtrArray list;
    for (size_t i = 0; i < c.names.size(); ++i) {
      messages[i].m_strSenderName = c.names[i];
      list.Add(&messages[i]);
    }
    EXPECT_EQ(std::string(CConfigZB::MakeClerkFolderName(list, FALSE, c.bRemove)), c.expected) << c.names[0];
  }
  CMapiMessage sent;
  sent.m_strSenderName = "Test User";
  sent.m_Recipients.SetSize(1);
  sent.m_Recipients[0].m_strDisplayName = "Carl [Home]";
  CMapiMessagePtrArray list;
  list.Add(&sent);
  EXPECT_EQ(std::string(CConfigZB::MakeClerkFolderName(list, TRUE, TRUE)), "Carl");
}

}  // namespace
