// Tests of the header texts delivery reads itself and of the code page conversions.
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/mapi/CodePage.h"
#include "platform/mapi/MailHeaders.h"

using platform::CodePage;
using platform::MailHeaders;

// Space between two encoded words is dropped, while space next to plain text stays. In the split
// character, C3 ends one word and A9 begins the next, so the bytes have to be joined before they
// are converted. The "*en" after a charset is a language mark and does not reach the text.
TEST(MailHeaders, EncodedWordsDecodeOneByOneAndNeverLoseText) {
  struct Case {
    const char* raw;
    const char* text;
  } cases[] = {
      // Two ISO-2022-JP words, folded: both kept.
      {"=?ISO-2022-JP?B?GyRCRnxLXDhsJE4bKEI=?=\r\n =?ISO-2022-JP?B?GyRCJUYlOSVIN29MPhsoQg==?=", "日本語のテスト件名"},
      {"=?UTF-8?B?5Lit5paH6YKu5Lu25Li76aKY?=", "中文邮件主题"},
      // A character split between two words of one charset.
      {"=?UTF-8?Q?caf=C3?= =?UTF-8?Q?=A9_au_lait?=", "café au lait"},
      {"Re: =?KOI8-R?B?8NLJ18XU?= and =?ISO-8859-1?Q?caf=E9?= ok", "Re: Привет and café ok"},
      {"plain text", "plain text"},
      {"caf\xE9 8-bit", "café 8-bit"},
      {"=?utf-8*en?q?hello_there?=", "hello there"},
      {"not =?a word", "not =?a word"},
      // A word that does not decode, or an unknown charset: the raw text, not a part of it.
      {"Start =?UTF-8?B?5Lit5p?= =?UTF-8?B?!!!?= end", "Start =?UTF-8?B?5Lit5p?= =?UTF-8?B?!!!?= end"},
      {"=?x-no-such-charset?Q?odd?= tail", "=?x-no-such-charset?Q?odd?= tail"},
  };
  for (const Case& c : cases) EXPECT_EQ(MailHeaders::DecodeText(c.raw), c.text) << c.raw;
}

// Two digits up to 49 count from 2000 and from 50 on from 1900; three digits add 1900, so 102 is
// 2002, and 0102 is read the same way. The rest of the text, and a text without a date, must come
// back unchanged.
TEST(MailHeaders, YearsReadAsRfc5322SectionFourThreeSays) {
  struct Case {
    const char* date;
    const char* normal;
  } cases[] = {
      {"Thu, 1 Jan 0102 10:00:00 +0000", "Thu, 1 Jan 2002 10:00:00 +0000"},
      {"Thu, 1 Jan 102 10:00:00 +0000", "Thu, 1 Jan 2002 10:00:00 +0000"},
      {"1 Jan 49 10:00 GMT", "1 Jan 2049 10:00 GMT"},
      {"1 Jan 50 10:00 GMT", "1 Jan 1950 10:00 GMT"},
      {"Mon, 3 Feb 99 1:00:00 -0500", "Mon, 3 Feb 1999 1:00:00 -0500"},
      {"Sat, 1 Jan 2005 10:00:00 +0000", "Sat, 1 Jan 2005 10:00:00 +0000"},
      {"3-Mar-07 10:00:00", "3-Mar-2007 10:00:00"},
      {"no date here", "no date here"},
  };
  for (const Case& c : cases) EXPECT_EQ(MailHeaders::NormalizeYear(c.date), c.normal) << c.date;
}

// The plain form of a date is read without GMime and gives what GMime gives, on every day of
// leap and common years at the ends of the day and across zones; every other form (and a day
// that does not exist) is GMime's.
TEST(MailHeaders, PlainDatesReadAsGMimeReadsThem) {
  // Needed first, as the lambda below calls GMime directly.
  MailHeaders::InitMimeLibrary();
  // The reference answer: GMime gets the text after NormalizeYear, and false means that it found
  // no date. The GDateTime belongs to the caller and is released here.
  auto gmime = [](const std::string& text, int64_t& seconds) {
    GDateTime* dt = g_mime_utils_header_decode_date(MailHeaders::NormalizeYear(text).c_str());
    if (!dt) return false;
    seconds = g_date_time_to_unix(dt);
    g_date_time_unref(dt);
    return true;
  };
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int plain = 0;
  // Every month is tried up to day 31, leaving PlainDate to refuse days that do not exist. "Mon"
  // is wrong for most of these dates and must not matter. The first of January 1970 at +1400 lies
  // before the epoch, so a negative result is covered too.
  for (int year : {1970, 1999, 2000, 2004, 2023, 2100, 9998})
    for (int month = 0; month < 12; ++month)
      for (int day = 1; day <= 31; ++day)
        for (const char* time : {"00:00:00", "23:59:59"})
          for (const char* zone : {"+0000", "-1200", "+1400", "+0530", "-0001"}) {
            const std::string text = "Mon, " + std::to_string(day) + " " + kMonths[month] + " " + std::to_string(year) +
                                     " " + time + " " + zone;
            int64_t ours = 0, theirs = 0;
            // A refused date is passed over without failing; the count after the loops is what
            // shows that no real day was refused.
            if (!MailHeaders::PlainDate(text, ours)) continue;
            ASSERT_TRUE(gmime(text, theirs)) << text;
            ASSERT_EQ(ours, theirs) << text;
            ++plain;
          }
  // Two times and five zones for each day of seven years, with leap days in 2000 and 2004: 10 *
  // 2557 = 25570.
  EXPECT_EQ(plain, 2 * 5 * (365 * 7 + 2));  // 2100 is no leap year

  // For 10:00:00 -0130 the offset is added to reach UTC: 11:30, or 41400 seconds after 1104537600.
  // The rows marked false each depart from the plain form in some way, such as a named zone, a
  // comment, a short year, a missing space or a value out of range; their 0 is not compared.
  struct Case {
    const char* text;
    bool plain;
    int64_t seconds;
  } cases[] = {
      {" Sat, 01 Jan 2005 00:00:30 +0000\n", true, 1104537630},
      {"1 Jan 2005 10:00:00 -0130", true, 1104579000},
      {"Sat, 1 Jan 2005 10:00:00 GMT", false, 0},
      {"Sat, 1 Jan 2005 10:00:00 +0000 (UTC)", false, 0},
      {"sat, 1 jan 2005 10:00:00 +0000", false, 0},
      {"Sat,1 Jan 2005 10:00:00 +0000", false, 0},
      {"Sat, 1 Jan 05 10:00:00 +0000", false, 0},
      {"Sat, 1 Jan 0102 10:00:00 +0000", false, 0},
      {"Wed, 31 Dec 1969 23:59:59 +0000", false, 0},
      {"Sat, 29 Feb 2005 10:00:00 +0000", false, 0},
      {"Sat, 1 Jan 2005 10:00 +0000", false, 0},
      {"Sat, 1 Jan 2005 24:00:00 +0000", false, 0},
      {"Sat, 1 Jan 2005 10:00:00 +1500", false, 0},
      {"Sat, 1 Jan 2005 10:00:00 +00000", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    int64_t seconds = 0;
    EXPECT_EQ(MailHeaders::PlainDate(c.text, seconds), c.plain) << c.text;
    if (c.plain) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}

// The first address inside a group counts, and an "@" within a quoted name is not taken for one.
// An unclosed "<" still gives name and address, while an unclosed comment gives the address with
// an empty name. An empty group has no mailbox.
TEST(MailHeaders, FirstMailboxOfGroupsAndMalformedFrom) {
  struct Case {
    const char* raw;
    bool found;
    const char* name;
    const char* address;
  } cases[] = {
      {"Friends: Ann Lee <ann@example.com>, bob@example.com;", true, "Ann Lee", "ann@example.com"},
      {"undisclosed-recipients: bob@example.com;", true, "", "bob@example.com"},
      {"John Doe <john@example.com", true, "John Doe", "john@example.com"},
      {"\"Doe, John\" <john@example.com>>", true, "Doe, John", "john@example.com"},
      {"\"x@y\" <real@example.com>", true, "x@y", "real@example.com"},
      {"jane@example.com (Jane Roe", true, "", "jane@example.com"},
      {"jane@example.com (Jane Roe)", true, "Jane Roe", "jane@example.com"},
      {"=?UTF-8?B?5bGx55Sw?= <yamada@example.jp", true, "山田", "yamada@example.jp"},
      {"Nobody at all", false, "", ""},
      {"Group: ;", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string name, address;
    EXPECT_EQ(MailHeaders::FirstMailbox(c.raw, name, address), c.found) << c.raw;
    // Without a mailbox, the contents of name and address are not part of what is tested.
    if (!c.found) continue;
    EXPECT_EQ(name, c.name) << c.raw;
    EXPECT_EQ(address, c.address) << c.raw;
  }
}

// The 8-bit form has the euro sign at 80, as Windows-1252 does. A character it lacks becomes one
// "?", and so does each broken UTF-8 byte.
TEST(CodePage, EightBitFormsAndUnicode) {
  EXPECT_EQ(CodePage::Utf8ToAnsi("café € 中文"), "caf\xE9 \x80 ??");
  EXPECT_EQ(CodePage::Utf8ToAnsi("bad \xFF\xC3 end"), "bad ?? end");
  EXPECT_EQ(CodePage::AnsiToUtf8("caf\xE9 \x80\x9F"), "café €Ÿ");
  // Every byte survives the round trip through Unicode.
  std::string all;
  // Includes the bytes to which Windows-1252 gives no character, such as 81; zero is left out.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(CodePage::Utf8ToAnsi(CodePage::AnsiToUtf8(all)), all);
  // Beyond the basic plane as a surrogate pair, and back.
  const std::u16string wide = CodePage::Utf8ToWide("a\xF0\x9F\x98\x80z");
  // U+1F600 takes two units between "a" and "z". Less 10000 it is F600, whose upper ten bits, 3D,
  // added to D800 give D83D.
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[1], 0xD83D);
  EXPECT_EQ(CodePage::WideToUtf8(wide.c_str()), "a\xF0\x9F\x98\x80z");
  EXPECT_FALSE(CodePage::IsValidUtf8("\xC0\x80"));  // overlong
  EXPECT_FALSE(CodePage::IsValidUtf8("\xED\xA0\x80"));  // a surrogate
}
