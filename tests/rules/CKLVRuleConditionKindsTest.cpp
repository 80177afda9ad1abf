// The editor kinds of conditions: for every kind, the text that ToString writes is read back
// by FromString into the members the kind holds, and into no other.
#include <gtest/gtest.h>

#include <ostream>

#include "corelib/CBinaryValue.h"
#include "corelib/CMapiFolder.h"
#include "rules/CKLVRuleCondition.h"

namespace {

typedef CKLVRuleCondition C;

// The member groups a kind holds.
enum : unsigned {
  // One bit per group lets a row's complement, ~holds, name the groups the kind must leave alone.
  // The complement also sets bits above kSpanValue, which Snapshot does not test.
  kPeopleValue = 1u << 0,
  kChoiceValue = 1u << 1,
  kSizeValue = 1u << 2,
  kWordsValue = 1u << 3,
  kFlagsValue = 1u << 4,
  kListValue = 1u << 5,
  kNumberValue = 1u << 6,
  kDateValue = 1u << 7,
  kSpanValue = 1u << 8,
};

struct KindCase {
  LONG kind;
  const char* name;
  unsigned holds;  // what FromString reads back
};

// A row with 0 expects no member back from FromString. That covers the kinds whose text is the
// bare "ZB6" and kMailFolder, which writes its folder but does not get it back here.
const KindCase kCases[] = {
    {C::kPeople, "People", kPeopleValue | kChoiceValue},
    {C::kSize, "Size", kSizeValue},
    {C::kWords, "Words", kWordsValue | kFlagsValue},
    {C::kValueList, "ValueList", kListValue},
    {C::kChoice, "Choice", kWordsValue},
    {C::kFileFolder, "FileFolder", kWordsValue},
    {C::kMailFolder, "MailFolder", 0},  // written, but a folder is found only through a session
    {C::kFlag, "Flag", kWordsValue},
    {C::kText, "Text", kWordsValue},
    {C::kFileTypes, "FileTypes", kListValue},
    {C::kOptionsValueList, "OptionsValueList", kListValue | kFlagsValue},
    {C::kFile, "File", kWordsValue},
    {C::kBare, "Bare", 0},
    {C::kPropertyWords, "PropertyWords", kWordsValue | kFlagsValue | kNumberValue},
    {C::kPlainWords, "PlainWords", kWordsValue},
    {C::kDate, "Date", kDateValue},
    {C::kDays, "Days", kNumberValue},
    {C::kNone, "None", 0},
    {C::kDateSpan, "DateSpan", kSpanValue},
};

// Every value member set, so that a kind that wrote or read a member it does not hold shows.
void FillEverything(C& c, CMapiFolder* folder) {
  CMailUser* user = c.m_People.AddUser();
  user->m_strDisplayName = "Ann Lee";
  user->m_strAddressType = "SMTP";
  user->m_strEmailAddress = "ann@x.com";
  user->m_EntryID.FromHex("00ab");
  // This address is put only in the map, so looking it up after reading shows whether the map
  // itself went through the text.
  user->m_Addresses["X400:c=us"] = "X400";
  c.m_nChoice = 2;
  // Three different numbers, so that size fields read back in the wrong order no longer give
  // "200/10/1" in Snapshot.
  c.m_nSizeMaximum = 200;
  c.m_nSizeMinimum = 10;
  c.m_nSizeUnit = 1;
  c.m_strWords = "Big Sale";
  c.m_bExactMatch = TRUE;
  c.m_bMatchCase = TRUE;
  c.m_SelectedValues.Add("Work");
  c.m_SelectedValues.Add("Home");
  c.m_nNumber = 42;
  c.m_Date = CTime(2004, 1, 2, 3, 4, 5);
  c.m_SpanStart = CTime(2003, 7, 14, 9, 5, 0);
  c.m_SpanEnd = CTime(2004, 1, 2, 3, 4, 5);
  folder->m_strName = "Projects";
  folder->m_EntryID.FromHex("0102");
  // The folder belongs to the caller, which declares it ahead of the conditions so that it is
  // destroyed after them.
  c.m_pMailFolder = folder;
}

// The members of the given groups as one text.
std::string Snapshot(C& c, unsigned groups) {
  // The pieces are appended in a fixed order as "name=value;", so two snapshots of the same groups
  // compare as plain strings. No groups, or only empty lists, give an empty string.
  std::string out;
  auto add = [&out](const char* name, const CString& value) { out += std::string(name) + "=" + (LPCSTR)value + ";"; };
  CString number;
  if (groups & kPeopleValue) {
    for (int i = 0; i < c.m_People.GetUserCount(); ++i) {
      CMailUser* u = c.m_People.GetUser(i);
      add("person", u->m_strDisplayName + "|" + u->m_strAddressType + "|" + u->m_strEmailAddress + "|" +
                        u->m_EntryID.ToHex());
      CString type;
      // A missing entry gives "x400=-;", so a person who came back without the address differs
      // from one who kept it.
      add("x400", u->m_Addresses.Lookup("X400:c=us", type) ? type : CString("-"));
    }
  }
  number.Format("%d", int(c.m_nChoice));
  if (groups & kChoiceValue) add("choice", number);
  number.Format("%d/%d/%d", int(c.m_nSizeMaximum), int(c.m_nSizeMinimum), int(c.m_nSizeUnit));
  if (groups & kSizeValue) add("size", number);
  if (groups & kWordsValue) add("words", c.m_strWords);
  number.Format("%d/%d", int(c.m_bExactMatch), int(c.m_bMatchCase));
  if (groups & kFlagsValue) add("flags", number);
  if (groups & kListValue)
    for (INT_PTR i = 0; i < c.m_SelectedValues.GetSize(); ++i) add("value", c.m_SelectedValues[i]);
  number.Format("%d", int(c.m_nNumber));
  if (groups & kNumberValue) add("number", number);
  number.Format("%lld", (long long)c.m_Date.GetTime());
  if (groups & kDateValue) add("date", number);
  number.Format("%lld-%lld", (long long)c.m_SpanStart.GetTime(), (long long)c.m_SpanEnd.GetTime());
  if (groups & kSpanValue) add("span", number);
  return out;
}

// Named in test output by the row's name.
void PrintTo(const KindCase& row, std::ostream* out) { *out << row.name; }

class EditorKindText : public ::testing::TestWithParam<KindCase> {};

TEST_P(EditorKindText, ReadsBackWhatItWrites) {
  const KindCase& row = GetParam();
  CMapiFolder folder;
  C written, read, untouched;
  // FromString reads by the kind already set, so all three get the same one. Nothing is filled or
  // read into untouched: it supplies the starting values that read must still have outside its
  // groups.
  for (C* c : {&written, &read, &untouched}) c->m_nEditorKind = row.kind;
  FillEverything(written, &folder);
  CString text;
  written.ToString(text);
  ASSERT_EQ(text.Left(3), "ZB6");
  if (row.holds == 0 && row.kind != C::kMailFolder) {
    EXPECT_EQ(text, "ZB6") << "a kind without a value writes none";
  }

  ASSERT_TRUE(read.FromString(text)) << (LPCSTR)text;
  // For a row with 0 both sides are empty here, and the comparison after it, over all groups, does
  // the checking.
  EXPECT_EQ(Snapshot(read, row.holds), Snapshot(written, row.holds)) << (LPCSTR)text;
  EXPECT_EQ(Snapshot(read, ~row.holds), Snapshot(untouched, ~row.holds)) << "read a member the kind does not hold";
  // A text one field short is not read.
  if (row.holds != 0) {
    C shortened;
    shortened.m_nEditorKind = row.kind;
    // ReverseFind gives the last '#' of the final "###" and two less is its first, so the
    // separator goes together with the last field. In "ZB6###07d3070e090500###07d3070e090500" that
    // is 22 - 2 = 20, which leaves "ZB6###07d3070e090500".
    EXPECT_FALSE(shortened.FromString(text.Left(text.ReverseFind('#') - 2)));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, EditorKindText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

}  // namespace
