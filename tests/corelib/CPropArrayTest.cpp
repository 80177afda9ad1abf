// Property values and arrays: reading from a stored message, bare-ID matching, the failure
// texts, the dump and the binary property form, including truncated records.
#include "corelib/CPropArray.h"

#include "platform/mapi/MapiFaults.h"
#include "platform/win/WinTime.h"
#include "tests/corelib/MapiTestFixture.h"

namespace {

using zbtest::MapiTest;

// Builds the binary property form byte by byte.
struct Blob {
  CBinaryValue bytes;
  Blob& Byte(BYTE b) {
    bytes.AppendBytes(&b, 1, FALSE);
    return *this;
  }
  Blob& Long(LONG v) {
    bytes.AppendLong(v);
    return *this;
  }
  Blob& Text(const char* text) {
    bytes.AppendBytes(reinterpret_cast<const BYTE*>(text), int(strlen(text)) + 1, FALSE);
    return *this;
  }
};

class CPropArrayTest : public MapiTest {};

TEST_F(CPropArrayTest, ReadsListedTagsAndReportsMissingOnes) {
  LPMAPIFOLDER inbox = MakeFolder("Work");
  std::string id = AddMessage(inbox, "Hello", {zbtest::LongValue(PR_IMPORTANCE, 2)});
  LPMESSAGE message = OpenMessage(id);
  ASSERT_NE(message, nullptr);

  CPropArray props;
  CDWordArray tags;
  tags.Add(PR_SUBJECT);
  tags.Add(PR_IMPORTANCE);
  tags.Add(PR_SENDER_NAME);
  ASSERT_TRUE(props.ReadProps(message, &tags));
  ASSERT_EQ(props.GetCount(), 3);
  CString subject;
  EXPECT_TRUE(props.GetString(PR_SUBJECT, subject));
  EXPECT_EQ(subject, "Hello");
  LONG importance = 0;
  EXPECT_TRUE(props.GetLong(0x0017, importance));  // bare ID
  EXPECT_EQ(importance, 2);

  // The missing property is a PT_ERROR value: found by its ID, not by the text tag.
  CString sender = "kept";
  EXPECT_FALSE(props.GetString(PR_SENDER_NAME, sender));
  EXPECT_EQ(sender, "kept");
  EXPECT_EQ(props.GetStatusText(), "Could not locate a required property.\nProperty ID: c1a001e.");
  CPropValue* error = props.FindProp(0x0C1A);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetType(), PT_ERROR);

  // A type mismatch leaves the status alone.
  props.GetStatus().SetText("before");
  CString wrong;
  EXPECT_FALSE(props.GetString(0x0017, wrong));
  EXPECT_EQ(props.GetStatusText(), "before");

  message->Release();
  inbox->Release();
}

TEST_F(CPropArrayTest, ReadFailuresKeepOrEmptyTheValues) {
  CPropArray props;
  props.AddLong(1, 5, "");
  EXPECT_FALSE(props.ReadProps(nullptr, nullptr));
  EXPECT_EQ(props.GetCount(), 1);
  EXPECT_EQ(props.GetStatusText(),
            "An attempt was made to read properties without a valid MAPI object.\n" + GetSupportText());

  platform::MapiFaults::Arm("IMAPIFolder::GetProps", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(props.ReadProps(subtree_, nullptr));
  EXPECT_EQ(props.GetCount(), 0);
  EXPECT_EQ(props.GetStatusText().Find("Could not read the properties of an object.\n"), 0);
  EXPECT_NE(props.GetStatusText().Find("(80070005)"), -1);
}

TEST(CPropArray, BareIdsTypedGettersAndDump) {
  CPropArray props;
  props.AddLong(1, 7, "");
  EXPECT_EQ(props.GetAt(0)->GetTag(), 65539u);
  LONG value = 0;
  EXPECT_TRUE(props.GetLong(1, value));
  EXPECT_TRUE(props.GetLong(65539, value));
  EXPECT_EQ(value, 7);

  props.AddString(PR_SUBJECT, "first", "");
  props.AddString(PR_SUBJECT, "second", "");
  CString text;
  ASSERT_TRUE(props.GetString(PR_SUBJECT, text));
  EXPECT_EQ(text, "first");

  CStringArray list;
  list.Add("stale");
  EXPECT_FALSE(props.GetStrings(PR_SUBJECT, list));
  EXPECT_EQ(list.GetSize(), 0);
  list.Add("x");
  EXPECT_FALSE(props.GetStrings(0x9999, list));
  EXPECT_EQ(list.GetSize(), 0);

  CStringArray ab;
  ab.Add("a");
  ab.Add("b");
  CPropValue* mv = props.AddStrings(0x8039, ab, "");
  CString line;
  mv->ToText(line);
  EXPECT_EQ(line, "0x8039101e : \"a\"; \"b\"");
  props.AddBool(0x0E1B, 0x10001, "Has attachment");
  props.GetAt(props.GetCount() - 1)->ToText(line);
  EXPECT_EQ(line, "0x0e1b000b : Has attachment : TRUE");

  CString dump;
  CPropArray small;
  small.AddString(PR_SUBJECT, "s", "");
  small.ToText(dump);
  EXPECT_EQ(dump, "Properties: \n\n0x0037001e : \"s\"");

  CPropArray copy;
  EXPECT_EQ(copy.Copy(props), props.GetCount());
  for (int i = 0; i < props.GetCount(); ++i) EXPECT_TRUE(copy.GetAt(i)->IsEqual(*props.GetAt(i)));
  EXPECT_TRUE(copy.GetAt(1)->IsDifferent(*copy.GetAt(2)));
}

TEST(CPropValue, SystimeOutsideTheRangeKeepsOnlyItsImage) {
  struct Case {
    WORD year;
    bool hasTime;
  } cases[] = {{2071, false}, {2070, true}, {1979, false}, {1980, true}};
  for (const Case& c : cases) {
    SYSTEMTIME st = {};
    st.wYear = c.year;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = 12;
    SPropValue v = {};
    v.ulPropTag = PR_MESSAGE_DELIVERY_TIME;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &v.Value.ft));
    CPropValue value;
    value.Set(v);
    CTime time(1);
    ASSERT_TRUE(value.GetTime(time));
    EXPECT_EQ(time.GetTime() != 0, c.hasTime) << c.year;
  }
}

TEST(CPropArray, BinaryFormVersionsAndEntries) {
  Blob v4;
  v4.Byte(4).Long(6)
      .Long(LONG(PR_IMPORTANCE)).Long(2)
      .Long(LONG(PR_SUBJECT)).Text("Sub")
      .Long(LONG(PR_MESSAGE_DELIVERY_TIME)).Byte(0x07).Byte(0xD5).Byte(3).Byte(4).Byte(5).Byte(6).Byte(7)
      .Long(LONG(PR_ENTRYID)).Text("0a0b")
      .Long(LONG(PROP_TAG(PT_DOUBLE, 0x6001)))  // unknown type: only its tag
      .Long(LONG(PR_EMS_AB_PROXY_ADDRESSES)).Long(2).Text("SMTP:a@x").Text("X400:b");
  CPropArray props;
  props.ReadBinary(v4.bytes);
  ASSERT_EQ(props.GetCount(), 5);
  CString subject;
  EXPECT_TRUE(props.GetString(PR_SUBJECT, subject));
  EXPECT_EQ(subject, "Sub");
  CTime time;
  EXPECT_TRUE(props.GetTime(PR_MESSAGE_DELIVERY_TIME, time));
  EXPECT_EQ(time.GetYear(), 2005);
  CBinaryValue id;
  EXPECT_TRUE(props.GetBinary(PR_ENTRYID, id));
  EXPECT_EQ(id.ToHex(), "0a0b");
  CStringArray proxies;
  EXPECT_TRUE(props.GetStrings(PR_EMS_AB_PROXY_ADDRESSES, proxies));
  EXPECT_EQ(proxies.GetSize(), 2);

  // Version 3 stores a time as a 4-byte number kept under its own tag.
  Blob v3;
  v3.Byte(3).Long(1).Long(LONG(PR_MESSAGE_DELIVERY_TIME)).Long(9);
  props.ReadBinary(v3.bytes);
  ASSERT_EQ(props.GetCount(), 1);
  EXPECT_EQ(props.GetAt(0)->GetTag(), PR_MESSAGE_DELIVERY_TIME);
  EXPECT_EQ(props.GetAt(0)->GetImage().Value.b, 9);
  EXPECT_TRUE(props.GetTime(PR_MESSAGE_DELIVERY_TIME, time));
  EXPECT_EQ(time.GetTime(), 0);

  Blob v2;
  v2.Byte(2).Long(1).Long(LONG(PR_IMPORTANCE)).Long(1);
  props.ReadBinary(v2.bytes);
  EXPECT_EQ(props.GetCount(), 0);
}

TEST(CPropArray, TruncatedOrHostileBinaryFormsStopAtTheEnd) {
  struct Case {
    const char* name;
    Blob blob;
    int expected;
  };
  std::vector<Case> cases;
  cases.push_back({"huge count", Blob().Byte(4).Long(0x7FFFFFFF).Long(LONG(PR_IMPORTANCE)).Long(1), 1});
  cases.push_back({"text without end", Blob().Byte(4).Long(2).Long(LONG(PR_IMPORTANCE)).Long(1)
                                           .Long(LONG(PR_SUBJECT)).Byte('a').Byte('b'), 1});
  cases.push_back({"cut number", Blob().Byte(4).Long(1).Long(LONG(PR_IMPORTANCE)).Byte(1), 0});
  cases.push_back({"cut count", Blob().Byte(3).Byte(1), 0});
  cases.push_back({"list count past end", Blob().Byte(4).Long(1).Long(LONG(PR_EMS_AB_PROXY_ADDRESSES))
                                              .Long(0x40000000).Text("a"), 0});
  cases.push_back({"cut date", Blob().Byte(4).Long(1).Long(LONG(PR_MESSAGE_DELIVERY_TIME)).Byte(7).Byte(1), 0});
  for (Case& c : cases) {
    CPropArray props;
    props.ReadBinary(c.blob.bytes);
    EXPECT_EQ(props.GetCount(), c.expected) << c.name;
  }
}

}  // namespace
