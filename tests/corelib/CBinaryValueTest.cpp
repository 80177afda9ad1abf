// The byte buffer: hex text both ways, little-endian numbers, the read cursor, the 7-byte date
// form with its two fallback dates, and record readers that stop cleanly at the end.
#include <gtest/gtest.h>

#include <vector>

#include "corelib/CBinaryValue.h"
#include "support/TestRoot.h"

namespace {

CBinaryValue Bytes(std::vector<BYTE> bytes) {
  CBinaryValue value;
  value.AppendBytes(bytes.data(), int(bytes.size()), TRUE);
  return value;
}

std::vector<BYTE> Content(const CBinaryValue& value) {
  return std::vector<BYTE>(value.GetData(), value.GetData() + value.GetSize());
}

CString Text(const CTime& time) { return time.Format("%Y-%m-%d %H:%M:%S"); }

TEST(CBinaryValueTest, HexTextRoundTripsAndReadsBadDigitsAsZero) {
  EXPECT_EQ(Bytes({0x00, 0x0A, 0xFF}).ToHex(), "000aff");
  EXPECT_EQ(CBinaryValue().ToHex(), "");

  const std::pair<const char*, std::vector<BYTE>> cases[] = {
      {"000AFF", {0x00, 0x0A, 0xFF}},
      {"000aff", {0x00, 0x0A, 0xFF}},
      {"abc", {0xAB}},  // a single digit left over is dropped
      {"zz", {0x00}},
      {"g1", {0x01}},
      {"", {}},
  };
  CBinaryValue value = Bytes({0x55});
  for (const auto& [text, bytes] : cases) {
    value.FromHex(text);
    EXPECT_EQ(Content(value), bytes) << text;
  }

  std::vector<BYTE> every;
  for (int b = 0; b < 256; ++b) every.push_back(BYTE(b));
  CBinaryValue all = Bytes(every), back;
  back.FromHex(all.ToHex());
  EXPECT_TRUE(back.IsEqual(all));
}

TEST(CBinaryValueTest, AppendCopyAndCompare) {
  CBinaryValue value;
  value.AppendLong(1);
  value.AppendLong(-2);
  EXPECT_EQ(Content(value), (std::vector<BYTE>{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

  value.AppendBytes(NULL, 4, FALSE);
  EXPECT_EQ(value.GetSize(), 8);
  value.AppendBytes(value.GetData(), 2, FALSE);  // from its own storage, which growing moves
  EXPECT_EQ(value.ToHex(), "01000000feffffff0100");
  EXPECT_EQ(value.GetByte(4), 0xFE);
  EXPECT_EQ(value.GetByte(10), 0);
  EXPECT_EQ(value.GetByte(-1), 0);

  EXPECT_TRUE(CBinaryValue().IsEqual(CBinaryValue()));
  CBinaryValue copy;
  copy.Copy(value);
  EXPECT_TRUE(copy.IsEqual(value));
  copy.AppendBytes(copy.GetData(), 1, TRUE);
  EXPECT_FALSE(copy.IsEqual(value));
  EXPECT_FALSE(Bytes({1, 2}).IsEqual(Bytes({1, 3})));
  copy.Clear();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(copy.GetData(), nullptr);
}

TEST(CBinaryValueTest, ReadMovesTheCursorAndClearDoesNotResetIt) {
  CBinaryValue value = Bytes({1, 2, 3, 4, 5});
  BYTE buffer[8] = {0};
  int count = -1;
  value.Read(buffer, 2, &count);
  EXPECT_EQ(count, 2);
  value.Read(buffer, 8, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(buffer[0], 3);
  value.Read(buffer, 8, &count);
  EXPECT_EQ(count, 0);

  value.Clear();
  value.AppendBytes(buffer, 3, FALSE);
  value.Read(buffer, 8, &count);  // the cursor stays at 5, past the new end
  EXPECT_EQ(count, 0);
}

TEST(CBinaryValueTest, DateFormRoundTripsAndFallsBack) {
  zbtest::ScopedTestRoot root;
  CBinaryValue value;
  for (const CTime& time : {CTime(1985, 1, 1, 0, 0, 0), CTime(2001, 2, 3, 4, 5, 6), CTime(2024, 12, 31, 23, 59, 59)}) {
    value.WriteDate(time);
    ASSERT_EQ(value.GetSize(), 7);
    EXPECT_EQ(Text(value.ReadDate()), Text(time));
    EXPECT_EQ(Text(HexToDate(value.ToHex())), Text(time));
  }
  value.WriteDate(CTime(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(Content(value), (std::vector<BYTE>{0x07, 0xD1, 2, 3, 4, 5, 6}));  // replaced, not appended

  const std::pair<std::vector<BYTE>, const char*> cases[] = {
      {{0x07, 0xD1, 2, 3, 24, 0, 0}, "2001-02-04 00:00:00"},  // hour 24 rolls over
      {{0x07, 0xD1, 2, 3, 10, 60, 0}, "2001-02-03 11:00:00"},
      {{0x07, 0xD1, 2, 3, 10, 0, 60}, "2001-02-03 10:01:00"},
      {{0x07, 0xC0, 12, 31, 23, 59, 59}, "1980-01-01 01:01:01"},  // 1984
      {{0x07, 0xD1, 13, 3, 10, 0, 0}, "1980-01-01 01:01:01"},
      {{0x07, 0xD1, 0, 3, 10, 0, 0}, "1980-01-01 01:01:01"},
      {{0x07, 0xD1, 2, 0, 10, 0, 0}, "1980-01-01 01:01:01"},
      {{0x07, 0xD1, 2, 32, 10, 0, 0}, "1980-01-01 01:01:01"},
      {{0x07, 0xD1, 2, 3, 25, 0, 0}, "1980-01-01 01:01:01"},
      {{0x07, 0xD1, 2, 3, 10, 61, 0}, "1980-01-01 01:01:01"},
      {{0x07, 0xD1, 2, 3, 10, 0, 61}, "1980-01-01 01:01:01"},
      {{0xFF, 0xFF, 2, 3, 10, 0, 0}, "1980-01-01 01:01:01"},  // beyond what a time can hold
      {{0x07, 0xD1, 2, 3, 10, 0}, "1979-01-01 00:00:00"},     // 6 bytes
      {{0x07, 0xD1, 2, 3, 10, 0, 0, 0}, "1979-01-01 00:00:00"},
      {{}, "1979-01-01 00:00:00"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Text(Bytes(bytes).ReadDate()), text) << Bytes(bytes).ToHex();
  }
  EXPECT_EQ(Text(HexToDate("not hex")), "1979-01-01 00:00:00");
}

TEST(CBinaryValueTest, RecordReadersReadInOrderAndFailCleanlyWhenTruncated) {
  zbtest::ScopedTestRoot root;
  // A record: a number, a text and a date.
  const std::vector<BYTE> record = {0x04, 0x03, 0x02, 0x81, 'a', 'b', 0, 0x07, 0xD1, 2, 3, 4, 5, 6};
  CBinaryValue whole = Bytes(record);
  int offset = 0;
  LONG number = 0;
  CString text;
  CTime date;
  ASSERT_TRUE(whole.ReadLongAt(&number, &offset));
  EXPECT_EQ(number, LONG(0x81020304));
  ASSERT_TRUE(whole.ReadStringAt(&text, &offset));
  EXPECT_EQ(text, "ab");
  ASSERT_TRUE(whole.ReadDateAt(&date, &offset));
  EXPECT_EQ(Text(date), "2001-02-03 04:05:06");
  EXPECT_EQ(offset, 14);

  // Cut at every length: the fields wholly present read, the first cut one fails, and the
  // offset goes to the end so every later read fails too.
  for (size_t length = 0; length < record.size(); ++length) {
    CBinaryValue cut = Bytes(std::vector<BYTE>(record.begin(), record.begin() + length));
    offset = 0;
    int read = 0;
    read += cut.ReadLongAt(&number, &offset) ? 1 : 0;
    read += cut.ReadStringAt(&text, &offset) ? 1 : 0;
    read += cut.ReadDateAt(&date, &offset) ? 1 : 0;
    int expected = length >= 14 ? 3 : length >= 7 ? 2 : length >= 4 ? 1 : 0;
    EXPECT_EQ(read, expected) << "length " << length;
    EXPECT_EQ(offset, int(length)) << "length " << length;
  }

  // Offsets outside the buffer, and a failed read's outputs.
  for (int bad : {-1, -100000, 15, 1 << 30}) {
    offset = bad;
    number = 7;
    EXPECT_FALSE(whole.ReadLongAt(&number, &offset));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(offset, 14);
    offset = bad;
    text = "x";
    EXPECT_FALSE(whole.ReadStringAt(&text, &offset));
    EXPECT_EQ(text, "");
    offset = bad;
    EXPECT_FALSE(whole.ReadDateAt(&date, &offset));
    EXPECT_EQ(Text(date), "1980-01-01 01:01:01");
  }
}

}  // namespace
