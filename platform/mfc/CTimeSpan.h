// A signed span of whole seconds, the difference of two CTime values.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win/WinTypes.h"

typedef int64_t __time64_t;

class CTimeSpan {
 public:
  CTimeSpan() = default;
  CTimeSpan(__time64_t time) : m_timeSpan(time) {}
  CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

  // Whole units of the span (truncated toward zero) and the parts of the last day or hour.
  LONGLONG GetDays() const { return m_timeSpan / 86400; }
  LONGLONG GetTotalHours() const { return m_timeSpan / 3600; }
  LONG GetHours() const { return LONG(GetTotalHours() % 24); }
  LONGLONG GetTotalMinutes() const { return m_timeSpan / 60; }
  LONG GetMinutes() const { return LONG(GetTotalMinutes() % 60); }
  LONGLONG GetTotalSeconds() const { return m_timeSpan; }
  LONG GetSeconds() const { return LONG(m_timeSpan % 60); }
  __time64_t GetTimeSpan() const { return m_timeSpan; }

  // "%D" days, "%H" hours of the day, "%M" minutes, "%S" seconds (two digits each but days),
  // "%%" a percent sign; other characters as they stand.
  CString Format(LPCTSTR pFormat) const;

  CTimeSpan operator+(CTimeSpan span) const { return CTimeSpan(m_timeSpan + span.m_timeSpan); }
  CTimeSpan operator-(CTimeSpan span) const { return CTimeSpan(m_timeSpan - span.m_timeSpan); }
  CTimeSpan operator-() const { return CTimeSpan(-m_timeSpan); }
  CTimeSpan& operator+=(CTimeSpan span) {
    m_timeSpan += span.m_timeSpan;
    return *this;
  }
  CTimeSpan& operator-=(CTimeSpan span) {
    m_timeSpan -= span.m_timeSpan;
    return *this;
  }
  friend auto operator<=>(CTimeSpan a, CTimeSpan b) = default;

 private:
  __time64_t m_timeSpan = 0;
};
