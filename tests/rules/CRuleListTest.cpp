// The rule list: the rules file read and written with its settings lines, flags, owners and
// unreadable lines; rules moved whole and removed; the two-pass search for a message's rule.
#include "rules/CRuleList.h"

#include "corelib/CFileSystem.h"
#include "platform/mfc/CFile.h"
#include "dialogs/framework/CKLVListCtrl.h"
#include "platform/win/WinCommCtrl.h"
#include "tests/rules/RuleTestFixture.h"

namespace {

using zbtest::LongValue;
using zbtest::MessageRecipe;

// The configuration's side of the rules file.
class FakeConfig : public CRulesFileOwner {
 public:
  // Stores the pair as "key=value", so one string comparison later checks both parts of a settings
  // line the list has passed on.
  BOOL SetKeyValue(CString key, CString value) override {
    keys.Add(key + "=" + value);
    return TRUE;
  }
  // A fixed line in place of real settings. Save has to put it ahead of the list's own lines,
  // which is why the round trip expects it at index 0.
  void WriteRulesFileKeys(CStringArray& lines) override { lines.Add("RULES SETTING%$%YES"); }
  void WriteLog(const CString& message, LPCTSTR) override { log.Add(message); }
  CStringArray keys;
  CStringArray log;
};

const char kPath[] = "C:\\Data\\ZB - Test - Management Rules.dat";

class RuleListTest : public zbtest::RuleTest {
 protected:
  // ASSERT_TRUE needs a function that returns void, and its failure leaves only this helper: the
  // calling test runs on with whatever file is there.
  void Write(std::vector<CString> lines) {
    CFileSystem files;
    files.MakeDirectory("C:\\Data");
    CStringArray all;
    for (const CString& line : lines) all.Add(line);
    ASSERT_TRUE(files.WriteLines(kPath, all, TRUE, FALSE));
  }
  CStringArray Read() {
    CFileSystem files;
    CStringArray lines;
    files.ReadLines(kPath, lines, FALSE, 0);
    return lines;
  }
  // Builds a rule that reads without error: the ID is the fourth field and the name the fifth,
  // with "$$$" between fields, so separators in a row stand for empty fields. Tests that need
  // conditions or actions set them on the rule object afterwards.
  static CString RuleText(const char* name, const char* id) {
    return CString("ZB6$$$1$$$0$$$") + id + "$$$" + name + "$$$1$$$30$$$0$$$0$$$$$$$$$$$$0$$$0";
  }
  FakeConfig config_;
  CRuleList list_;
};

TEST_F(RuleListTest, MissingFileGivesAnEmptyList) {
  // Set to the opposite of the expected value, so the check below proves that Load resets the flag
  // even when there is no file to read.
  list_.m_bSuspended = TRUE;
  // A missing file counts as success; a caller can't tell it from an empty list by the return
  // value.
  EXPECT_TRUE(list_.Load(kPath, &session_wrapper_, &config_));
  EXPECT_EQ(list_.GetCount(), 0);
  EXPECT_FALSE(list_.m_bSuspended);
  EXPECT_TRUE(list_.m_bEmail);
}

TEST_F(RuleListTest, LoadAndSaveRoundTrip) {
  const CString unreadable = "RULE %$%ZB6$$$1$$$0$$$ID$$$broken$$$1$$$30$$$0$$$0$$$$$$$$$F$$$3$$$4";
  // The lower-case "y" and the upper-case "N" are chosen on purpose: the first must leave the list
  // active, the second must switch the e-mail flag off from its default of TRUE.
  Write({"DEFAULT AGE%$%14", "SUSPEND%$%y", "E-MAIL%$%N", "RULE %$%" + RuleText("First", "AAAA"),
         "RULE Admin%$%" + RuleText("Second", "BBBB"), "RULE no separator", unreadable, "LONELY KEY"});
  ASSERT_TRUE(list_.Load(kPath, &session_wrapper_, &config_));
  ASSERT_EQ(list_.GetCount(), 2);
  EXPECT_EQ(list_.GetRule(0)->m_strOwner, "");
  EXPECT_EQ(list_.GetRule(1)->m_strOwner, "Admin");
  EXPECT_EQ(list_.GetRule(1)->m_strDescription, "Second");
  EXPECT_FALSE(list_.m_bSuspended);  // only "Y" suspends
  EXPECT_FALSE(list_.m_bEmail);
  // The list keeps SUSPEND and E-MAIL for itself and hands on the key it doesn't know. "LONELY
  // KEY" has no separator and doesn't reach the configuration.
  ASSERT_EQ(config_.keys.GetSize(), 1);
  EXPECT_EQ(config_.keys[0], "DEFAULT AGE=14");
  ASSERT_EQ(config_.log.GetSize(), 2);
  // Find has to return 0, so the entry must begin with this sentence but may carry more text after
  // it.
  EXPECT_EQ(config_.log[1].Find("Could not read a rule of the file '" + CString(kPath) + "'; its line is kept as it is."),
            0);

  // Load left the flag FALSE, so the "SUSPEND%$%Y" expected below can come only from the list's
  // present state and not from the text that was read.
  list_.m_bSuspended = TRUE;
  ASSERT_TRUE(list_.Save(kPath, &config_));
  CStringArray lines = Read();
  // One line from the configuration, two flags, two rules and two kept rule lines make 1 + 2 + 2 +
  // 2 = 7. DEFAULT AGE is missing because the fake configuration writes just its own fixed line,
  // and "LONELY KEY" is dropped because only RULE lines are kept.
  ASSERT_EQ(lines.GetSize(), 7);
  EXPECT_EQ(lines[0], "RULES SETTING%$%YES");
  EXPECT_EQ(lines[1], "SUSPEND%$%Y");
  EXPECT_EQ(lines[2], "E-MAIL%$%N");
  EXPECT_EQ(lines[3], "RULE %$%" + RuleText("First", "AAAA"));
  EXPECT_EQ(lines[4], "RULE Admin%$%" + RuleText("Second", "BBBB"));
  EXPECT_EQ(lines[5], "RULE no separator");  // kept, not erased
  EXPECT_EQ(lines[6], unreadable);

  // Read again, the unreadable line is not logged a second time and still survives.
  ASSERT_TRUE(list_.Load(kPath, &session_wrapper_, &config_));
  EXPECT_EQ(config_.log.GetSize(), 2);
  ASSERT_TRUE(list_.Save(kPath, &config_));
  EXPECT_EQ(Read()[6], unreadable);
}

// Damaged and hostile rule lines neither stop the load nor change on the next save: each is
// kept and written back byte for byte, a NUL byte and the line end included.
TEST_F(RuleListTest, DamagedRuleLinesAreKeptByteForByte) {
  // The one line here that yields a rule, which is why the count after loading must be exactly 1.
  const std::string good = std::string("RULE %$%") + LPCTSTR(RuleText("First", "AAAA"));
  // 2147483648 is one more than a signed 32-bit number can hold, and 3000000000 is beyond it too.
  // The line with the NUL passes its length of 33, because a std::string made from the bare
  // literal would end after the 24 characters before the NUL.
  const std::string damaged[] = {
      "RULE %$%ZB6$$$1$$$0$$$ID$$$N$$$1$$$30$$$0$$$0$$$$$$$$$F$$$2147483648$$$4$$$ZB6###0###0###x",
      "RULE %$%ZB6$$$1$$$0$$$ID$$$N$$$1$$$30$$$3000000000$$$0$$$$$$$$$F",
      "RULE %$%030100000000",
      "RULE %$%03ffffff7f00",
      std::string("RULE %$%ZB6$$$1$$$0$$$ID\0tail$$$N", 33),
      "RULE %$%ZB6$$$1$$$0$$$ID$$$ends in its own CR\r",
  };
  std::string file = good + "\r\n";
  for (const std::string& line : damaged) file += line + "\r\n";
  {
    // The inner block ends the life of the CFile, which closes the file before Load opens it.
    CFileSystem files;
    files.MakeDirectory("C:\\Data");
    CFile out(kPath, CFile::modeCreate | CFile::modeWrite);
    // A pointer and a length are written instead of text lines, so the NUL and the extra CR reach
    // the disk unchanged.
    out.Write(file.data(), UINT(file.size()));
  }
  ASSERT_TRUE(list_.Load(kPath, &session_wrapper_, &config_));
  ASSERT_EQ(list_.GetCount(), 1);
  ASSERT_TRUE(list_.Save(kPath, &config_));

  CFile in(kPath, CFile::modeRead);
  std::string saved(size_t(in.GetLength()), '\0');
  in.Read(saved.data(), UINT(saved.size()));
  in.Close();
  std::string unread;
  for (const std::string& line : damaged) unread += line + "\r\n";
  // size() is unsigned: without this check a file that came out too short would make the
  // subtraction below wrap round to a huge offset.
  ASSERT_GE(saved.size(), unread.size());
  // The kept lines form the end of the file, after settings and rules, in the order they were
  // read. Comparing just the tail leaves the settings lines in front out of it. The last line must
  // end in CR CR LF, its own CR before the line end.
  EXPECT_EQ(saved.substr(saved.size() - unread.size()), unread);
  EXPECT_NE(saved.find(good + "\r\n"), std::string::npos);

  // Read again, the file gives the same rules and the same unread lines.
  CRuleList again;
  // A fresh list is used, so nothing remembered from the first load can hide a line that changed
  // on disk.
  ASSERT_TRUE(again.Load(kPath, &session_wrapper_, &config_));
  EXPECT_EQ(again.GetCount(), 1);
  ASSERT_EQ(again.m_UnreadLines.GetSize(), list_.m_UnreadLines.GetSize());
  for (INT_PTR i = 0; i < again.m_UnreadLines.GetSize(); ++i)
    EXPECT_TRUE(again.m_UnreadLines[i] == list_.m_UnreadLines[i]) << i;
}

TEST_F(RuleListTest, UnwritableFileFails) {
  CFileSystem files;
  files.MakeDirectory("C:\\Data");
  // A folder of the same name makes opening the file for writing fail without any need for access
  // rights.
  files.MakeDirectory(kPath);  // a folder where the file should be
  EXPECT_FALSE(list_.Save(kPath, &config_));
  EXPECT_FALSE(list_.m_Status.GetText().IsEmpty());
  // The bare sentence isn't enough: the status text has to say something more than that the write
  // failed.
  EXPECT_NE(list_.m_Status.GetText(), "Could not write the file '" + CString(kPath) + "'.");
}

TEST_F(RuleListTest, AddRuleFromStringChecksTheText) {
  EXPECT_NE(list_.AddRuleFromString(&session_wrapper_, "ZB", RuleText("One", "ID1")), nullptr);
  // The text breaks off after three fields. The call gives a null pointer and must add nothing, so
  // the count below is still 1, and the reason is left in m_Status.
  EXPECT_EQ(list_.AddRuleFromString(&session_wrapper_, "ZB", "ZB6$$$1$$$0"), nullptr);
  ASSERT_EQ(list_.GetCount(), 1);
  EXPECT_EQ(list_.GetRule(0)->m_strOwner, "ZB");
  EXPECT_EQ(list_.m_Status.GetText(), "The rule appears to be invalid or corrupt.");
  // A rule made in the program whose ID the list holds already gets another.
  list_.m_Rules.SetSize(2);
  // This rule was put in by resizing the array, past the checks of AddRuleFromString, so a
  // duplicate ID can arise here.
  list_.GetRule(1)->m_strID = "ID1";
  list_.MakeIDUnique(*list_.GetRule(1));
  EXPECT_NE(list_.GetRule(1)->m_strID, "ID1");
  EXPECT_EQ(list_.GetRule(1)->m_strID.GetLength(), 20);
}

TEST_F(RuleListTest, MovingARuleTakesItsFolderOwnerAndActionsAlong) {
  for (const char* name : {"First", "Second", "Third"}) {
    // Name, ID and owner are all set to the same word, so a field left behind by a move shows up
    // at once as a mismatch.
    CKLVRule* rule = list_.AddRuleFromString(&session_wrapper_, name, RuleText(name, name));
    rule->m_TargetFolder.m_pFolder = MakeFolder(name);
    rule->m_FixedDate = CTime(2020, 1, 1, 0, 0, 0);
  }
  // Only the middle rule gets an action. The counts of 1 and 0 after the move then show that the
  // actions went with their rule and that nothing stayed in the old place.
  list_.GetRule(1)->m_Actions.SetSize(1);
  CKLVRule* moved = nullptr;
  // The first rule can't go up and the last can't go down; both calls return 0, as does the one
  // for a rule that isn't in the list.
  EXPECT_EQ(list_.MoveRuleUp(list_.GetRule(0), &session_wrapper_, &moved), 0);
  EXPECT_EQ(list_.MoveRuleDown(list_.GetRule(2), &session_wrapper_, &moved), 0);
  CKLVRule stranger;
  EXPECT_EQ(list_.MoveRuleUp(&stranger, &session_wrapper_, &moved), 0);

  // Remembered before the move, because the very same folder pointer has to turn up in the rule's
  // new place.
  IMAPIFolder* secondFolder = list_.GetRule(1)->m_TargetFolder.m_pFolder;
  // The order becomes Second, First, Third. The moved rule has a new address, which comes back
  // through the last argument; the pointer passed in now refers to a different rule.
  EXPECT_EQ(list_.MoveRuleUp(list_.GetRule(1), &session_wrapper_, &moved), 1);
  EXPECT_EQ(moved, list_.GetRule(0));
  EXPECT_EQ(moved->m_strDescription, "Second");
  EXPECT_EQ(moved->m_strOwner, "Second");
  EXPECT_EQ(moved->m_TargetFolder.m_pFolder, secondFolder);
  EXPECT_EQ(moved->m_Actions.GetSize(), 1);
  EXPECT_EQ(list_.GetRule(1)->m_strDescription, "First");
  EXPECT_EQ(list_.GetRule(1)->m_Actions.GetSize(), 0);

  // First goes from index 1 to 2, giving Second, Third, First, so the removal below takes out
  // Third.
  EXPECT_EQ(list_.MoveRuleDown(list_.GetRule(1), &session_wrapper_, &moved), 1);
  EXPECT_EQ(moved, list_.GetRule(2));
  EXPECT_EQ(moved->m_strDescription, "First");

  list_.RemoveRule(list_.GetRule(1), NULL);
  ASSERT_EQ(list_.GetCount(), 2);
  EXPECT_EQ(list_.GetRule(1)->m_strDescription, "First");
  list_.CloseAllFolders();
}

// The rules window's list keeps rule addresses as item data; a removal moves the later rules
// down, and their items follow them.
TEST_F(RuleListTest, RemovingARuleRepointsTheItemsOfTheWindowsList) {
  for (const char* name : {"A", "B", "C"}) list_.AddRuleFromString(&session_wrapper_, "", RuleText(name, name));
  // The list view class has to be registered before a window of that class can be created.
  InitCommonControls();
  HWND window = CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP | LVS_REPORT, 0, 0, 200, 100, NULL, NULL, NULL, NULL);
  ASSERT_NE(window, nullptr);
  // FromHandle only wraps the handle and doesn't own the window, hence the explicit DestroyWindow
  // at the end.
  CKLVListCtrl items(CWnd::FromHandle(window));
  for (int i = 0; i < 3; ++i) {
    items.GetListCtrl()->InsertItem(i, "rule");
    items.SetItemData(i, list_.GetRule(i));
  }
  // Removing B deletes item 1 and moves C from index 2 to index 1. The item of C still holds the
  // address of index 2 until RemoveRule gives it the new one.
  list_.RemoveRule(list_.GetRule(1), window);
  ASSERT_EQ(items.GetItemCount(), 2);
  EXPECT_EQ(items.GetItemData(0), list_.GetRule(0));
  EXPECT_EQ(items.GetItemData(1), list_.GetRule(1));
  EXPECT_EQ(static_cast<CKLVRule*>(items.GetItemData(1))->m_strDescription, "C");
  DestroyWindow(window);
}

TEST_F(RuleListTest, FindMatchingRuleLooksAtToFirstThenAtAllRecipients) {
  // Rule 0 wants Bob among the recipients, rule 1 the word "report"; both pass for a message
  // to Bob about a report, so the first in the list wins.
  CKLVRule* toBob = list_.AddRuleFromString(&session_wrapper_, "", RuleText("Bob", "R0"));
  // Conditions are looked up by number, not by position: 1 is the one for recipients, 3 the one
  // for the sender and 4 the one for words in the subject.
  CKLVRuleCondition* sentTo = toBob->FindCondition(1);
  sentTo->m_bInUse = TRUE;
  CMailUser* bob = sentTo->m_People.AddUser();
  bob->m_strEmailAddress = "bob@y.org";
  CKLVRule* words = list_.AddRuleFromString(&session_wrapper_, "", RuleText("Report", "R1"));
  words->FindCondition(4)->m_bInUse = TRUE;
  words->FindCondition(4)->m_strWords = "report";

  MessageRecipe recipe{"Monthly report"};
  // This is 439 days before the fixture's frozen time of 15 March 2024, so the message has the
  // same age on every run.
  recipe.delivered = CTime(2023, 1, 1, 0, 0, 0);
  recipe.props = {LongValue(PR_MESSAGE_FLAGS, MSGFLAG_READ)};
  recipe.recipients = {{"Bob", "bob@y.org", MAPI_TO}};
  auto toMessage = Make(recipe);
  int unit = 1, amount = 30;
  CKLVRule* found = nullptr;
  CString report;
  ASSERT_TRUE(list_.FindMatchingRule(&session_wrapper_, toMessage.get(), TRUE, nullptr, &unit, &amount, &found, FALSE,
                                     &report, nullptr));
  EXPECT_EQ(found, list_.GetRule(0));
  const CString processed = "\n\n      Result: This message will be processed by this rule.";
  // Only the end of the report is compared, so the trace lines of the individual conditions may
  // change without breaking this test.
  EXPECT_EQ(report.Right(processed.GetLength()), processed);

  // Bob only in Cc: pass 1 finds nothing for rule 0 (To only) and rule 1 does not fit the
  // subject; pass 2 tries rule 0 again with all recipients.
  recipe.subject = "Lunch";
  recipe.recipients = {{"Ann", "ann@x.com", MAPI_TO}, {"Bob", "bob@y.org", MAPI_CC}};
  auto ccMessage = Make(recipe);
  report.Empty();
  ASSERT_TRUE(list_.FindMatchingRule(&session_wrapper_, ccMessage.get(), TRUE, nullptr, &unit, &amount, &found, FALSE,
                                     &report, nullptr));
  EXPECT_EQ(found, list_.GetRule(0));
  const CString rule = "\n" + CString('-', 71) + "\n";
  // 56 is the length of the "will not be processed" sentence and the separator has 73 characters:
  // 71 dashes and two line feeds. The tail shows a rule failing just before the second pass
  // accepts rule 0.
  EXPECT_EQ(report.Right(processed.GetLength() + rule.GetLength() + 56),
            "Result: This message will not be processed by this rule." + rule + processed);

  // A disabled rule is tested (and reported) only when asked for, and never passes.
  list_.GetRule(0)->m_bEnabled = FALSE;
  // Rule 1 is still enabled but wants "report" in a message about "Lunch", so with rule 0 disabled
  // nothing is left to match.
  EXPECT_FALSE(list_.FindMatchingRule(&session_wrapper_, ccMessage.get(), TRUE, nullptr, &unit, &amount, &found, FALSE,
                                      nullptr, nullptr));
  // The pointer still held rule 0 from the call before; a search without a match has to reset it.
  EXPECT_EQ(found, nullptr);
  CString trace;
  list_.SetTraceText(&trace);
  EXPECT_FALSE(list_.FindMatchingRule(&session_wrapper_, ccMessage.get(), TRUE, nullptr, &unit, &amount, &found, TRUE,
                                      nullptr, nullptr));
  // The list belongs to the fixture and outlives the local string, so it must let go of the
  // address before the test returns.
  list_.ClearTraceText();
  EXPECT_NE(trace.Find("Testing rule: 'Bob'...\n     Setting: This rule is not enabled.\n   Pass/Fail: FAILED"), -1);
}

TEST_F(RuleListTest, KnownSendersAreFoundByAddressNotByChosenName) {
  CKLVRule* rule = list_.AddRuleFromString(&session_wrapper_, "", RuleText("Partner", "P"));
  rule->m_bEnabled = FALSE;  // enabled and expired do not matter here
  rule->FindCondition(3)->m_bInUse = TRUE;
  rule->FindCondition(3)->m_strWords = "partner.com";
  MessageRecipe real{"Hi"}, spoof{"Hi"};
  real.senderName = "Someone";
  real.senderAddress = "someone@partner.com";
  // The chosen name contains the rule's words while the address doesn't, so a search that looked
  // at the name would wrongly accept this message.
  spoof.senderName = "partner.com support";
  spoof.senderAddress = "spam@junk.biz";
  auto realMessage = Make(real), spoofMessage = Make(spoof);
  EXPECT_TRUE(list_.IsSenderInAnyRule(&session_wrapper_, realMessage.get()));
  EXPECT_FALSE(list_.IsSenderInAnyRule(&session_wrapper_, spoofMessage.get()));
}

}  // namespace
