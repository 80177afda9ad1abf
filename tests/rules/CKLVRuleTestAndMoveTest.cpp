// The rule test on messages of the stand-in store (switches, read state, age against a frozen
// clock, conditions and exceptions, with the report word for word), and the move into the
// rule's folder or its "Received"/"Sent" subfolder with one history line per move.
#include <vector>

#include "corelib/StringUtils.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/win/Clock.h"
#include "rules/CKLVRule.h"
#include "tests/rules/RuleTestFixture.h"

namespace {

using zbtest::LongValue;
using zbtest::MessageRecipe;

// Each rule's report in these tests opens with this block: a line break, 71 dashes and another
// line break.
const CString kLine = "\n" + CString('-', 71) + "\n";

// Pairs a rule with a message that passes it: SetUpRule and Invoice agree by default, so a test
// changes one setting or one property and sees what that alone does to the result.
class RuleTestAndMove : public zbtest::RuleTest {
 protected:
  // A rule for read messages at least 7 days old with "invoice" in the subject, unless High.
  void SetUpRule(CKLVRule& rule) {
    // InitConditions comes before the FindCondition and FindException lookups, whose entries are
    // then filled in place. It leaves the age unit at 1 (days) and the read state at 0 (read
    // messages), which the reports below rely on.
    rule.InitConditions();
    rule.m_strDescription = "Invoices";
    rule.m_bOwnAge = TRUE;
    rule.m_nAmount = 7;
    CKLVRuleCondition* subject = rule.FindCondition(4);
    // An entry takes part in the test once its m_bInUse is set; the words alone do not switch it
    // on.
    subject->m_bInUse = TRUE;
    subject->m_strWords = "invoice";
    CKLVRuleCondition* high = rule.FindException(8);
    high->m_bInUse = TRUE;
    high->m_strWords = "High";
  }
  // The defaults make a message that is read, of normal importance (1) and never answered. The
  // delivery time decides its age against the frozen clock, which stands at noon on 15 March 2024.
  std::unique_ptr<CMapiMessage> Invoice(CTime delivered, LONG flags = MSGFLAG_READ, LONG importance = 1,
                                        LONG verb = 0) {
    // The capital letter matters: the rule looks for "invoice", so a passing test also shows that
    // the match ignores case.
    MessageRecipe recipe{"Invoice 42"};
    recipe.senderName = "Ann Lee";
    recipe.senderAddress = "ann@x.com";
    recipe.recipients = {{"Me", "me@example.com", MAPI_TO}};
    recipe.delivered = delivered;
    recipe.props = {LongValue(PR_MESSAGE_FLAGS, flags), LongValue(PR_IMPORTANCE, importance)};
    // A verb of 0 leaves the property off the message entirely, so the rule meets a message
    // without it and not one holding a zero.
    if (verb != 0) recipe.props.push_back(LongValue(PR_LAST_VERB_EXECUTED, verb));
    return Make(recipe);
  }
  BOOL RunTest(CKLVRule& rule, CMapiMessage* message, CString* report) {
    // The rule writes its report into the caller's string, so the trace is cleared again before
    // returning and no later call writes there. The report may be null when a test needs just the
    // result.
    rule.SetTraceText(report);
    // These stand for the caller's default age of 30 days. A rule from SetUpRule has its own age
    // of 7 days and must ignore them: a message 10 days old would fail against 30.
    int unit = 1, amount = 30;
    BOOL result = rule.Test(&session_wrapper_, message, FALSE, nullptr, &unit, &amount, FALSE, nullptr);
    rule.ClearTraceText();
    return result;
  }
};

TEST_F(RuleTestAndMove, PassingRuleReportsEveryStep) {
  CKLVRule rule;
  SetUpRule(rule);
  auto message = Invoice(CTime(2024, 3, 5, 12, 0, 0));
  CString report, steps;
  rule.SetTraceText(&report);
  int unit = 1, amount = 30;
  // Called directly and not through RunTest, because this test also collects the step lines in the
  // last argument.
  ASSERT_TRUE(rule.Test(&session_wrapper_, message.get(), FALSE, nullptr, &unit, &amount, FALSE, &steps));
  EXPECT_EQ(report, kLine + "Testing rule: 'Invoices'..."
                            "\n\n     Setting: This rule processes read messages."
                            "\nThis Message: This message is read."
                            "\n   Pass/Fail: PASSED"
                            "\n\n     Setting: This rule processes messages that are older than 7 days."
                            "\nThis Message: This message is 10 days old."
                            "\n   Pass/Fail: PASSED"
                            "\n\n   Condition: with 'invoice' in the subject"
                            "\nThis Message: This message has the subject 'Invoice 42'."
                            "\n   Pass/Fail: PASSED"
                            // a complete importance entry shows its filled text, without "except "
                            "\n\n   Exception: marked as 'High' importance"
                            "\nThis Message: This message has the importance: Normal."
                            "\n   Pass/Fail: PASSED");
  // Only conditions write step lines; exceptions are evaluated without them.
  EXPECT_EQ(steps, Stamp() + ": * Done");
}

// Most rows change one thing in a passing rule or message. "Too young" was delivered at 13:00 on 8
// March, 6 days and 23 hours before the clock, and counts as 6 whole days. "No date" lowers the
// limit to 0 hours, so the failure comes from the 1984 date being taken as no date and not from
// the age.
TEST_F(RuleTestAndMove, FailingStepsEndTheTest) {
  struct {
    const char* name;
    std::function<void(CKLVRule&)> change;
    CTime delivered;
    LONG flags, importance, verb;
    const char* tail;  // the report from its last "Setting:" on
  } rows[] = {
      {"disabled", [](CKLVRule& r) { r.m_bEnabled = FALSE; }, CTime(2024, 3, 5, 12, 0, 0), MSGFLAG_READ, 1, 0,
       "\n     Setting: This rule is not enabled.\n   Pass/Fail: FAILED"},
      {"expired", [](CKLVRule& r) { r.m_bExpired = TRUE; }, CTime(2024, 3, 5, 12, 0, 0), MSGFLAG_READ, 1, 0,
       "\n     Setting: This rule has expired.\n   Pass/Fail: FAILED"},
      {"unread", nullptr, CTime(2024, 3, 5, 12, 0, 0), 0, 1, 0,
       "\n\n     Setting: This rule processes read messages.\nThis Message: This message is unread.\n   Pass/Fail: "
       "FAILED"},
      {"too young", nullptr, CTime(2024, 3, 8, 13, 0, 0), MSGFLAG_READ, 1, 0,
       "\n\n     Setting: This rule processes messages that are older than 7 days.\nThis Message: This message is "
       "only 6 days old.\n   Pass/Fail: FAILED"},
      {"future", nullptr, CTime(2024, 3, 16, 12, 0, 0), MSGFLAG_READ, 1, 0,
       "\n\n     Setting: This rule processes messages that are older than 7 days.\nThis Message: This message has a "
       "date that is later than the current date.\n   Pass/Fail: FAILED"},
      {"no date", [](CKLVRule& r) { r.m_nAgeUnit = 0, r.m_nAmount = 0; }, CTime(1984, 12, 31, 12, 0, 0),
       MSGFLAG_READ, 1, 0,
       "\n\n     Setting: This rule processes messages that are older than 0 hours.\nThis Message: This message does "
       "not have a delivery/creation date associated with it.\n   Pass/Fail: FAILED"},
      {"not replied", [](CKLVRule& r) { r.m_nReadState = 3; }, CTime(2024, 3, 5, 12, 0, 0), MSGFLAG_READ, 1, 104,
       "\n\n     Setting: This rule processes replied to messages.\nThis Message: This message has not been replied "
       "to.\n   Pass/Fail: FAILED"},
      {"exception", nullptr, CTime(2024, 3, 5, 12, 0, 0), MSGFLAG_READ, 2, 0,
       "\n\n   Exception: marked as 'High' importance\nThis Message: This message has the importance: "
       "High.\n   Pass/Fail: FAILED"},
      {"unknown unit", [](CKLVRule& r) { r.m_nAgeUnit = 5; }, CTime(2024, 3, 5, 12, 0, 0), MSGFLAG_READ, 1, 0,
       "\n\n     Setting: This rule processes messages that are older than %d"},
  };
  for (const auto& row : rows) {
    CKLVRule rule;
    SetUpRule(rule);
    // A row with nullptr holds an empty function, which must not be called; such rows fail through
    // the message alone.
    if (row.change) row.change(rule);
    auto message = Invoice(row.delivered, row.flags, row.importance, row.verb);
    CString report;
    EXPECT_FALSE(RunTest(rule, message.get(), &report)) << row.name;
    CString tail = row.tail;
    // Comparing the end of the report proves that the test stopped at the failing step: any text
    // written after it would break the match.
    EXPECT_EQ(report.Right(tail.GetLength()), tail) << row.name << ": " << LPCTSTR(report);
  }
}

// Read state 0 takes read messages, 1 unread, 2 both, 3 replied to (verbs 102 and 103) and 4 takes
// verb 104. An unknown state such as 7 fails even though the message meets the rest of the rule.
// The age limit is inclusive: exactly 7 days passes.
TEST_F(RuleTestAndMove, RepliesReadStatesAndWholeDays) {
  struct {
    LONG readState, flags, verb;
    CTime delivered;
    BOOL expected;
  } rows[] = {
      {3, MSGFLAG_READ, 102, CTime(2024, 3, 5, 12, 0, 0), TRUE},  // a reply to the sender alone counts too
      {3, MSGFLAG_READ, 103, CTime(2024, 3, 5, 12, 0, 0), TRUE},
      {4, MSGFLAG_READ, 104, CTime(2024, 3, 5, 12, 0, 0), TRUE},
      {1, 0, 0, CTime(2024, 3, 5, 12, 0, 0), TRUE},
      {2, 0, 0, CTime(2024, 3, 5, 12, 0, 0), TRUE},
      {0, MSGFLAG_READ, 0, CTime(2024, 3, 8, 12, 0, 0), TRUE},  // exactly 7 days
      {7, MSGFLAG_READ, 0, CTime(2024, 3, 5, 12, 0, 0), FALSE},
  };
  for (const auto& row : rows) {
    CKLVRule rule;
    SetUpRule(rule);
    rule.m_nReadState = row.readState;
    auto message = Invoice(row.delivered, row.flags, 1, row.verb);
    EXPECT_EQ(RunTest(rule, message.get(), nullptr), row.expected) << row.readState << "/" << row.verb;
  }
  // Without its own age the rule takes the caller's.
  CKLVRule rule;
  // A fresh rule has m_bOwnAge off, so TestAge reads the unit and amount passed in.
  rule.InitConditions();
  auto message = Invoice(CTime(2024, 3, 8, 13, 0, 0));
  int unit = 1, days = 7, hours = 0;
  // The message is 6 days and 23 hours old. It fails against 7 days, yet passes with the same
  // amount of 7 once the unit is 0, hours.
  EXPECT_FALSE(rule.TestAge(message.get(), &unit, &days));
  EXPECT_TRUE(rule.TestAge(message.get(), &hours, &days));
}

TEST_F(RuleTestAndMove, CalendarMonthsAgainstTheEndOfMarch) {
  // The virtual clock takes microseconds, hence the factor on the seconds from GetTime. This
  // replaces the fixture's 15 March with a day that February does not have.
  platform::Clock::MakeVirtual(CTime(2024, 3, 31, 12, 0, 0).GetTime() * 1000000);
  CKLVRule rule;
  rule.InitConditions();
  rule.m_bOwnAge = TRUE;
  // Unit 2 counts calendar months: the month number is lowered and the day of the month kept, with
  // surplus days running on into the next month.
  rule.m_nAgeUnit = 2;
  rule.m_nAmount = 1;
  // The cut-off is "31 February", that is 2 March at noon in this leap year.
  auto early = Invoice(CTime(2024, 3, 2, 11, 0, 0)), late = Invoice(CTime(2024, 3, 2, 13, 0, 0));
  // Null pointers are allowed here because the rule has its own age and does not need the
  // caller's.
  EXPECT_TRUE(rule.TestAge(early.get(), nullptr, nullptr));
  EXPECT_FALSE(rule.TestAge(late.get(), nullptr, nullptr));
  // Fourteen months before noon on 31 March 2024 is noon on 31 January 2023, so 30 January is old
  // enough and 1 February is not.
  rule.m_nAmount = 14;  // two years back across the turn of the year
  auto old = Invoice(CTime(2023, 1, 30, 12, 0, 0)), newer = Invoice(CTime(2023, 2, 1, 12, 0, 0));
  EXPECT_TRUE(rule.TestAge(old.get(), nullptr, nullptr));
  EXPECT_FALSE(rule.TestAge(newer.get(), nullptr, nullptr));
}

// ---- Moves --------------------------------------------------------------------------------

std::vector<CString> g_History;
// Copies the line's text, since the pointer belongs to the rule. The callback is set for the class
// and not for one rule, so the list it fills is global too.
void RecordMove(CKLVRule*, CMapiMessage*, CString* line) { g_History.push_back(*line); }

// Sets up a rule whose target is the folder "Target" and a source folder "Rules", and collects the
// history lines that moves produce.
class RuleMove : public RuleTestAndMove {
 protected:
  void SetUp() override {
    RuleTestAndMove::SetUp();
    // The list outlives a single test, so lines from an earlier one must go before the counts
    // below mean anything.
    g_History.clear();
    CKLVRule::SetMoveCallback(&RecordMove);
    rule_.InitConditions();
    Wrap(rule_.m_TargetFolder, MakeFolder("Target"), "Target");
    Wrap(source_, folder_, "Rules");
    // Wrap takes over the pointer without adding a reference. The base fixture still holds
    // folder_, so source_ needs a reference of its own to give up in Close.
    folder_->AddRef();
  }
  void TearDown() override {
    // The callback is shared by all rules, so it is removed first. The folders are then closed
    // before the base TearDown, the reverse of the order in SetUp.
    CKLVRule::SetMoveCallback(nullptr);
    rule_.CloseFolders();
    rule_.m_TargetFolder.Close();
    source_.Close();
    RuleTestAndMove::TearDown();
  }
  void Wrap(CMapiFolder& folder, LPMAPIFOLDER raw, const char* name) {
    folder.m_pFolder = raw;
    // Any temporary BinaryProp returns lives until the end of the statement, so the pointer stays
    // valid while the bytes are read.
    folder.m_EntryID.AppendBytes(reinterpret_cast<const BYTE*>(zbtest::BinaryProp(raw, PR_ENTRYID).data()),
                                 int(zbtest::BinaryProp(raw, PR_ENTRYID).size()), TRUE);
    folder.m_strName = name;
  }
  int CountIn(const char* name, LPMAPIFOLDER parent) {
    // MakeFolder opens the folder of that name if it exists already, so the count comes from the
    // store itself and not from anything the rule remembers. A null parent means the default
    // place, where SetUp made "Target".
    LPMAPIFOLDER folder = MakeFolder(name, parent);
    LPMAPITABLE table = nullptr;
    ULONG count = 0;
    folder->GetContentsTable(0, &table);
    table->GetRowCount(0, &count);
    table->Release();
    folder->Release();
    return int(count);
  }
  BOOL Move(CMapiMessage* message, BOOL sentByMe, BOOL useSubfolders, CString* log) {
    CString received = "Received", sent = "Sent To";
    // With useSubfolders set, sentByMe chooses between the two names; without it the message goes
    // straight into the target. The log may be null.
    return rule_.Execute(&session_wrapper_, &source_, message, sentByMe, useSubfolders, &received, &sent, log);
  }
  CKLVRule rule_;
  CMapiFolder source_;
};

TEST_F(RuleMove, MovesIntoTheTargetWithOneHistoryLine) {
  auto message = Invoice(CTime(2024, 3, 5, 12, 0, 0));
  CString log;
  ASSERT_TRUE(Move(message.get(), FALSE, FALSE, &log)) << LPCTSTR(log);
  EXPECT_EQ(log, "Moving message to mail folder: Target; Message moved");
  EXPECT_EQ(CountIn("Target", nullptr), 1);
  ASSERT_EQ(g_History.size(), 1u);
  CStringArray f;
  SplitString(g_History[0], "$$$", f);
  // The fields checked are the time (0), sender (2), recipient (3), subject (4), source path (5),
  // action (6) and destination path (7).
  ASSERT_EQ(f.GetSize(), 8);
  CBinaryValue when;
  // The frozen clock makes the time of the move predictable, so the field can be compared exactly.
  when.WriteDate(Now());
  EXPECT_EQ(f[0], when.ToHex());
  EXPECT_EQ(f[2], "Ann Lee");
  EXPECT_EQ(f[3], "Me");
  EXPECT_EQ(f[4], "Invoice 42");
  // The folder fields hold paths such as "Projects / Target", so the tests search for a name
  // within them.
  EXPECT_NE(f[5].Find("Rules"), -1);
  EXPECT_EQ(f[6], "Moved");
  EXPECT_NE(f[7].Find("Target"), -1);
}

// The history names folders as they are now: a folder renamed since an earlier move, or one
// whose parent was renamed since, is recorded under its new path, not the path first found.
TEST_F(RuleMove, HistoryFollowsRenamedFoldersAndTheirParents) {
  CMapiFolder projects;
  Wrap(projects, MakeFolder("Projects"), "Projects");
  // SetUp's target is closed before the same wrapper is filled again with a folder of that name
  // below "Projects".
  rule_.m_TargetFolder.Close();
  Wrap(rule_.m_TargetFolder, MakeFolder("Target", projects.m_pFolder), "Target");
  auto first = Invoice(CTime(2024, 3, 5, 12, 0, 0)), second = Invoice(CTime(2024, 3, 5, 12, 0, 0));
  auto third = Invoice(CTime(2024, 3, 5, 12, 0, 0));
  ASSERT_TRUE(Move(first.get(), FALSE, FALSE, nullptr));
  ASSERT_TRUE(rule_.m_TargetFolder.Rename("Renamed target")) << rule_.m_TargetFolder.GetStatusText();
  ASSERT_TRUE(source_.Rename("Renamed rules")) << source_.GetStatusText();
  ASSERT_TRUE(Move(second.get(), FALSE, FALSE, nullptr));
  // The parent is renamed through a wrapper the rule knows nothing of, so the new path can appear
  // in the third line only if it is looked up again for that move.
  ASSERT_TRUE(projects.Rename("Old projects")) << projects.GetStatusText();
  ASSERT_TRUE(Move(third.get(), FALSE, FALSE, nullptr));
  // This wrapper is local to the test, and TearDown does not close it.
  projects.Close();
  ASSERT_EQ(g_History.size(), 3u);
  CStringArray lines[3];
  for (size_t i = 0; i < 3; ++i) SplitString(g_History[i], "$$$", lines[i]);
  EXPECT_NE(lines[0][7].Find("Projects / Target"), -1) << LPCTSTR(lines[0][7]);
  EXPECT_NE(lines[1][7].Find("Projects / Renamed target"), -1) << LPCTSTR(lines[1][7]);
  EXPECT_NE(lines[1][5].Find("Renamed rules"), -1) << LPCTSTR(lines[1][5]);
  EXPECT_NE(lines[2][7].Find("Old projects / Renamed target"), -1) << LPCTSTR(lines[2][7]);
}

TEST_F(RuleMove, ReceivedAndSentSubfoldersAreMadeOnceAndRecordTheirOwnPaths) {
  auto first = Invoice(CTime(2024, 3, 5, 12, 0, 0)), second = Invoice(CTime(2024, 3, 5, 12, 0, 0));
  auto mine = Invoice(CTime(2024, 3, 5, 12, 0, 0));
  CString log;
  ASSERT_TRUE(Move(first.get(), FALSE, TRUE, &log)) << LPCTSTR(log);
  EXPECT_EQ(log, "Checking/creating received folder 'Received; ; Moving message to mail folder: Received; Message moved");
  // Emptied so that the next comparison sees the second move's steps alone.
  log.Empty();
  ASSERT_TRUE(Move(second.get(), FALSE, TRUE, &log));
  EXPECT_EQ(log, "Moving message to mail folder: Received; Message moved");  // the cache serves
  ASSERT_TRUE(Move(mine.get(), TRUE, TRUE, nullptr));
  LPMAPIFOLDER target = MakeFolder("Target");
  EXPECT_EQ(CountIn("Received", target), 2);
  EXPECT_EQ(CountIn("Sent To", target), 1);
  target->Release();
  ASSERT_EQ(g_History.size(), 3u);
  CStringArray received, sent;
  SplitString(g_History[1], "$$$", received);
  SplitString(g_History[2], "$$$", sent);
  EXPECT_NE(received[7].Find("Received"), -1) << LPCTSTR(received[7]);
  EXPECT_NE(sent[7].Find("Sent To"), -1) << LPCTSTR(sent[7]);
}

TEST_F(RuleMove, AFailedMoveLeavesTheMessageAndRecordsNothing) {
  auto message = Invoice(CTime(2024, 3, 5, 12, 0, 0));
  // Makes the store refuse the copy behind the move, so the failure arises after the folder was
  // found and the first log step written.
  platform::MapiFaults::Arm("IMAPIFolder::CopyMessages", MAPI_E_NO_ACCESS);
  CString log;
  EXPECT_FALSE(Move(message.get(), FALSE, FALSE, &log));
  EXPECT_TRUE(g_History.empty());
  EXPECT_EQ(CountIn("Target", nullptr), 0);
  EXPECT_EQ(log.Find("Moving message to mail folder: Target; "), 0);
  EXPECT_NE(log.Find(rule_.m_Status.GetText()), -1);
  // An empty status text would be found in any log, so the search above proves something only
  // together with this check.
  EXPECT_FALSE(rule_.m_Status.GetText().IsEmpty());

  // A subfolder that cannot be made stops the move before it starts.
  platform::MapiFaults::Arm("IMAPIFolder::CreateFolder", MAPI_E_NO_ACCESS);
  log.Empty();
  EXPECT_FALSE(Move(message.get(), FALSE, TRUE, &log));
  // The log starts with the creation step, and the history is still empty: the message does not
  // fall back to the target folder itself.
  EXPECT_EQ(log.Find("Checking/creating received folder 'Received; "), 0);
  EXPECT_TRUE(g_History.empty());
}

TEST_F(RuleMove, SubjectsWithSeparatorsCannotShiftTheHistoryFields) {
  MessageRecipe recipe{"Hi$$$there\r\nyou"};
  recipe.senderName = "Eve$$$";
  auto message = Make(recipe);
  ASSERT_TRUE(Move(message.get(), FALSE, FALSE, nullptr));
  ASSERT_EQ(g_History.size(), 1u);
  CStringArray f;
  SplitString(g_History[0], "$$$", f);
  ASSERT_EQ(f.GetSize(), 8);
  // A field ending in "$$" would join the separator after it, and "Eve$$" plus "$$$" would split
  // right after "Eve". The last character therefore becomes a space.
  EXPECT_EQ(f[2], "Eve$ ");
  // Inside a text "$$$" shrinks to "$$", and the carriage return and line feed become one space
  // each, which keeps the record on one line.
  EXPECT_EQ(f[4], "Hi$$there  you");
}

}  // namespace
