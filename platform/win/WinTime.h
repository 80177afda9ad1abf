// System time, local time and tick counts on the platform clock (so a virtual clock drives
// them), and the conversions between FILETIME and SYSTEMTIME. Local time follows the machine
// root's time zone; as on Windows, FileTimeToLocalFileTime and LocalFileTimeToFileTime apply
// the offset in force now, not the one in force at the converted moment.
#pragma once

#include "platform/win/WinTypes.h"

// Milliseconds since the clock started; wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

void GetSystemTime(LPSYSTEMTIME lpSystemTime);  // UTC
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);

// FALSE with ERROR_INVALID_PARAMETER for a FILETIME at or above 0x8000000000000000 (the
// result then is left unchanged); fills wDayOfWeek.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
// FALSE with ERROR_INVALID_PARAMETER for a date outside 1601..30827 or a field out of range
// (month 1-12, a day that the month has, hour < 24, minute and second < 60, ms < 1000).
// wDayOfWeek is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// FALSE with ERROR_INVALID_PARAMETER when the result would leave the FILETIME range.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);


namespace platform {
// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1-12), and back.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day);
}  // namespace platform
