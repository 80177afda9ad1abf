// Regional date and time texts and the daylight-saving correction of message times.
#include "corelib/CDateTimeFormat.h"

#include <cstring>

#include "corelib/CRegistryKey.h"

CDateTimeFormat::CDateTimeFormat()
    : m_strAMSymbol("AM"), m_strPMSymbol("PM"), m_strTimePicture("%I:%M --"), m_strDatePicture("%x") {
  LoadRegionalSettings();
}

void CDateTimeFormat::LoadRegionalSettings() {
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, "Control Panel\\International", KEY_READ, FALSE)) return;

  CString strValue;
  if (key.GetStringValue("s1159", strValue, m_strAMSymbol, FALSE)) m_strAMSymbol = strValue;
  if (key.GetStringValue("s2359", strValue, m_strPMSymbol, FALSE)) m_strPMSymbol = strValue;

  CString strPicture;
  CString strSeparator;
  CStringArray tokens;
  if (key.GetStringValue("sTimeFormat", strPicture, "", FALSE)) {
    key.GetStringValue("sTime", strSeparator, ":", FALSE);
    SplitPicture(strPicture, strSeparator, tokens);
    m_strTimePicture.Empty();
    for (INT_PTR i = 0; i < tokens.GetSize(); ++i) m_strTimePicture += ConvertTimeToken(tokens[i], strSeparator);
  }
  if (key.GetStringValue("sShortDate", strPicture, "", FALSE)) {
    key.GetStringValue("sDate", strSeparator, "/", FALSE);
    SplitPicture(strPicture, strSeparator, tokens);
    m_strDatePicture.Empty();
    for (INT_PTR i = 0; i < tokens.GetSize(); ++i) m_strDatePicture += ConvertDateToken(tokens[i], strSeparator);
  }
}

void CDateTimeFormat::SplitPicture(const CString& strPicture, const CString& strSeparator, CStringArray& tokens) {
  tokens.RemoveAll();
  CString strRest = strPicture;
  while (!strRest.IsEmpty()) {
    int nLength = 1;
    if (!strSeparator.IsEmpty() && strRest.Left(strSeparator.GetLength()) == strSeparator) {
      nLength = strSeparator.GetLength();
    } else {
      while (nLength < strRest.GetLength() && strRest[nLength] == strRest[0]) ++nLength;
    }
    tokens.Add(strRest.Left(nLength));
    strRest = strRest.Mid(nLength);
  }
}

CString CDateTimeFormat::ConvertTimeToken(const CString& strToken, const CString& strSeparator) {
  if (strToken.IsEmpty() || strToken == strSeparator) return strToken;
  BOOL bSingle = strToken.GetLength() == 1;
  switch (strToken[0]) {
    case 'H': return bSingle ? "%#H" : "%H";
    case 'h': return bSingle ? "%#I" : "%I";
    case 'm': return bSingle ? "%#M" : "%M";
    case 's': return bSingle ? "%#S" : "%S";
    case 't': return bSingle ? "$AP$" : "$AMPM$";
    default: return strToken;
  }
}

CString CDateTimeFormat::ConvertDateToken(const CString& strToken, const CString& strSeparator) {
  if (strToken.IsEmpty() || strToken == strSeparator) return strToken;
  // Pictures for one, two, three and more letters.
  static const char* const kMonth[] = {"%#m", "%m", "%b", "%B"};
  static const char* const kDay[] = {"%#d", "%d", "%a", "%A"};
  static const char* const kYear[] = {"%#y", "%y", "%Y", "%Y"};
  int nIndex = strToken.GetLength() > 4 ? 3 : strToken.GetLength() - 1;
  switch (strToken[0]) {
    case 'm':
    case 'M': return kMonth[nIndex];
    case 'd':
    case 'D': return kDay[nIndex];
    case 'y':
    case 'Y': return kYear[nIndex];
    default: return strToken;
  }
}

CString CDateTimeFormat::FormatDate(const CTime& time) const { return time.Format(m_strDatePicture); }

CString CDateTimeFormat::FormatTime(const CTime& time) const {
  CString strPicture = m_strTimePicture.IsEmpty() ? CString("%I:%M") : m_strTimePicture;
  const CString& strSymbol = time.GetHour() < 12 ? m_strAMSymbol : m_strPMSymbol;
  strPicture.Replace("$AMPM$", strSymbol);
  strPicture.Replace("$AP$", strSymbol.Left(1));
  return time.Format(strPicture);
}

CString CDateTimeFormat::FormatDateTime(const CTime& time) const {
  return ::FormatDate(time) + " " + ::FormatTime(time);
}

CString FormatDateTime(const CTime& time) { return CDateTimeFormat().FormatDateTime(time); }

CString FormatDate(const CTime& time) { return CDateTimeFormat().FormatDate(time); }

CString FormatYearText(const CTime& time) {
  CString text;
  text.Format("%d", time.GetYear());
  return text;
}

CString FormatYearMonthText(const CTime& time) {
  CString text;
  text.Format("%04d-%02d", time.GetYear(), time.GetMonth());
  return text;
}

CString FormatTime(const CTime& time) { return CDateTimeFormat().FormatTime(time); }

BOOL GetTransitionDay(int nMonth, int nDayOfWeek, int nOccurrence, int& nDay, BOOL bZeroBasedWeekday, int nYear) {
  if (nOccurrence < 1 || nOccurrence > 5 || nMonth < 1 || nMonth > 12) return FALSE;
  if (nYear == 0) nYear = CTime::GetCurrentTime().GetYear();
  int nFound = 0;
  int nLastMatch = 0;
  for (int nDate = 1; nDate <= 31; ++nDate) {
    CTime day(nYear, nMonth, 1, 1, 1, 1);
    day += CTimeSpan(nDate - 1, 0, 0, 0);
    if (day.GetMonth() != nMonth) break;
    int nWeekday = bZeroBasedWeekday ? day.GetDayOfWeek() - 1 : day.GetDayOfWeek();
    if (nWeekday != nDayOfWeek) continue;
    nLastMatch = day.GetDay();
    if (nOccurrence < 5 && ++nFound == nOccurrence) {
      nDay = nLastMatch;
      return TRUE;
    }
  }
  if (nOccurrence == 5 && nLastMatch != 0) {
    nDay = nLastMatch;
    return TRUE;
  }
  return FALSE;
}

namespace {

// The moment of a transition in the given year: the weekday rule of the zone worked out for
// that year, or the day field itself when the rule gives no day.
CTime TransitionMoment(const SYSTEMTIME& transition, int nYear) {
  int nDay = 0;
  if (!GetTransitionDay(transition.wMonth, transition.wDayOfWeek, transition.wDay, nDay, TRUE, nYear)) {
    nDay = transition.wDay;
  }
  return CTime(nYear, transition.wMonth, nDay, transition.wHour, transition.wMinute, 0);
}

// Whether a local time of that month lies in the daylight period, given the year's two
// transition moments.
BOOL InDaylightPeriod(const CTime& time, int nMonth, int nDaylightMonth, int nStandardMonth, const CTime& daylightStart,
                      const CTime& standardStart) {
  if (nDaylightMonth < nStandardMonth) {
    if (nMonth == nDaylightMonth) return time >= daylightStart;
    if (nMonth == nStandardMonth) return time < standardStart;
    return nMonth > nDaylightMonth && nMonth < nStandardMonth;
  }
  if (nMonth == nStandardMonth) return time < standardStart;
  if (nMonth == nDaylightMonth) return time >= daylightStart;
  return nMonth > nDaylightMonth || nMonth < nStandardMonth;
}

BOOL ValidTransitionMonths(const SYSTEMTIME& standardDate, const SYSTEMTIME& daylightDate) {
  return daylightDate.wMonth >= 1 && daylightDate.wMonth <= 12 && standardDate.wMonth >= 1 && standardDate.wMonth <= 12;
}

// The transition moments of the years met so far under one zone. Working out a year's two
// moments takes a hundred or so local-time conversions and every message time read needs
// them, so each thread keeps them until the zone's rules change.
class CTransitionMoments {
 public:
  void Find(const TIME_ZONE_INFORMATION& zone, int nYear, CTime& daylightStart, CTime& standardStart) {
    if (!m_bValid || memcmp(&m_Zone, &zone, sizeof(zone)) != 0) {
      m_Zone = zone;
      m_bValid = TRUE;
      m_nCount = 0;
    }
    for (int i = 0; i < m_nCount; ++i) {
      if (m_Years[i].nYear != nYear) continue;
      daylightStart = m_Years[i].daylightStart;
      standardStart = m_Years[i].standardStart;
      return;
    }
    daylightStart = TransitionMoment(zone.DaylightDate, nYear);
    standardStart = TransitionMoment(zone.StandardDate, nYear);
    // A full table starts again: mail of more than kYears years in one folder is rare.
    if (m_nCount == kYears) m_nCount = 0;
    m_Years[m_nCount++] = {nYear, daylightStart, standardStart};
  }

 private:
  static const int kYears = 64;
  struct CYear {
    int nYear;
    CTime daylightStart;
    CTime standardStart;
  };
  BOOL m_bValid = FALSE;
  TIME_ZONE_INFORMATION m_Zone = {};
  int m_nCount = 0;
  CYear m_Years[kYears];
};

}  // namespace

BOOL IsDaylightSavingTime(const CTime& time, const SYSTEMTIME& standardDate, const SYSTEMTIME& daylightDate) {
  // The transition days are those of the time's own year, so times of other years get the
  // days their year had.
  int nYear = time.GetYear();
  int nMonth = time.GetMonth();
  if (!ValidTransitionMonths(standardDate, daylightDate)) return FALSE;
  CTime daylightStart = TransitionMoment(daylightDate, nYear);
  CTime standardStart = TransitionMoment(standardDate, nYear);
  return InDaylightPeriod(time, nMonth, daylightDate.wMonth, standardDate.wMonth, daylightStart, standardStart);
}

void AdjustForDaylightSaving(CTime& time) {
  TIME_ZONE_INFORMATION zone = {};
  DWORD dwZoneId = GetTimeZoneInformation(&zone);
  if (dwZoneId != TIME_ZONE_ID_STANDARD && dwZoneId != TIME_ZONE_ID_DAYLIGHT) return;

  // IsDaylightSavingTime with the year's moments kept.
  BOOL bDaylightThen = FALSE;
  if (ValidTransitionMonths(zone.StandardDate, zone.DaylightDate)) {
    struct tm local = {};
    time.GetLocalTm(&local);
    thread_local CTransitionMoments moments;
    CTime daylightStart, standardStart;
    moments.Find(zone, local.tm_year + 1900, daylightStart, standardStart);
    bDaylightThen = InDaylightPeriod(time, local.tm_mon + 1, zone.DaylightDate.wMonth, zone.StandardDate.wMonth,
                                     daylightStart, standardStart);
  }
  CTimeSpan bias(0, 0, 0, (LONG)zone.DaylightBias * 60);
  if (bDaylightThen && dwZoneId == TIME_ZONE_ID_STANDARD) {
    time -= bias;
  } else if (!bDaylightThen && dwZoneId == TIME_ZONE_ID_DAYLIGHT) {
    time += bias;
  }
}
