// Time functions over platform::Clock and the C library's local time (the machine root sets
// its zone). FILETIME counts 100-ns units from 1601-01-01 UTC.
#include "platform/win/WinTime.h"

#include <ctime>
#include <mutex>

#include "platform/win/Clock.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinErrors.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int64_t kUnitsPerDay = kUnitsPerSecond * 86400;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifferenceSeconds = 11644473600LL;
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;

uint64_t ToUnits(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FromUnits(uint64_t units) {
  FILETIME ft;
  ft.dwLowDateTime = DWORD(units & 0xFFFFFFFFu);
  ft.dwHighDateTime = DWORD(units >> 32);
  return ft;
}

uint64_t NowUnits() {
  return uint64_t((platform::Clock::NowUnixMicros() + kEpochDifferenceSeconds * 1000000) * 10);
}

void UnitsToSystemTime(uint64_t units, SYSTEMTIME& st) {
  const int64_t days = int64_t(units / kUnitsPerDay);
  const uint64_t rest = units % kUnitsPerDay;
  int64_t y;
  int m, d;
  platform::CivilFromDays(days + platform::DaysFromCivil(1601, 1, 1), y, m, d);
  st.wYear = WORD(y);
  st.wMonth = WORD(m);
  st.wDay = WORD(d);
  st.wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = WORD(rest / (kUnitsPerSecond * 3600));
  st.wMinute = WORD(rest / (kUnitsPerSecond * 60) % 60);
  st.wSecond = WORD(rest / kUnitsPerSecond % 60);
  st.wMilliseconds = WORD(rest / 10000 % 1000);
}

// The local time zone's offset from UTC in force now, in seconds east. Every message time
// read is shifted by it, so each thread keeps the offset of the zone and second it last saw.
int64_t CurrentOffsetSeconds() {
  static std::once_flag once;  // the root applies its time zone when first opened
  std::call_once(once, [] { platform::MachineRoot::Path(); });
  struct Offset {
    bool valid = false;
    uint64_t zone_version = 0;
    std::time_t at = 0;
    int64_t seconds = 0;
  };
  thread_local Offset last;
  const uint64_t zone_version = platform::MachineRoot::TimeZoneVersion();
  std::time_t now = std::time_t(platform::Clock::NowUnixMicros() / 1000000);
  if (last.valid && last.zone_version == zone_version && last.at == now) return last.seconds;
  std::tm local{};
  localtime_r(&now, &local);
  last = {true, zone_version, now, local.tm_gmtoff};
  return local.tm_gmtoff;
}

BOOL ShiftFileTime(const FILETIME* in, LPFILETIME out, int64_t seconds) {
  const int64_t units = int64_t(ToUnits(*in)) + seconds * kUnitsPerSecond;
  if (ToUnits(*in) > kMaxFileTime || units < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = FromUnits(uint64_t(units));
  return TRUE;
}

bool IsLeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

DWORD GetTickCount() { return DWORD(platform::Clock::TickMillis()); }

ULONGLONG GetTickCount64() { return platform::Clock::TickMillis(); }

void GetSystemTime(LPSYSTEMTIME lpSystemTime) { UnitsToSystemTime(NowUnits(), *lpSystemTime); }

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  UnitsToSystemTime(NowUnits() + CurrentOffsetSeconds() * kUnitsPerSecond, *lpSystemTime);
}

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) { *lpSystemTimeAsFileTime = FromUnits(NowUnits()); }

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  const uint64_t units = ToUnits(*lpFileTime);
  if (units > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UnitsToSystemTime(units, *lpSystemTime);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  const SYSTEMTIME& st = *lpSystemTime;
  static const unsigned kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool valid = st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
                     st.wDay <= kDaysInMonth[st.wMonth - 1] + (st.wMonth == 2 && IsLeapYear(st.wYear) ? 1 : 0) &&
                     st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t days = platform::DaysFromCivil(st.wYear, st.wMonth, st.wDay) - platform::DaysFromCivil(1601, 1, 1);
  const int64_t units = days * kUnitsPerDay +
                        ((int64_t(st.wHour) * 60 + st.wMinute) * 60 + st.wSecond) * kUnitsPerSecond +
                        int64_t(st.wMilliseconds) * 10000;
  *lpFileTime = FromUnits(uint64_t(units));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  return ShiftFileTime(lpFileTime, lpLocalFileTime, CurrentOffsetSeconds());
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
  return ShiftFileTime(lpLocalFileTime, lpFileTime, -CurrentOffsetSeconds());
}

namespace platform {

int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2);
}

}  // namespace platform
