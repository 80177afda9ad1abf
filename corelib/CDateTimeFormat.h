// Date and time texts in the user's regional format: the Windows date and time pictures of
// "Control Panel\International" turned into strftime pictures, and the daylight-saving
// correction of times that were converted with the offset in force now.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/CTime.h"
#include "platform/mfc/Afx.h"
#include "platform/win/WinSystem.h"
#include "platform/win/WinTime.h"

class CDateTimeFormat {
 public:
  // The defaults, then the user's regional settings.
  CDateTimeFormat();

  // Reads the AM and PM symbols and the time and short-date pictures of the current user;
  // what cannot be read keeps its value.
  void LoadRegionalSettings();

  CString FormatDate(const CTime& time) const;
  // The time picture with the AM or PM symbol put in for its markers. An empty symbol puts
  // in nothing, so a picture with markers never shows them.
  CString FormatTime(const CTime& time) const;
  // The date text, a blank and the time text, each by a fresh formatter.
  CString FormatDateTime(const CTime& time) const;

  // Cuts a Windows picture into the separator and runs of one repeated character.
  static void SplitPicture(const CString& strPicture, const CString& strSeparator, CStringArray& tokens);
  static CString ConvertDateToken(const CString& strToken, const CString& strSeparator);
  static CString ConvertTimeToken(const CString& strToken, const CString& strSeparator);

  CString m_strAMSymbol;
  CString m_strPMSymbol;
  CString m_strTimePicture;  // strftime picture, may hold "$AMPM$" and "$AP$"
  CString m_strDatePicture;
};

// Each builds a new CDateTimeFormat, so a change of the regional settings shows at once.
CString FormatDateTime(const CTime& time);
CString FormatDate(const CTime& time);
CString FormatTime(const CTime& time);
// The year ("2003") and the year and month ("2003-07") of a time in local time, as folder and
// file names carry them; not regional.
CString FormatYearText(const CTime& time);
CString FormatYearMonthText(const CTime& time);

// Corrects a time that was turned into local time with the offset in force now to the offset
// in force at that time.
void AdjustForDaylightSaving(CTime& time);
// Whether the local time lies in the daylight period given by the two transitions of a
// TIME_ZONE_INFORMATION (month, day of week, occurrence in wDay, hour, minute), taken in the
// time's own year.
BOOL IsDaylightSavingTime(const CTime& time, const SYSTEMTIME& standardDate, const SYSTEMTIME& daylightDate);
// The day of month of the n-th (5: last) given weekday of a month. bZeroBasedWeekday: the
// weekday counts from 0 = Sunday, else from 1 = Sunday. nYear 0 means the current year.
// FALSE when the occurrence is not 1 to 5.
BOOL GetTransitionDay(int nMonth, int nDayOfWeek, int nOccurrence, int& nDay, BOOL bZeroBasedWeekday,
                      int nYear = 0);
