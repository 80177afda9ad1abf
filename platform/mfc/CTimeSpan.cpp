// Span arithmetic lives in the header; this is the span's text form.
#include "platform/mfc/CTimeSpan.h"

CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_timeSpan(((LONGLONG(lDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs) {}

CString CTimeSpan::Format(LPCTSTR pFormat) const {
  CString out;
  if (pFormat == NULL) return out;
  for (const char* p = pFormat; *p != 0; ++p) {
    if (*p != '%' || p[1] == 0) {
      out += *p;
      continue;
    }
    CString part;
    switch (*++p) {
      case 'D': part.Format("%I64d", LONGLONG(GetDays())); break;
      case 'H': part.Format("%02d", int(GetHours())); break;
      case 'M': part.Format("%02d", int(GetMinutes())); break;
      case 'S': part.Format("%02d", int(GetSeconds())); break;
      default: part = *p; break;  // "%%" and unknown letters give the character
    }
    out += part;
  }
  return out;
}
