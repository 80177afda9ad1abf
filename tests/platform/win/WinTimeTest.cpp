/*
 * Checks the time conversions by building calendar dates, turning them into 64-bit counts of
 * 100-nanosecond units since 1601, and comparing those counts or the fields converted back.
 * Zone-dependent cases first create a test root, then store a zone name, apply it and freeze the
 * clock at one instant in July 2024. The expected offsets therefore don't depend on the host's
 * zone or today's date. Clock mode is shared static state, so these tests switch it back at their
 * end.
 */
#include <gtest/gtest.h>

#include "platform/win/Clock.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinSystem.h"
#include "platform/win/WinTime.h"
#include "support/TestRoot.h"

namespace {

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t Units(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME Make(uint64_t units) { return FILETIME{DWORD(units), DWORD(units >> 32)}; }

// The weekday stays 0 because SystemTimeToFileTime ignores it; converting back computes it from
// the date.
SYSTEMTIME Date(WORD y, WORD m, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  return SYSTEMTIME{y, m, 0, d, h, mi, s, ms};
}

TEST(WinTime, SystemTimeAndFileTimeConvertBothWays) {
  FILETIME ft;
  SYSTEMTIME unix_epoch = Date(1970, 1, 1);
  ASSERT_TRUE(SystemTimeToFileTime(&unix_epoch, &ft));
  EXPECT_EQ(Units(ft), 116444736000000000ULL);

  SYSTEMTIME leap = Date(2000, 2, 29, 23, 59, 58, 999), back{};
  ASSERT_TRUE(SystemTimeToFileTime(&leap, &ft));
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2000);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(back.wHour, 23);
  EXPECT_EQ(back.wMinute, 59);
  EXPECT_EQ(back.wSecond, 58);
  EXPECT_EQ(back.wMilliseconds, 999);

  FILETIME zero = Make(0);
  ASSERT_TRUE(FileTimeToSystemTime(&zero, &back));
  EXPECT_EQ(back.wYear, 1601);
  EXPECT_EQ(back.wDayOfWeek, 1);  // a Monday
}

TEST(WinTime, ImpossibleValuesFail) {
  // One field is out of range in each date: 2001 is no leap year, April has 30 days, and 1600 lies
  // before the first representable year.
  const SYSTEMTIME bad[] = {Date(2001, 2, 29), Date(2000, 13, 1), Date(2000, 4, 31), Date(1600, 12, 31),
                            Date(2000, 1, 1, 24), Date(2000, 1, 1, 0, 60), Date(2000, 1, 1, 0, 0, 0, 1000)};
  for (const auto& st : bad) {
    FILETIME ft = Make(123);
    // Cleared on each pass so that an error left by the previous date can't satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  FILETIME huge = Make(0x8000000000000000ULL);
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
}

TEST(WinTime, LocalConversionsUseTheOffsetInForceNow) {
  zbtest::ScopedTestRoot root;
  platform::MachineRoot::SetSetting("TimeZone", "America/New_York");
  platform::MachineRoot::ApplyTimeZone();
  platform::Clock::MakeVirtual(1720000000LL * 1000000);  // July 2024: daylight saving, UTC-4

  SYSTEMTIME january = Date(2024, 1, 15, 12);  // UTC-5 then, but the current offset applies
  FILETIME utc, local, again;
  ASSERT_TRUE(SystemTimeToFileTime(&january, &utc));
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  // Four hours are 144,000,000,000 units; January's own UTC-5 would give 180,000,000,000.
  EXPECT_EQ(int64_t(Units(utc) - Units(local)), 4LL * 3600 * 10000000);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &again));
  EXPECT_EQ(Units(again), Units(utc));

  SYSTEMTIME now_utc, now_local;
  GetSystemTime(&now_utc);
  GetLocalTime(&now_local);
  // Adding 24 keeps the difference positive if the local date is a day behind; here 09 and 05
  // hours give 28 % 24 = 4.
  EXPECT_EQ((now_utc.wHour + 24 - now_local.wHour) % 24, 4);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  EXPECT_EQ(Units(now), (1720000000ULL + 11644473600ULL) * 10000000ULL);
  platform::Clock::MakeReal();
}

// The offset and the zone's rules are kept per second of the clock; a new zone on the machine
// counts from the next call, even within the same second.
TEST(WinTime, AZoneChangeCountsAtOnce) {
  zbtest::ScopedTestRoot root;
  platform::Clock::MakeVirtual(1720000000LL * 1000000);  // July 2024, the clock standing still
  const FILETIME utc = Make((1720000000ULL + 11644473600ULL) * 10000000ULL);
  struct Case {
    const char* zone;
    int64_t offsetHours;
    DWORD id;
    // Minutes to add to local standard time to get UTC, without daylight saving: New York has 300
    // although its offset here is -4 hours.
    LONG bias;
  } cases[] = {
      {"America/New_York", -4, TIME_ZONE_ID_DAYLIGHT, 300},
      {"Europe/Berlin", 2, TIME_ZONE_ID_DAYLIGHT, -60},
      {"America/New_York", -4, TIME_ZONE_ID_DAYLIGHT, 300},
      {"UTC", 0, TIME_ZONE_ID_UNKNOWN, 0},
  };
  for (const Case& c : cases) {
    platform::MachineRoot::SetSetting("TimeZone", c.zone);
    platform::MachineRoot::ApplyTimeZone();
    // The first call must notice the new zone, and the second must give the same answer while the
    // clock stands still.
    for (int call = 0; call < 2; ++call) {
      FILETIME local;
      ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
      EXPECT_EQ(int64_t(Units(local) - Units(utc)), c.offsetHours * 3600 * 10000000) << c.zone;
      TIME_ZONE_INFORMATION tz;
      EXPECT_EQ(GetTimeZoneInformation(&tz), c.id) << c.zone;
      EXPECT_EQ(tz.Bias, c.bias) << c.zone;
    }
  }
  platform::Clock::MakeReal();
}

}  // namespace
