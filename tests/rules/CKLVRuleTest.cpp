// Management Rules: the stored text form and its limits, the older binary form, outside text
// with separators, descriptions and names, and the identifier generator behind rule IDs.
#include "rules/CKLVRule.h"

#include <set>

#include "corelib/CBinaryValue.h"
#include "corelib/StringUtils.h"
#include "platform/mfc/CListBox.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinWindows.h"
#include "platform/win/Clock.h"
#include "rules/CCodeGenerator.h"
#include "tests/rules/RuleTestFixture.h"

namespace {

using zbtest::MessageRecipe;

CStringArray Fields(const CString& text) {
  CStringArray f;
  SplitString(text, "$$$", f);
  return f;
}

TEST(RuleString, NewRuleWrittenAtOnce) {
  CKLVRule rule;
  rule.InitConditions();
  CString text;
  ASSERT_TRUE(rule.ToString(text));
  CStringArray f = Fields(text);
  ASSERT_EQ(f.GetSize(), 14);
  EXPECT_EQ(text, "ZB6$$$1$$$0$$$" + rule.m_strID + "$$$$$$1$$$30$$$0$$$0$$$$$$$$$$$$0$$$0");
}

TEST(RuleString, FieldCountsThatRead) {
  const CString head = "ZB6$$$1$$$0$$$ID$$$Name$$$0$$$5$$$1$$$1$$$00ab$$$01cd$$$Folder";
  const CString words = "4$$$ZB6###0###0###urgent";
  struct {
    CString text;
    BOOL ok;
  } rows[] = {
      {head, TRUE},                                             // no conditions stored
      {"ZB6$$$1$$$0$$$ID$$$Name$$$0$$$5$$$1$$$1$$$00ab$$$01cd", FALSE},  // 11 fields
      {head + "$$$1$$$4", FALSE},                               // ends after the condition's type
      {head + "$$$1$$$" + words, TRUE},                         // no exception count
      {head + "$$$1$$$" + words + "$$$1$$$" + words, TRUE},
      {head + "$$$1$$$" + words + "$$$1$$$" + words + "$$$x", FALSE},  // a field too many
      {head + "$$$1$$$" + words + "$$$2$$$" + words, FALSE},
      {head + "$$$1$$$7$$$ZB6###0###0###x", FALSE},             // a type that is not offered
      {head + "$$$1$$$4$$$ZB6###urgent", FALSE},                // a condition of the wrong shape
      // Numbers past an int are unreadable, never wrapped (a wrapped count once aborted the load).
      {head + "$$$2147483648$$$" + words, FALSE},
      {head + "$$$4294967289$$$" + words, FALSE},
      {head + "$$$1$$$" + words + "$$$4294967289$$$" + words, FALSE},
      {head + "$$$4294967300$$$" + words, FALSE},
      {"ZB6$$$1$$$0$$$ID$$$Name$$$0$$$5$$$3000000000$$$1$$$00ab$$$01cd$$$Folder", FALSE},
      {head + "$$$1$$$11$$$ZB6###3000000000###0###1", FALSE},   // a size condition's number
      {head + "$$$1$$$25$$$ZB6###zz###07d3070e090500", FALSE},  // a date span with an unreadable date
      {head + "$$$1$$$25$$$ZB6###07d307###07d3070e090500", FALSE},
  };
  for (const auto& row : rows) {
    CKLVRule rule;
    EXPECT_EQ(rule.FromString(row.text, nullptr), row.ok) << row.text;
    if (!row.ok) {
      EXPECT_EQ(rule.m_Status.GetText(), "The rule appears to be invalid or corrupt.");
    }
  }
  CKLVRule rule;
  ASSERT_TRUE(rule.FromString(head + "$$$1$$$" + words + "$$$1$$$" + words, nullptr));
  EXPECT_TRUE(rule.m_bEnabled);
  EXPECT_EQ(rule.m_nAgeUnit, 0);
  EXPECT_EQ(rule.m_nAmount, 5);
  EXPECT_EQ(rule.m_nReadState, 1);
  EXPECT_TRUE(rule.m_bOwnAge);
  EXPECT_EQ(rule.m_TargetFolder.m_EntryID.ToHex(), "00ab");
  EXPECT_EQ(rule.m_TargetFolder.m_strName, "Folder");
  ASSERT_TRUE(rule.HasConditionType(4));
  EXPECT_EQ(rule.FindCondition(4)->m_strWords, "urgent");
  EXPECT_TRUE(rule.FindException(4)->m_bInUse);
  EXPECT_EQ(rule.FindException(4)->m_strDescription, "except with %specific words% in the $subject$");
  CString again;
  rule.ToString(again);
  EXPECT_EQ(again, head + "$$$1$$$" + words + "$$$1$$$" + words);

  for (const char* flag : {"Y", "true"}) {
    CKLVRule disabled;
    ASSERT_TRUE(disabled.FromString("ZB6$$$" + CString(flag) + "$$$0$$$ID$$$N$$$1$$$30$$$0$$$0$$$$$$$$$F", nullptr));
    EXPECT_FALSE(disabled.m_bEnabled) << flag;
  }
}

// Reads the text into a rule, writes it, and reads that into `second`: what is written must read
// and be written the same again.
void ExpectWrittenTheSameAgain(const CString& text, CKLVRule& second) {
  CKLVRule first;
  ASSERT_TRUE(first.FromString(text, nullptr)) << text << "\n" << first.m_Status.GetText();
  CString written, again;
  first.ToString(written);
  ASSERT_TRUE(second.FromString(written, nullptr)) << written;
  second.ToString(again);
  EXPECT_EQ(again, written);
}

// Whatever reads is written so that it reads the same again.
TEST(RuleString, WhatIsWrittenReadsTheSameAgain) {
  const CString head = "ZB6$$$1$$$0$$$ID$$$Name$$$0$$$2147483647$$$4$$$1$$$00ab$$$01cd$$$Folder";
  for (const CString& condition : {CString("25$$$ZB6###07b00101010101###07d3070e090500"),  // 1968: a fallback
                                   CString("25$$$ZB6###07d3070e090500###07d4070e090500"),
                                   CString("11$$$ZB6###2147483647###0###1")}) {
    CKLVRule second;
    ExpectWrittenTheSameAgain(head + "$$$1$$$" + condition, second);
    EXPECT_EQ(second.m_nAmount, 2147483647);
  }
}

// A correspondent's name with the rule string's separator in it, as the clerk would make a rule
// of it: name, folder and person survive a save and a load and the rule means the same.
class RuleStringOutsideText : public zbtest::RuleTest {};

TEST_F(RuleStringOutsideText, SenderNameWithSeparatorsKeepsItsMeaning) {
  CKLVRule rule;
  rule.InitConditions();
  rule.m_strDescription = "A$$$0";
  rule.m_TargetFolder.m_strName = "A$$$0";
  CKLVRuleCondition* from = rule.FindCondition(0);
  from->m_bInUse = TRUE;
  CMailUser* person = from->m_People.AddUser();
  person->m_strDisplayName = "A$$$0%%%x###";
  person->m_strAddressType = "SMTP";
  person->m_strEmailAddress = "a@x.com";
  rule.m_nReadState = 2;
  CString text;
  rule.ToString(text);

  CKLVRule loaded;
  ASSERT_TRUE(loaded.FromString(text, nullptr)) << text;
  EXPECT_EQ(loaded.m_strDescription, "A$$0");
  EXPECT_EQ(loaded.m_TargetFolder.m_strName, "A$$0");
  ASSERT_TRUE(loaded.HasFromCondition());
  ASSERT_EQ(loaded.FindCondition(0)->m_People.GetUserCount(), 1);
  EXPECT_EQ(loaded.FindCondition(0)->m_People.GetUser(0)->m_strEmailAddress, "a@x.com");
  for (int i = 0; i < 21; ++i) EXPECT_FALSE(loaded.m_Exceptions[i].m_bInUse);

  MessageRecipe fromA{"Old"}, fromB{"Old"};
  fromA.senderAddress = "a@x.com";
  fromB.senderAddress = "b@x.com";
  fromA.delivered = fromB.delivered = CTime(2023, 1, 1, 0, 0, 0);
  auto a = Make(fromA), b = Make(fromB);
  int unit = 1, amount = 30;
  EXPECT_TRUE(loaded.Test(&session_wrapper_, a.get(), FALSE, nullptr, &unit, &amount, FALSE, nullptr));
  EXPECT_FALSE(loaded.Test(&session_wrapper_, b.get(), FALSE, nullptr, &unit, &amount, FALSE, nullptr));
}

// ---- Older binary form --------------------------------------------------------------------

// Writer of the binary property form that earlier versions stored (version 4).
class PropForm {
 public:
  PropForm& Long(ULONG tag, LONG value) {
    Tag(tag);
    bytes_.AppendLong(value);
    return *this;
  }
  PropForm& Text(ULONG tag, const char* text) {
    Tag(tag);
    Chars(text);
    return *this;
  }
  PropForm& Texts(ULONG tag, std::vector<const char*> texts) {
    Tag(tag);
    bytes_.AppendLong(LONG(texts.size()));
    for (const char* t : texts) Chars(t);
    return *this;
  }
  CString Hex() const {
    CBinaryValue out;
    BYTE version = 4;
    out.AppendBytes(&version, 1, TRUE);
    out.AppendLong(count_);
    out.AppendBytes(bytes_.GetData(), bytes_.GetSize(), FALSE);
    return out.ToHex();
  }

 private:
  void Tag(ULONG tag) {
    bytes_.AppendLong(LONG(tag));
    ++count_;
  }
  void Chars(const char* text) { bytes_.AppendBytes(reinterpret_cast<const BYTE*>(text), int(strlen(text)) + 1, FALSE); }
  CBinaryValue bytes_;
  LONG count_ = 0;
};

CString Rows(std::vector<PropForm> rows) {
  CBinaryValue out;
  BYTE version = 3;
  out.AppendBytes(&version, 1, TRUE);
  out.AppendLong(LONG(rows.size()));
  for (const PropForm& row : rows) {
    CString hex = row.Hex();
    out.AppendBytes(reinterpret_cast<const BYTE*>(LPCTSTR(hex)), hex.GetLength() + 1, FALSE);
  }
  return out.ToHex();
}

TEST(RuleOlderForm, RuleConditionActionAndExceptionRows) {
  PropForm rule;
  rule.Long(0x6000000B, 1).Long(0x60010003, 2).Long(0x60020003, 3).Long(0x60030003, 1).Long(0x60080003, 1);
  rule.Text(0x6009001E, "OLDID").Text(0x600B001E, "Archive");
  PropForm from;
  from.Long(PR_ROW_TYPE, 0).Long(0x60050003, 0).Long(0x60180003, 0);
  from.Texts(0x6011101E, {"Ann Lee"}).Texts(0x6012101E, {"SMTP"}).Texts(0x6013101E, {"ann@x.com"});
  from.Texts(0x6017101E, {"ann@x.com$$$ann.lee@x.com"});
  PropForm action;
  action.Long(PR_ROW_TYPE, 1).Long(0x60050003, 1);
  PropForm except;
  except.Long(PR_ROW_TYPE, 2).Long(0x60050003, 4).Long(0x6004000B, 0).Long(0x6005000B, 0).Text(0x6006001E, "urgent");
  const CString hex = Rows({rule, from, action, except});

  CKLVRule r;
  ASSERT_TRUE(r.FromString(hex, nullptr)) << r.m_Status.GetText();
  EXPECT_TRUE(r.m_bEnabled);
  EXPECT_EQ(r.m_nAgeUnit, 2);
  EXPECT_EQ(r.m_nAmount, 3);
  EXPECT_EQ(r.m_nReadState, 1);
  EXPECT_TRUE(r.m_bOwnAge);
  EXPECT_EQ(r.m_strDescription, "Untitled");
  EXPECT_EQ(r.m_strID, "OLDID");
  EXPECT_EQ(r.m_TargetFolder.m_strName, "Archive");
  ASSERT_TRUE(r.HasFromCondition());
  CMailUser* ann = r.FindCondition(0)->m_People.GetUser(0);
  EXPECT_EQ(ann->m_strDisplayName, "Ann Lee");
  EXPECT_EQ(ann->m_Addresses.GetCount(), 2);
  ASSERT_EQ(r.m_Actions.GetSize(), 1);
  EXPECT_EQ(r.m_Actions[0].m_strDescription, "delete the message");
  EXPECT_EQ(r.m_Actions[0].m_nValue, 1);  // no value stored
  EXPECT_TRUE(r.m_Actions[0].m_bMovesMessage);
  EXPECT_TRUE(r.FindException(4)->m_bInUse);
  EXPECT_EQ(r.FindException(4)->m_strWords, "urgent");

  // Rows without a kind, of an unknown kind, or none at all.
  PropForm noKind;
  noKind.Long(0x60050003, 4);
  PropForm badKind;
  badKind.Long(PR_ROW_TYPE, 5).Long(0x60050003, 4);
  for (const CString& bad : {Rows({rule, noKind}), Rows({rule, badKind})}) {
    CKLVRule failed;
    EXPECT_FALSE(failed.FromString(bad, nullptr));
    EXPECT_EQ(failed.m_Status.GetText(), "The file appears to be corrupted.");
  }
  // Texts that do not carry the whole rule: rows announced but missing (the rule would move
  // every message of its age), a row cut inside its values, an empty rule row.
  const CString cut = hex.Left(Rows({rule}).GetLength());  // four rows announced, the first there
  CString shortRow = Rows({rule, except});
  shortRow = shortRow.Left(shortRow.GetLength() - 14) + "00";  // the last row's text ends early
  for (const CString& bad : {cut, shortRow, CString("030100000000"),
                             CString("03ffffff7f00"), CString("0302000000") + Rows({rule}).Mid(10)}) {
    CKLVRule failed;
    EXPECT_FALSE(failed.FromString(bad, nullptr)) << bad;
    EXPECT_EQ(failed.m_Status.GetText(), "The file appears to be corrupted.") << bad;
  }
  CKLVRule empty;
  EXPECT_FALSE(empty.FromString("00", nullptr));
  EXPECT_EQ(empty.m_Status.GetText(), "No information was found in the file.");
  // A move action without a folder that can be found stops the read with the entry's text.
  PropForm move;
  move.Long(PR_ROW_TYPE, 1).Long(0x60050003, 0);
  CKLVRule noFolder;
  EXPECT_FALSE(noFolder.FromString(Rows({rule, move}), nullptr));
}

// The text form reads numbers without a sign, so an older rule holding a negative one would
// be saved as another rule: it is unreadable. The same rule with the number positive reads and
// is written so that it reads the same again.
TEST(RuleOlderForm, NegativeNumbersAreUnreadableWhereTheyWouldBeSavedAsOthers) {
  const auto rule = [](LONG readState, LONG amount, LONG ageUnit) {
    PropForm row;
    row.Long(0x6000000B, 1).Long(0x60010003, ageUnit).Long(0x60020003, amount).Long(0x60030003, readState);
    return row;
  };
  const auto size = [](LONG maximum, LONG minimum, LONG unit) {
    PropForm row;
    row.Long(PR_ROW_TYPE, 0).Long(0x60050003, 11).Long(0x60010003, maximum).Long(0x60020003, minimum);
    row.Long(0x60030003, unit);
    return row;
  };
  const auto from = [](LONG choice) {
    PropForm row;
    row.Long(PR_ROW_TYPE, 0).Long(0x60050003, 0).Long(0x60180003, choice);
    row.Texts(0x6011101E, {"Ann Lee"}).Texts(0x6012101E, {"SMTP"}).Texts(0x6013101E, {"ann@x.com"});
    return row;
  };
  const std::vector<std::pair<std::vector<PropForm>, std::vector<PropForm>>> cases = {
      {{rule(-1241456639, 30, 1)}, {rule(1241456639, 30, 1)}},  // a read state no save keeps
      {{rule(0, -5, 1)}, {rule(0, 5, 1)}},
      {{rule(0, 5, -1)}, {rule(0, 5, 1)}},
      {{rule(0, 5, 1), size(-1, 0, 0)}, {rule(0, 5, 1), size(1, 0, 0)}},
      {{rule(0, 5, 1), size(9, -1, 0)}, {rule(0, 5, 1), size(9, 1, 0)}},
      {{rule(0, 5, 1), size(9, 0, -1)}, {rule(0, 5, 1), size(9, 0, 1)}},
      {{rule(0, 5, 1), from(-2)}, {rule(0, 5, 1), from(2)}},
  };
  for (const auto& [negative, positive] : cases) {
    CKLVRule refused;
    EXPECT_FALSE(refused.FromString(Rows(negative), nullptr)) << Rows(negative);
    CKLVRule reread;
    ExpectWrittenTheSameAgain(Rows(positive), reread);
  }
}

TEST(RuleOlderForm, AnIncompleteActionMakesTheRuleIncomplete) {
  CKLVRule rule;
  rule.InitConditions();
  rule.m_Actions.SetSize(1);
  rule.m_Actions[0].SetType(0, nullptr, "");
  rule.m_Actions[0].m_bInUse = TRUE;
  EXPECT_TRUE(rule.IsIncomplete());
  EXPECT_EQ(rule.GetStatus(), 2);
  rule.m_bExpired = TRUE;
  EXPECT_EQ(rule.GetStatus(), 3);
  CKLVRuleAction send;
  send.SetType(6, nullptr, "C:\\Reports");
  EXPECT_EQ(send.m_strExtraText, "C:\\Reports\\E-Mail\\");
  CKLVRuleAction mark;
  mark.SetType(4, nullptr, "");
  EXPECT_EQ(mark.m_nType, 4);
  EXPECT_EQ(mark.m_ChoiceList.GetSize(), 3);
  EXPECT_EQ(mark.m_strDescription, "mark message as %importance%");
}

// ---- Descriptions -------------------------------------------------------------------------

CKLVRule DescribedRule() {
  CKLVRule rule;
  rule.InitConditions();
  CKLVRuleCondition* from = rule.FindCondition(0);
  from->m_bInUse = TRUE;
  CMailUser* ann = from->m_People.AddUser();
  ann->m_strDisplayName = "Ann Lee";
  CKLVRuleCondition* subject = rule.FindCondition(4);
  subject->m_bInUse = TRUE;
  subject->m_strWords = "urgent";
  return rule;
}

TEST(RuleDescription, CopyTakesWhatTheTextHoldsAndTheFolderName) {
  CKLVRule source = DescribedRule();
  source.m_strOwner = "Admin";
  source.m_TargetFolder.m_strName = "Lists";
  CKLVRule copy;
  ASSERT_TRUE(copy.CopyFrom(nullptr, source));
  EXPECT_EQ(copy.m_strID, source.m_strID);
  EXPECT_EQ(copy.FindCondition(4)->m_strWords, "urgent");
  EXPECT_EQ(copy.m_TargetFolder.m_strName, "Lists");
  EXPECT_EQ(copy.m_strOwner, "");
}

TEST(RuleDescription, DisplayNamesFromConditions) {
  CKLVRule rule = DescribedRule();
  EXPECT_EQ(rule.GetDisplayName(), "from 'Ann Lee'     and with ''urgent'' in the subject");
  rule.FindCondition(4)->m_bInUse = FALSE;
  CKLVRuleCondition* except = rule.FindException(4);
  except->m_bInUse = TRUE;
  except->m_strWords = "urgent";
  EXPECT_EQ(rule.GetDisplayName(), "from 'Ann Lee'except with %'urgent'% in the subject");
  except->m_strWords = CString('x', 40);
  EXPECT_EQ(rule.GetDisplayName(), "from 'Ann Lee'except with %'" + CString('x', 32) + "...");
  CKLVRule unnamed;
  unnamed.InitConditions();
  EXPECT_EQ(unnamed.GetDisplayName(), "Untitled");
  unnamed.m_strDescription = "Mine";
  EXPECT_EQ(unnamed.GetDisplayName(), "Mine");
}

TEST(RuleDescription, OneLineWithoutMarkersOrPeople) {
  zbtest::ScopedTestRoot root;  // the list box lives on this machine's desktop
  CKLVRule rule = DescribedRule();
  rule.m_bOwnAge = TRUE;
  rule.m_nAgeUnit = 2;
  rule.m_nAmount = 3;
  rule.m_nReadState = 2;
  CString text;
  rule.Describe(nullptr, FALSE, &text, " ", FALSE);
  EXPECT_EQ(text,
            "Move messages I have read or not read with 'urgent' in the subject to the folder <UNKNOWN FOLDER> when "
            "they are at least 3 days old");
  EXPECT_EQ(rule.m_DescriptionItems.GetSize(), 3);
  rule.m_bOwnAge = FALSE;
  rule.m_TargetFolder.m_strName = "Lists";
  rule.Describe(nullptr, TRUE, &text, "|", TRUE);
  EXPECT_EQ(text,
            "Move messages I have read or not read|from %Ann Lee%|with %'urgent'% in the $subject$|to the folder "
            "Lists|when they are the default age");
  EXPECT_TRUE(rule.FindCondition(0)->m_bFirstInList);
  EXPECT_FALSE(rule.FindCondition(4)->m_bFirstInList);
  // Into a list box: one line each, conditions as their own item data, the rest as texts.
  HWND box = CreateWindowExA(0, "LISTBOX", "", WS_POPUP, 0, 0, 200, 100, NULL, NULL, NULL, NULL);
  ASSERT_NE(box, nullptr);
  CListBox list;
  list.m_hWnd = box;
  rule.Describe(&list, TRUE, nullptr, " ", TRUE);
  ASSERT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(reinterpret_cast<CKLVRuleCondition*>(SendMessage(box, LB_GETITEMDATA, 1, 0)), rule.FindCondition(0));
  EXPECT_EQ(reinterpret_cast<CKLVExtraString*>(SendMessage(box, LB_GETITEMDATA, 3, 0))->m_strText,
            "to the folder Lists");
  list.m_hWnd = NULL;
  DestroyWindow(box);
  // A list box that is not a window: nothing happens.
  CListBox gone;
  gone.m_hWnd = reinterpret_cast<HWND>(0x7777);
  text = "kept";
  rule.Describe(&gone, TRUE, &text, " ", TRUE);
  EXPECT_EQ(text, "kept");
}

// ---- Identifier generator -----------------------------------------------------------------

TEST(CodeGenerator, LengthAlphabetAndFirstCharacter) {
  const CString alphabet = "0123456789abcdefghijklmnopqrstuvABCDEFGHIJKLMNOPQRSTUVWXY";
  CCodeGenerator generator;
  EXPECT_EQ(generator.MakeRandomString(0), "");
  for (int i = 0; i < 200; ++i) {
    CString id = generator.MakeRandomString(20);
    ASSERT_EQ(id.GetLength(), 20);
    for (int k = 0; k < 20; ++k) ASSERT_GE(alphabet.Find(id[k]), 0) << id;
    EXPECT_GE(alphabet.Find(id[0]), 32) << id;
  }
  int index = -60;
  generator.WrapIndex(&index, 0);
  EXPECT_EQ(index, 54);
  index = 56;
  generator.WrapIndex(&index, 3);
  EXPECT_EQ(index, 2);
}

TEST(CodeGenerator, RulesMadeWithinOneSecondGetDistinctIDs) {
  platform::Clock::MakeVirtual(CTime(2024, 3, 15, 12, 0, 0).GetTime() * 1000000);
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) {
    CKLVRule rule;
    ids.insert(LPCTSTR(rule.m_strID));
  }
  platform::Clock::MakeReal();
  EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
