// Regional date and time texts from the pictures of "Control Panel\International", and the
// daylight period of a time in its own year.
#include <gtest/gtest.h>

#include <string>

#include "corelib/CDateTimeFormat.h"
#include "corelib/CRegistryKey.h"
#include "platform/win/Clock.h"
#include "platform/win/MachineRoot.h"
#include "support/TestRoot.h"

namespace {

struct RegionalCase {
  const char* timeFormat;  // NULL: value missing
  const char* timeSeparator;
  const char* am;
  const char* pm;
  const char* shortDate;  // NULL: value missing
  const char* dateSeparator;
  int hour, minute, second;
  const char* date;  // expected for 1 February 2003
  const char* time;
};

void WriteRegional(const RegionalCase& c) {
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, "Control Panel\\International", KEY_ALL_ACCESS, TRUE));
  const char* values[][2] = {{"sTimeFormat", c.timeFormat}, {"sTime", c.timeSeparator}, {"s1159", c.am},
                             {"s2359", c.pm},               {"sShortDate", c.shortDate}, {"sDate", c.dateSeparator}};
  for (const auto& value : values) {
    if (value[1] != NULL) {
      ASSERT_TRUE(key.SetStringValue(value[0], value[1]));
    } else {
      ASSERT_TRUE(key.DeleteValue(value[0]));
    }
  }
}

TEST(CDateTimeFormatTest, RegionalPicturesGiveTheirTexts) {
  const RegionalCase cases[] = {
      {"h:mm:ss tt", ":", "AM", "PM", "M/d/yyyy", "/", 14, 5, 9, "2/1/2003", "2:05:09 PM"},
      {"h:mm:ss tt", ":", "AM", "PM", "M/d/yyyy", "/", 9, 5, 9, "2/1/2003", "9:05:09 AM"},
      {"HH:mm", ":", "AM", "PM", "dd.MM.yyyy", ".", 14, 5, 0, "01.02.2003", "14:05"},
      {"h:mm t", ":", "a.m.", "p.m.", "d/M/yy", "/", 8, 0, 0, "1/2/03", "8:00 a"},
      {"h:mm t", ":", "a.m.", "p.m.", "d/M/yy", "/", 20, 0, 0, "1/2/03", "8:00 p"},
      {"H.mm", ".", "", "", "dddd, MMMM d, yyyy", "/", 7, 30, 0, "Saturday, February 1, 2003", "7.30"},
      {"hh:mm tt", ":", "", "", "ddd MMM yy", "-", 21, 15, 0, "Sat Feb 03", "09:15 "},
      // Empty pictures: no date text, and the plain 12-hour time.
      {"", ":", "AM", "PM", "", "/", 14, 5, 0, "", "02:05"},
      // An empty separator splits into runs of equal characters only.
      {"HHmm", "", "AM", "PM", "yyyyMMdd", "", 14, 5, 0, "20030201", "1405"},
      // A missing picture reads as an empty one.
      {NULL, ":", "AM", "PM", "yyyy", "/", 14, 5, 0, "2003", "02:05"},
  };
  for (const RegionalCase& c : cases) {
    zbtest::ScopedTestRoot root;
    WriteRegional(c);
    CTime time(2003, 2, 1, c.hour, c.minute, c.second);
    std::string where = std::string(c.timeFormat ? c.timeFormat : "(none)") + " / " + c.shortDate;
    EXPECT_EQ(std::string(c.date), std::string(FormatDate(time))) << where;
    EXPECT_EQ(std::string(c.time), std::string(FormatTime(time))) << where;
    EXPECT_EQ(std::string(c.date) + " " + c.time, std::string(FormatDateTime(time))) << where;
  }
}

TEST(CDateTimeFormatTest, WithoutRegionalSettingsTheDefaultsStay) {
  zbtest::ScopedTestRoot root;
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, "Control Panel", KEY_ALL_ACCESS, FALSE));
  ASSERT_TRUE(key.DeleteKeyTree("International"));
  CDateTimeFormat format;
  EXPECT_EQ(CString("%x"), format.m_strDatePicture);
  EXPECT_EQ(CString("09:30 --"), format.FormatTime(CTime(2003, 2, 1, 9, 30, 0)));
}

TEST(CDateTimeFormatTest, PicturesAreCutIntoRunsAndSeparators) {
  CStringArray tokens;
  CDateTimeFormat::SplitPicture("dd'.'MM::yy", "::", tokens);
  ASSERT_EQ(7, tokens.GetSize());
  const char* expected[] = {"dd", "'", ".", "'", "MM", "::", "yy"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(CString(expected[i]), tokens[i]) << i;
  EXPECT_EQ(CString("'"), CDateTimeFormat::ConvertDateToken("'", "/"));
  EXPECT_EQ(CString("%B"), CDateTimeFormat::ConvertDateToken("MMMMM", "/"));
  EXPECT_EQ(CString("%#H"), CDateTimeFormat::ConvertTimeToken("H", ":"));
  EXPECT_EQ(CString("M"), CDateTimeFormat::ConvertTimeToken("M", ":"));  // time tokens keep their case
}

SYSTEMTIME Transition(int month, int weekday, int occurrence, int hour) {
  SYSTEMTIME t = {};
  t.wMonth = WORD(month);
  t.wDayOfWeek = WORD(weekday);
  t.wDay = WORD(occurrence);
  t.wHour = WORD(hour);
  return t;
}

TEST(CDateTimeFormatTest, DaylightPeriodUsesTheTransitionDaysOfTheTimesOwnYear) {
  zbtest::ScopedTestRoot root;
  // Northern zone: last Sunday of March 02:00 to last Sunday of October 03:00.
  const SYSTEMTIME northStandard = Transition(10, 0, 5, 3);
  const SYSTEMTIME northDaylight = Transition(3, 0, 5, 2);
  // Southern zone: first Sunday of October to first Sunday of April.
  const SYSTEMTIME southStandard = Transition(4, 0, 1, 3);
  const SYSTEMTIME southDaylight = Transition(10, 0, 1, 2);
  struct Case {
    int year, month, day, hour;
    BOOL north, south;
  } cases[] = {
      {2030, 1, 15, 12, FALSE, TRUE},  {2030, 6, 15, 12, TRUE, FALSE},  {2030, 7, 1, 0, TRUE, FALSE},
      {2030, 12, 24, 12, FALSE, TRUE},
      // The last Sunday of March is the 28th in 2027 and the 29th in 2026.
      {2027, 3, 28, 1, FALSE, TRUE},   {2027, 3, 28, 3, TRUE, TRUE},    {2026, 3, 28, 3, FALSE, TRUE},
      {2026, 3, 29, 3, TRUE, TRUE},
      // The last Sunday of October 2028 is the 29th; the first Sunday of April 2028 the 2nd.
      {2028, 10, 29, 2, TRUE, TRUE},   {2028, 10, 29, 4, FALSE, TRUE},  {2028, 4, 2, 2, TRUE, TRUE},
      {2028, 4, 2, 4, TRUE, FALSE},
  };
  for (const Case& c : cases) {
    CTime time(c.year, c.month, c.day, c.hour, 0, 0);
    EXPECT_EQ(c.north, IsDaylightSavingTime(time, northStandard, northDaylight))
        << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
    EXPECT_EQ(c.south, IsDaylightSavingTime(time, southStandard, southDaylight))
        << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
  }
}

// A time converted with the offset in force now gets the offset of its own moment.
TEST(CDateTimeFormatTest, DaylightCorrectionFollowsTheZoneNow) {
  zbtest::ScopedTestRoot root;
  platform::MachineRoot::SetSetting("TimeZone", "Europe/Berlin");
  platform::MachineRoot::ApplyTimeZone();
  struct Case {
    int nowMonth;
    int month, day, hour;
    int expectedHour;
  } cases[] = {
      {6, 1, 15, 12, 11},   // now summer, then winter: one hour earlier
      {6, 7, 15, 12, 12},   // both summer
      {1, 7, 15, 12, 13},   // now winter, then summer: one hour later
      {1, 3, 28, 12, 13},   // 2027: summer time begins on 28 March
      {1, 3, 27, 12, 12},
  };
  for (const Case& c : cases) {
    platform::Clock::MakeVirtual(CTime(2027, c.nowMonth, 10, 12, 0, 0).GetTime() * 1000000);
    CTime time(2027, c.month, c.day, c.hour, 0, 0);
    AdjustForDaylightSaving(time);
    EXPECT_EQ(c.expectedHour, time.GetHour()) << c.nowMonth << ": " << c.month << "-" << c.day;
  }
  platform::Clock::MakeReal();
  platform::MachineRoot::SetSetting("TimeZone", "UTC");
  platform::MachineRoot::ApplyTimeZone();
}

// The transition moments are kept per zone and year: a new zone takes its own at once. On
// 20 March 2027 New York keeps summer time (from 14 March), Berlin not yet (from 28 March).
TEST(CDateTimeFormatTest, DaylightCorrectionFollowsAChangeOfZone) {
  zbtest::ScopedTestRoot root;
  platform::Clock::MakeVirtual(CTime(2027, 1, 10, 12, 0, 0).GetTime() * 1000000);
  const struct {
    const char* zone;
    int expectedHour;
  } cases[] = {{"Europe/Berlin", 12}, {"America/New_York", 13}, {"Europe/Berlin", 12}};
  for (const auto& c : cases) {
    platform::MachineRoot::SetSetting("TimeZone", c.zone);
    platform::MachineRoot::ApplyTimeZone();
    for (int call = 0; call < 2; ++call) {
      CTime time(2027, 3, 20, 12, 0, 0);
      AdjustForDaylightSaving(time);
      EXPECT_EQ(c.expectedHour, time.GetHour()) << c.zone;
    }
  }
  platform::Clock::MakeReal();
  platform::MachineRoot::SetSetting("TimeZone", "UTC");
  platform::MachineRoot::ApplyTimeZone();
}

TEST(CDateTimeFormatTest, TransitionDays) {
  zbtest::ScopedTestRoot root;
  int day = 0;
  EXPECT_TRUE(GetTransitionDay(10, 0, 5, day, TRUE, 2026));
  EXPECT_EQ(25, day);
  EXPECT_TRUE(GetTransitionDay(10, 0, 1, day, TRUE, 2026));
  EXPECT_EQ(4, day);
  EXPECT_TRUE(GetTransitionDay(10, 1, 2, day, FALSE, 2026));  // Sunday counted from 1
  EXPECT_EQ(11, day);
  day = 0;
  EXPECT_FALSE(GetTransitionDay(10, 0, 6, day, TRUE, 2026));
  EXPECT_EQ(0, day);
}

}  // namespace
