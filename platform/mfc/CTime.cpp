// Local-time conversions over the C library, with the time zone of the machine root, and the
// translation of Windows strftime pictures for glibc.
#include "platform/mfc/CTime.h"

#include <cstring>
#include <mutex>
#include <set>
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

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A stretch of time in which the zone keeps one offset from UTC and one daylight flag, as the C
// library sees it, kept per thread: a time inside the stretch converts by the offset alone,
// without the library's zone look-ups. No zone moves its clocks twice within three days, so three looks a day and a half
// apart that agree hold for the whole stretch between them.
constexpr int64_t kStretchHalf = 36 * 3600;
// A local time whose moment lies this close to the look's centre has no other moment with the
// same wall time (zones differ by 26 hours at most), so it converts by the offset as mktime
// would convert it.
constexpr int64_t kUniqueHalf = 10 * 3600;

struct ZoneStretch {
  uint64_t zone = 0;  // MachineRoot::TimeZoneVersion of the look
  bool valid = false;
  int64_t centre = 0;
  long offset = 0;
  int isdst = 0;
  const char* name = nullptr;

  bool Holds(int64_t t, int64_t half, uint64_t version) const {
    return valid && zone == version && t >= centre - half && t < centre + half;
  }
  // Looks around t, whose local time the library gave as at.
  void Look(int64_t t, const std::tm& at, uint64_t version) {
    valid = false;
    std::tm before{}, after{};
    const std::time_t early = std::time_t(t - kStretchHalf), late = std::time_t(t + kStretchHalf);
    if (!localtime_r(&early, &before) || !localtime_r(&late, &after)) return;
    if (before.tm_gmtoff != at.tm_gmtoff || after.tm_gmtoff != at.tm_gmtoff || before.tm_isdst != at.tm_isdst ||
        after.tm_isdst != at.tm_isdst)
      return;
    // The library may free its zone names when the zone changes; this thread keeps its own.
    static thread_local std::set<std::string> names;
    name = names.insert(at.tm_zone ? at.tm_zone : "").first->c_str();
    zone = version;
    centre = t;
    offset = at.tm_gmtoff;
    isdst = at.tm_isdst;
    valid = true;
  }
  // The local time of a moment inside the stretch.
  void Fill(int64_t t, std::tm& tm) const {
    const int64_t wall = t + offset;
    const int64_t days = FloorDiv(wall, 86400), second = wall - days * 86400;
    int64_t year = 0;
    int month = 0, day = 0;
    platform::CivilFromDays(days, year, month, day);
    tm = std::tm{};
    tm.tm_year = int(year - 1900);
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = int(second / 3600);
    tm.tm_min = int(second / 60 % 60);
    tm.tm_sec = int(second % 60);
    tm.tm_wday = int((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
    tm.tm_yday = int(days - platform::DaysFromCivil(year, 1, 1));
    tm.tm_isdst = isdst;
    tm.tm_gmtoff = offset;
    tm.tm_zone = name;
  }
};

// The stretches this thread looked at, one for each span of ten hours (so that every moment of
// a span lies within kUniqueHalf of its stretch's look), in a ring of slots: the times of a
// folder's messages lie close together or recur (mail of many days read again and again).
// Spans that share a slot take it from each other; a stretch answers only for the moments it
// holds, so a slot taken costs a look and never a wrong answer.
class ZoneStretches {
 public:
  const ZoneStretch* ForTime(int64_t t, int64_t half, uint64_t version) const {
    const ZoneStretch& stretch = m_slots[Slot(t)];
    return stretch.Holds(t, half, version) ? &stretch : nullptr;
  }
  // The stretch holding the moment of the local time `wall` as its only one. That moment lies
  // within 14 hours before and 12 after the wall time read as UTC, in one of a few spans.
  const ZoneStretch* ForWall(int64_t wall, uint64_t version) const {
    for (int64_t near = wall - 14 * 3600; near < wall + 12 * 3600 + kSpan; near += kSpan) {
      const ZoneStretch& stretch = m_slots[Slot(near)];
      if (stretch.Holds(wall - stretch.offset, kUniqueHalf, version)) return &stretch;
    }
    return nullptr;
  }
  void Look(int64_t t, const std::tm& at, uint64_t version) { m_slots[Slot(t)].Look(t, at, version); }

 private:
  static constexpr int64_t kSpan = 10 * 3600;
  static constexpr size_t kSlots = 512;
  static size_t Slot(int64_t t) { return size_t(uint64_t(FloorDiv(t, kSpan)) % kSlots); }
  ZoneStretch m_slots[kSlots];
};

thread_local ZoneStretches t_stretches;

}  // namespace

void CTime::EnsureTimeZone() {
  // The root applies its "TimeZone" setting when first opened.
  static std::once_flag once;
  std::call_once(once, [] { platform::MachineRoot::Path(); });
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
  EnsureTimeZone();
  const uint64_t version = platform::MachineRoot::TimeZoneVersion();
  if (nDST < 0) {
    // The wall time as seconds, fields out of range carried over as mktime carries them.
    const int64_t months = int64_t(nYear) * 12 + (nMonth - 1);
    const int64_t year = FloorDiv(months, 12), month = months - year * 12 + 1;
    const int64_t wall =
        (platform::DaysFromCivil(year, month, 1) + nDay - 1) * 86400 + int64_t(nHour) * 3600 + int64_t(nMin) * 60 + nSec;
    if (const ZoneStretch* stretch = t_stretches.ForWall(wall, version)) {
      const int64_t t = wall - stretch->offset;
      m_time = (t < 0 || t > kMaxTime) ? 0 : __time64_t(t);
      return;
    }
  }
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
  if (nDST < 0 && m_time != 0) t_stretches.Look(t, tm, version);
}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST) {}

CTime::CTime(const FILETIME& ft, int nDST) {
  FILETIME local;
  if (!FileTimeToLocalFileTime(&ft, &local)) return;
  // A message's times are converted for its table row and again when it is opened: the last
  // conversions of this thread are kept, each for the zone it was made in.
  struct SKept {
    uint64_t local = 0;
    int dst = 0;
    uint64_t zone = 0;
    __time64_t time = 0;
    bool valid = false;
  };
  static thread_local SKept kept[64];
  EnsureTimeZone();
  const uint64_t value = (uint64_t(local.dwHighDateTime) << 32) | local.dwLowDateTime;
  const uint64_t zone = platform::MachineRoot::TimeZoneVersion();
  SKept& slot = kept[(value * 0x9E3779B97F4A7C15ull) >> 58];  // the top 6 bits of a multiplicative hash
  if (slot.valid && slot.local == value && slot.dst == nDST && slot.zone == zone) {
    m_time = slot.time;
    return;
  }
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&local, &st)) return;
  *this = CTime(st, nDST);
  slot = SKept{value, nDST, zone, m_time, true};
}

CTime CTime::GetCurrentTime() {
  int64_t micros = platform::Clock::NowUnixMicros();
  return CTime(__time64_t(micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000)));
}

std::tm CTime::Local() const {
  EnsureTimeZone();
  const uint64_t version = platform::MachineRoot::TimeZoneVersion();
  std::tm tm{};
  if (const ZoneStretch* stretch = t_stretches.ForTime(m_time, kStretchHalf, version)) {
    stretch->Fill(m_time, tm);
    return tm;
  }
  std::time_t t = std::time_t(m_time);
  if (localtime_r(&t, &tm)) t_stretches.Look(m_time, tm, version);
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
