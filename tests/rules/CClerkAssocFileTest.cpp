// The older association file: clerk settings, rule records of every version and rule strings;
// the wildcard file; a missing file; and damaged records, which are left out and named while
// the rest of the file is read.
#include "rules/CClerkAssocFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/CFileSystem.h"
#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"
#include "support/TestRoot.h"

namespace {

const char kRuleString[] = "ZB6$$$1$$$0$$$ID1$$$Text rule$$$1$$$30$$$0$$$0$$$$$$$$$$$$0$$$0";

// The bytes of one older record: numbers as little-endian longs, texts with their NUL.
class Record {
 public:
  Record& Long(LONG value) {
    bytes_.AppendLong(value);
    return *this;
  }
  Record& Text(const char* text) {
    bytes_.AppendBytes(reinterpret_cast<const BYTE*>(text), int(strlen(text)) + 1, FALSE);
    return *this;
  }
  CString Hex() const { return bytes_.ToHex(); }

 private:
  CBinaryValue bytes_;
};

// A full record of the version: age switch 1, amount 45, the person, and what the version adds.
CString FullRecord(int version) {
  Record r;
  r.Long(1).Long(45).Text("Ann Lee").Text("ann@x.com").Text("SMTP").Text("unused");
  if (version >= 4) r.Long(7).Long(8);
  if (version >= 5) r.Long(99);
  if (version >= 6) r.Text("Inbox\\Ann").Text("00aa11");
  return r.Hex();
}

class ClerkAssocFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta",
                         KEY_ALL_ACCESS, TRUE));
    ASSERT_TRUE(key.SetStringValue("Path", "C:\\Kelvanta"));
  }
  void Write(const char* file, const std::vector<CString>& lines) {
    CFileSystem files;
    files.MakeDirectory("C:\\Kelvanta");
    CStringArray all;
    for (const CString& line : lines) all.Add(line);
    ASSERT_TRUE(files.WriteLines(CString("C:\\Kelvanta\\") + file, all, TRUE, FALSE));
  }

  zbtest::ScopedTestRoot root_;
  CClerkAssocFile assoc_;
};

TEST_F(ClerkAssocFileTest, SettingsLinesAndWhatIsIgnored) {
  Write("Work - ZBAssoc.dat", {"UNREAD%$%Y", "DAYS OLD%$%45", "EMAIL ADDRESSES%$%a@x%$%b@x%$%c@x", "SUSPEND%$%Y",
                               "E-MAIL%$%N", "LONE KEY", "OTHER%$%1", "RULEZB%$%", "RULE Admin%$%" + CString(kRuleString)});
  ASSERT_TRUE(assoc_.Load(nullptr, "Work"));
  EXPECT_TRUE(assoc_.m_bUnread);
  EXPECT_EQ(assoc_.m_nDaysOld, 45);
  ASSERT_EQ(assoc_.m_EmailAddresses.GetSize(), 3);
  EXPECT_EQ(assoc_.m_EmailAddresses[2], "c@x");
  EXPECT_TRUE(assoc_.m_bSuspended);
  EXPECT_FALSE(assoc_.m_bEmail);
  EXPECT_EQ(assoc_.GetCount(), 0);  // an empty record and a "RULE " key with an owner add nothing
  EXPECT_EQ(assoc_.m_Status.GetText(), "");

  // A second read starts from the defaults; a later address line replaces the list; a number
  // past an int is not read.
  Write("Work - ZBAssoc.dat",
        {"UNREAD%$%y", "EMAIL ADDRESSES%$%a@x%$%b@x", "EMAIL ADDRESSES%$%z@x", "DAYS OLD%$%4294967289"});
  ASSERT_TRUE(assoc_.Load(nullptr, "Work"));
  EXPECT_FALSE(assoc_.m_bUnread);
  EXPECT_EQ(assoc_.m_nDaysOld, 30);
  ASSERT_EQ(assoc_.m_EmailAddresses.GetSize(), 1);
  EXPECT_EQ(assoc_.m_EmailAddresses[0], "z@x");
}

TEST_F(ClerkAssocFileTest, RecordsOfEveryVersionAndRuleStrings) {
  Write("Work - ZBAssoc.dat", {"RULEZB%$%" + FullRecord(3), "RULEZB4%$%" + FullRecord(4), "RULEZB5%$%" + FullRecord(5),
                               "RULEZB6%$%" + FullRecord(6), "RULE %$%" + CString(kRuleString)});
  ASSERT_TRUE(assoc_.Load(nullptr, "Work"));
  ASSERT_EQ(assoc_.GetCount(), 5);
  for (int i = 0; i < 4; ++i) {
    const int version = i + 3;
    CKLVRule* rule = assoc_.GetRule(i);
    SCOPED_TRACE(version);
    EXPECT_EQ(rule->m_nAgeUnit, 1);
    EXPECT_EQ(rule->m_nAmount, 45);
    EXPECT_EQ(rule->m_MailUser.m_strDisplayName, "Ann Lee");
    EXPECT_EQ(rule->m_MailUser.m_strEmailAddress, "ann@x.com");
    EXPECT_EQ(rule->m_MailUser.m_strAddressType, "SMTP");
    EXPECT_EQ(rule->m_nOlderRecord1, version >= 4 ? 7 : 0);
    EXPECT_EQ(rule->m_nOlderRecord2, version >= 4 ? 8 : 0);
    EXPECT_EQ(rule->m_strTargetFolderText, version == 6 ? "Inbox\\Ann" : "");
    EXPECT_EQ(rule->m_TargetFolder.m_EntryID.ToHex(), version == 6 ? "00aa11" : "");
    EXPECT_EQ(rule->m_strOwner, "");
    EXPECT_EQ(rule->m_Conditions.GetSize(), 0);
  }
  EXPECT_NE(assoc_.GetRule(0)->m_strID, assoc_.GetRule(1)->m_strID);
  EXPECT_EQ(assoc_.GetRule(4)->m_strOwner, "ZB");
  EXPECT_EQ(assoc_.GetRule(4)->m_strDescription, "Text rule");
}

TEST_F(ClerkAssocFileTest, WildcardFileAndUnreadableFile) {
  Write("Work - ZBAssoc.dat", {"RULEZB%$%" + FullRecord(3)});
  Write("Work - ZBWildcardAssoc.dat", {"DAYS OLD%$%12"});
  ASSERT_TRUE(assoc_.Load(nullptr, "Work"));
  EXPECT_EQ(assoc_.GetCount(), 1);

  assoc_.m_bWildcard = TRUE;
  ASSERT_TRUE(assoc_.Load(nullptr, "Work"));
  EXPECT_EQ(assoc_.GetCount(), 0);
  EXPECT_EQ(assoc_.m_nDaysOld, 12);

  // A missing file fails with the file system's text and an emptied list.
  assoc_.m_bWildcard = FALSE;
  ASSERT_TRUE(assoc_.Load(nullptr, "Work"));
  EXPECT_FALSE(assoc_.Load(nullptr, "Home"));
  EXPECT_EQ(assoc_.GetCount(), 0);
  EXPECT_EQ(assoc_.m_Status.GetText().Find("Could not locate or read the file 'C:\\Kelvanta\\Home - ZBAssoc.dat'"), 0)
      << assoc_.m_Status.GetText();
}

TEST_F(ClerkAssocFileTest, DamagedRecordsAreLeftOutAndNamed) {
  // Every cut of a full version 6 record ends before its last field; so does a text without
  // its NUL, and hex text that is not hex at all.
  const CString full = FullRecord(6);
  std::vector<CString> lines = {"RULEZB6%$%" + full};
  for (int bytes = 1; bytes < full.GetLength() / 2; ++bytes) lines.push_back("RULEZB6%$%" + full.Left(2 * bytes));
  lines.push_back("RULEZB%$%" + Record().Long(1).Long(2).Hex() + "41424344");
  lines.push_back("RULEZB4%$%not hex at all");
  lines.push_back("RULE %$%ZB6$$$1$$$0");
  lines.push_back("RULEZB%$%" + FullRecord(3) + "ffffffff");  // bytes past the last field do no harm
  Write("Work - ZBAssoc.dat", lines);

  ASSERT_TRUE(assoc_.Load(nullptr, "Work"));
  ASSERT_EQ(assoc_.GetCount(), 2);
  EXPECT_EQ(assoc_.GetRule(0)->m_strTargetFolderText, "Inbox\\Ann");
  EXPECT_EQ(assoc_.GetRule(1)->m_MailUser.m_strAddressType, "SMTP");

  CStringArray notes;
  SplitString(assoc_.m_Status.GetText(), "\n", notes);
  ASSERT_EQ(notes.GetSize(), INT_PTR(lines.size() - 2));
  EXPECT_EQ(notes[0],
            "The rule record on line 2 of the file 'C:\\Kelvanta\\Work - ZBAssoc.dat' ends before its last field and "
            "was left out.");
  EXPECT_EQ(notes[notes.GetSize() - 1],
            "The rule on line " + CString(std::to_string(lines.size() - 1).c_str()) +
                " of the file 'C:\\Kelvanta\\Work - ZBAssoc.dat' could not be read and was left out.");
}

TEST_F(ClerkAssocFileTest, RecordsWithANegativeNumberAreLeftOutAndNamed) {
  // The rules file reads numbers without a sign: a negative age switch or amount would come
  // back as another rule, or (the smallest long) as one that no longer reads.
  const std::vector<CString> negative = {
      "RULEZB6%$%00000000e2ffffff00000000000000000000006200005d00000000",  // amount -30
      "RULEZB%$%" + Record().Long(1).Long(LONG(0x80000000)).Text("A").Text("a@x").Text("SMTP").Text("").Hex(),
      "RULEZB4%$%" + Record().Long(-1).Long(30).Text("A").Text("a@x").Text("SMTP").Text("").Long(0).Long(0).Hex(),
      "RULEZB5%$%" + Record().Long(LONG(0x80000000)).Long(0).Text("").Text("").Text("").Text("").Long(0).Long(0)
                         .Long(0).Hex(),
  };
  std::vector<CString> lines = negative;
  lines.push_back("RULEZB%$%" + Record().Long(0).Long(0).Text("A").Text("a@x").Text("SMTP").Text("").Hex());
  Write("Work - ZBAssoc.dat", lines);

  ASSERT_TRUE(assoc_.Load(nullptr, "Work"));
  ASSERT_EQ(assoc_.GetCount(), 1);  // zeros are numbers like any other
  EXPECT_EQ(assoc_.GetRule(0)->m_nAmount, 0);
  CStringArray notes;
  SplitString(assoc_.m_Status.GetText(), "\n", notes);
  ASSERT_EQ(notes.GetSize(), INT_PTR(negative.size()));
  for (INT_PTR i = 0; i < notes.GetSize(); ++i)
    EXPECT_EQ(notes[i], "The rule record on line " + CString(std::to_string(i + 1).c_str()) +
                            " of the file 'C:\\Kelvanta\\Work - ZBAssoc.dat' holds a negative number and was left out.");
}

}  // namespace
