// Local-time conversions over the C library, with the time zone of the machine root, and the
// translation of Windows strftime pictures for glibc.
#include "platform/mfc/CTime.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/Clock.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinTime.h"

namespace {

// 3000-12-31 23:59:59 UTC, the last moment the Windows library accepts.
constexpr __time64_t kMaxTime = 32535215999LL;

// The Windows library's pictures in terms glibc knows. "#" drops leading zeros on numbers
// ("%#d" is glibc's "%-d"), asks for the long form of "%c" and "%x", and is ignored
// elsewhere; "%c", "%x" and "%X" take the "C" locale forms of the Windows library.
std::string TranslatePicture(const char* picture) {
  std::string out;
  for (const char* p = picture; *p != 0; ++p) {
    if (*p != '%' || p[1] == 0) {
      out += *p;
      continue;
    }
    bool alt = p[1] == '#';
    if (alt) ++p;
    if (p[1] == 0) break;
    char conv = *++p;
    switch (conv) {
      case 'c': out += alt ? "%A, %B %d, %Y %H:%M:%S" : "%m/%d/%y %H:%M:%S"; break;
      case 'x': out += alt ? "%A, %B %d, %Y" : "%m/%d/%y"; break;
      case 'X': out += "%H:%M:%S"; break;
      case 'd': case 'H': case 'I': case 'j': case 'm': case 'M':
      case 'S': case 'U': case 'w': case 'W': case 'y': case 'Y':
        out += alt ? "%-" : "%";
        out += conv;
        break;
      default:
        out += '%';
        out += conv;
        break;
    }
  }
  return out;
}

}  // namespace

void CTime::EnsureTimeZone() {
  // The root applies its "TimeZone" setting when first opened.
  static std::once_flag once;
  std::call_once(once, [] { platform::MachineRoot::Path(); });
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
  EnsureTimeZone();
  std::tm tm{};
  tm.tm_year = nYear - 1900;
  tm.tm_mon = nMonth - 1;
  tm.tm_mday = nDay;
  tm.tm_hour = nHour;
  tm.tm_min = nMin;
  tm.tm_sec = nSec;
  tm.tm_isdst = nDST < 0 ? -1 : (nDST > 0 ? 1 : 0);
  std::time_t t = std::mktime(&tm);
  // mktime answers -1 both for failure and for 1969-12-31 23:59:59 UTC; both are out of range.
  m_time = (t < 0 || t > kMaxTime) ? 0 : __time64_t(t);
}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST) {}

CTime::CTime(const FILETIME& ft, int nDST) {
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st)) return;
  *this = CTime(st, nDST);
}

CTime CTime::GetCurrentTime() {
  int64_t micros = platform::Clock::NowUnixMicros();
  return CTime(__time64_t(micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000)));
}

std::tm CTime::Local() const {
  EnsureTimeZone();
  std::tm tm{};
  std::time_t t = std::time_t(m_time);
  localtime_r(&t, &tm);
  return tm;
}

int CTime::GetYear() const { return Local().tm_year + 1900; }
int CTime::GetMonth() const { return Local().tm_mon + 1; }
int CTime::GetDay() const { return Local().tm_mday; }
int CTime::GetHour() const { return Local().tm_hour; }
int CTime::GetMinute() const { return Local().tm_min; }
int CTime::GetSecond() const { return Local().tm_sec; }
int CTime::GetDayOfWeek() const { return Local().tm_wday + 1; }

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
  if (ptm != NULL) *ptm = Local();
  return ptm;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const {
  if (ptm == NULL) return NULL;
  std::time_t t = std::time_t(m_time);
  gmtime_r(&t, ptm);
  return ptm;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
  std::tm tm = Local();
  if (tm.tm_year + 1900 < 1601 || tm.tm_year + 1900 > 30827) return FALSE;
  st.wYear = WORD(tm.tm_year + 1900);
  st.wMonth = WORD(tm.tm_mon + 1);
  st.wDayOfWeek = WORD(tm.tm_wday);
  st.wDay = WORD(tm.tm_mday);
  st.wHour = WORD(tm.tm_hour);
  st.wMinute = WORD(tm.tm_min);
  st.wSecond = WORD(tm.tm_sec);
  st.wMilliseconds = 0;
  return TRUE;
}

CString CTime::Format(LPCTSTR pFormat) const { return FormatTm(pFormat, Local()); }

CString CTime::FormatGmt(LPCTSTR pFormat) const {
  std::tm tm{};
  return FormatTm(pFormat, *GetGmtTm(&tm));
}

CString CTime::FormatTm(LPCTSTR pFormat, const std::tm& tm) {
  if (pFormat == NULL || *pFormat == 0) return CString();
  const std::string picture = TranslatePicture(pFormat);
  // strftime answers 0 both for "too small" and for an empty result; grow a few times.
  for (size_t size = 256; size <= 65536; size *= 4) {
    std::vector<char> buffer(size);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    size_t n = std::strftime(buffer.data(), size, picture.c_str(), &tm);
#pragma GCC diagnostic pop
    if (n > 0) return CString(buffer.data(), int(n));
  }
  return CString();
}
