// Local time through the machine root's zone: normalising components, FILETIME with today's
// offset, the Windows strftime pictures, the virtual clock, and spans.
#include "platform/mfc/CTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "platform/win/Clock.h"
#include "platform/win/MachineRoot.h"
#include "tests/support/TestRoot.h"

namespace {

// 2024-01-15 12:00:00 UTC, a winter day (Berlin at UTC+1).
constexpr int64_t kWinterNoon = 1705320000;
// 2024-07-01 10:00:00 UTC, a summer moment (Berlin at UTC+2).
constexpr int64_t kSummerTen = 1719828000;

class CTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MachineRoot::SetSetting("TimeZone", "Europe/Berlin");
    platform::MachineRoot::ApplyTimeZone();
    platform::Clock::MakeVirtual(kWinterNoon * 1000000);
  }
  void TearDown() override { platform::Clock::MakeReal(); }

  static FILETIME FileTimeOf(int64_t unixSeconds) {
    uint64_t units = uint64_t(unixSeconds + 11644473600LL) * 10000000ULL;
    return FILETIME{DWORD(units & 0xFFFFFFFF), DWORD(units >> 32)};
  }

  zbtest::ScopedTestRoot root_;
};

TEST_F(CTimeTest, ComponentsNormaliseLikeMktime) {
  struct Case {
    CTime got;
    int year, month, day, hour;
  } cases[] = {
      {CTime(2023, 2, 31, 10, 0, 0), 2023, 3, 3, 10},
      {CTime(2024, 2, 31, 10, 0, 0), 2024, 3, 2, 10},  // leap year
      {CTime(2024, 12, 31, 24, 0, 0), 2025, 1, 1, 0},   // hour 24 rolls into the next day
      {CTime(2024, 13, 1, 0, 0, 0), 2025, 1, 1, 0},
      {CTime(2024, 3, 0, 12, 0, 0), 2024, 2, 29, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.year, c.got.GetYear());
    EXPECT_EQ(c.month, c.got.GetMonth());
    EXPECT_EQ(c.day, c.got.GetDay());
    EXPECT_EQ(c.hour, c.got.GetHour());
  }
  EXPECT_EQ(kSummerTen, CTime(2024, 7, 1, 12, 0, 0).GetTime());
  EXPECT_EQ(kSummerTen + 3600, CTime(2024, 7, 1, 12, 0, 0, 0).GetTime());  // read as standard time
  EXPECT_EQ(0, CTime(1969, 6, 1, 0, 0, 0).GetTime());  // before 1970: the zero time
  EXPECT_EQ(0, CTime(3001, 1, 2, 0, 0, 0).GetTime());
  CTime noon(2024, 7, 1, 12, 0, 0);
  SYSTEMTIME st{};
  ASSERT_TRUE(noon.GetAsSystemTime(st));
  EXPECT_EQ(2024, st.wYear);
  EXPECT_EQ(12, st.wHour);
  EXPECT_EQ(1, st.wDayOfWeek);  // Monday
  EXPECT_EQ(2, noon.GetDayOfWeek());
  EXPECT_EQ(noon.GetTime(), CTime(st).GetTime());
}

TEST_F(CTimeTest, FileTimeTakesTheOffsetInForceNow) {
  // Now is winter (+1): the summer moment 10:00 UTC becomes 11:00 local wall time, which as a
  // summer local time is 09:00 UTC, one hour before the true moment.
  CTime summer(FileTimeOf(kSummerTen));
  EXPECT_EQ(11, summer.GetHour());
  EXPECT_EQ(kSummerTen - 3600, summer.GetTime());
  CTime winter(FileTimeOf(kWinterNoon));
  EXPECT_EQ(kWinterNoon, winter.GetTime());

  platform::Clock::MakeVirtual(kSummerTen * 1000000);  // now in summer (+2)
  EXPECT_EQ(kSummerTen, CTime(FileTimeOf(kSummerTen)).GetTime());
  EXPECT_EQ(kWinterNoon + 3600, CTime(FileTimeOf(kWinterNoon)).GetTime());
  // The same local time again in a zone with the same offset now and none other in winter: it
  // converts in that zone, not as the conversion just made.
  platform::MachineRoot::SetSetting("TimeZone", "Africa/Johannesburg");
  platform::MachineRoot::ApplyTimeZone();
  EXPECT_EQ(kWinterNoon, CTime(FileTimeOf(kWinterNoon)).GetTime());
  EXPECT_EQ(0, CTime(FILETIME{0, 0}).GetTime());  // 1601: out of range
  EXPECT_EQ(0, CTime(FILETIME{0, 0x80000000}).GetTime());  // not a valid FILETIME
}

TEST_F(CTimeTest, FormatTakesWindowsPictures) {
  CTime t(2024, 3, 5, 7, 8, 9);  // a Tuesday
  struct Case {
    const char* picture;
    const char* want;
  } cases[] = {
      {"%#m/%#d/%Y", "3/5/2024"},
      {"%d.%m.%y", "05.03.24"},
      {"%#I:%M:%S %p", "7:08:09 AM"},
      {"%#H|%H|%#j|%#y", "7|07|65|24"},
      {"%c", "03/05/24 07:08:09"},
      {"%x", "03/05/24"},
      {"%X", "07:08:09"},
      {"%#x", "Tuesday, March 05, 2024"},
      {"%#c", "Tuesday, March 05, 2024 07:08:09"},
      {"%A %#a %B 100%%", "Tuesday Tue March 100%"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.want, t.Format(c.picture)) << c.picture;
  EXPECT_STREQ("06:08", t.FormatGmt("%H:%M"));
}

TEST_F(CTimeTest, CurrentTimeFollowsTheVirtualClockAndSpans) {
  CTime start = CTime::GetCurrentTime();
  EXPECT_EQ(kWinterNoon, start.GetTime());
  platform::Clock::Advance(90 * 1000);
  CTimeSpan waited = CTime::GetCurrentTime() - start;
  EXPECT_EQ(90, waited.GetTotalSeconds());

  CTimeSpan span(2, 3, 4, 5);
  EXPECT_EQ(2, span.GetDays());
  EXPECT_EQ(51, span.GetTotalHours());
  EXPECT_EQ(3, span.GetHours());
  EXPECT_EQ(4, span.GetMinutes());
  EXPECT_EQ(5, span.GetSeconds());
  EXPECT_STREQ("2 days 03:04:05 %", span.Format("%D days %H:%M:%S %%"));
  CTime later = start + CTimeSpan(2592000);
  EXPECT_EQ(2592000, (later - start).GetTotalSeconds());
  EXPECT_TRUE(start < later);
  later -= CTimeSpan(2592000);
  EXPECT_TRUE(later == start);
  EXPECT_EQ(-1, (-CTimeSpan(1, 0, 0, 0)).GetDays());
  EXPECT_TRUE(CTime() == 0);
}

// Times converted one after the other, as a folder's messages are, near and far from the days
// the clocks change (a gap, an hour twice, a half-hour shift, a skipped day), then times
// jumping back and forth over two years, as mail of many days comes: every local time and
// every moment agrees with the C library's own conversions.
TEST_F(CTimeTest, TimesInARowAgreeWithTheLibraryAroundClockChanges) {
  const struct {
    const char* zone;
    int64_t from;  // UTC seconds
  } cases[] = {
      {"Europe/Berlin", 1711670400},       // 2024-03-29, clocks forward on the 31st
      {"Europe/Berlin", 1729814400},       // 2024-10-25, back on the 27th
      {"America/New_York", 1709856000},    // 2024-03-08, forward on the 10th
      {"Australia/Lord_Howe", 1712275200}, // 2024-04-05, half an hour back on the 7th
      {"Pacific/Apia", 1324857600},        // 2011-12-26, 30 December 2011 skipped
      {"UTC", 1709856000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    platform::MachineRoot::SetSetting("TimeZone", c.zone);
    platform::MachineRoot::ApplyTimeZone();
    std::vector<int64_t> times;
    for (int64_t t = c.from; t < c.from + 6 * 86400; t += 1200) times.push_back(t);
    for (int64_t k = 0; k < 3000; ++k) times.push_back(c.from - 400 * 86400 + (k * 7919 * 3607) % (800 * 86400));
    for (int64_t t : times) {
      std::tm want{};
      const std::time_t at = std::time_t(t);
      ASSERT_TRUE(localtime_r(&at, &want));
      std::tm got{};
      CTime(__time64_t(t)).GetLocalTm(&got);
      ASSERT_EQ(std::mktime(&want), std::time_t(t));  // normalises nothing: fields from the library
      EXPECT_EQ(std::vector<long>({got.tm_year, got.tm_mon, got.tm_mday, got.tm_hour, got.tm_min, got.tm_sec,
                                   got.tm_wday, got.tm_yday, got.tm_isdst, got.tm_gmtoff}),
                std::vector<long>({want.tm_year, want.tm_mon, want.tm_mday, want.tm_hour, want.tm_min, want.tm_sec,
                                   want.tm_wday, want.tm_yday, want.tm_isdst, want.tm_gmtoff}))
          << t;
      EXPECT_STREQ(got.tm_zone, want.tm_zone) << t;
      // The same wall time as a UTC moment read as local: gaps and hours met twice included.
      std::tm wall{};
      const std::time_t asUtc = at;
      gmtime_r(&asUtc, &wall);
      wall.tm_isdst = -1;
      std::tm copy = wall;
      EXPECT_EQ(CTime(wall.tm_year + 1900, wall.tm_mon + 1, wall.tm_mday, wall.tm_hour, wall.tm_min, wall.tm_sec)
                    .GetTime(),
                std::mktime(&copy))
          << t;
    }
  }
}

}  // namespace
