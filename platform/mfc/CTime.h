// A moment in whole seconds since 1970-01-01 UTC, read in the machine's local time zone, with
// the Windows behaviour: components normalise like mktime, a FILETIME is made local with the
// UTC offset in force now (not the one of the moment converted), and Format takes the
// Windows C library's strftime pictures ("%#d", "%c", "%x" ...).
#pragma once

#include <ctime>

#include "platform/mfc/CString.h"
#include "platform/mfc/CTimeSpan.h"
#include "platform/win/WinTypes.h"

class CTime {
 public:
  CTime() = default;
  CTime(__time64_t time) : m_time(time) {}
  // Local time; nDST -1 lets the time zone decide, 0 reads standard time, 1 daylight time.
  // Fields out of range carry over (31 February is early March, hour 24 the next day). A
  // result before 1970 or after the year 3000 gives the zero time.
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
  CTime(const SYSTEMTIME& st, int nDST = -1);
  // UTC moment, shifted by today's offset and then read as a local time; the zero time when
  // the FILETIME cannot be converted.
  CTime(const FILETIME& ft, int nDST = -1);

  // The platform clock's time (virtual in tests that make it so).
  static CTime GetCurrentTime();

  __time64_t GetTime() const { return m_time; }
  int GetYear() const;
  int GetMonth() const;      // 1-12
  int GetDay() const;        // 1-31
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday
  // Fill ptm (when not NULL) and return it.
  struct tm* GetLocalTm(struct tm* ptm) const;
  struct tm* GetGmtTm(struct tm* ptm) const;
  // The local time with milliseconds 0.
  BOOL GetAsSystemTime(SYSTEMTIME& st) const;

  CString Format(LPCTSTR pFormat) const;
  CString FormatGmt(LPCTSTR pFormat) const;

  CTime& operator=(__time64_t time) {
    m_time = time;
    return *this;
  }
  CTime& operator+=(CTimeSpan span) {
    m_time += span.GetTimeSpan();
    return *this;
  }
  CTime& operator-=(CTimeSpan span) {
    m_time -= span.GetTimeSpan();
    return *this;
  }
  CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTimeSpan()); }
  CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTimeSpan()); }
  CTimeSpan operator-(CTime time) const { return CTimeSpan(m_time - time.m_time); }
  friend auto operator<=>(CTime a, CTime b) = default;

 private:
  static void EnsureTimeZone();
  std::tm Local() const;
  static CString FormatTm(LPCTSTR pFormat, const std::tm& tm);

  __time64_t m_time = 0;
};
