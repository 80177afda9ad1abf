// User, computer, version, accounts and time zone of the machine root, from its settings and
// from the C library's time zone rules (MachineRoot::ApplyTimeZone sets TZ).
#include "platform/win/WinSystem.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/win/Clock.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinErrors.h"

namespace platform {
namespace {

// Answers Windows' questions about user, computer, version, accounts and time zone for a simulated
// machine. The name, version and account calls read the machine root's settings on every call,
// convert them and copy them into the caller's buffers. LookupAccountSidA turns the binary
// identifier into text and searches a list built for that call. GetTimeZoneInformation applies the
// zone first, because the helpers below it read the C library's process-wide zone; it then derives
// Windows' yearly rules from the daylight changes found in that year. Those rules are kept in a
// map shared under a mutex, with each thread's last answer in front of it.
constexpr const char* kDefaultUserSid = "S-1-5-21-1644491937-1078145449-839522115-1003";

// Copies `text` by the GetUserName rules: sizes with the zero.
BOOL CopyWithZero(const std::string& text, LPSTR out, LPDWORD size, DWORD small_error, bool count_zero) {
  // Without a size there is no way to report what is needed, so this fails before anything is
  // written.
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  // A null buffer counts as too small, so a caller can ask for the size first and allocate
  // afterwards. The size reported on failure includes the zero whatever count_zero says.
  if (!out || *size < needed) {
    *size = needed;
    SetLastError(small_error);
    return FALSE;
  }
  // The zero is copied in both modes; only the reported count differs. A five-letter name needs 6
  // characters and comes back as 6 with count_zero, as 5 without it.
  std::memcpy(out, text.c_str(), needed);
  *size = count_zero ? needed : needed - 1;
  return TRUE;
}

// Base 0 lets a setting be written in decimal or hex: "256" and "0x100" both give 256, while a
// leading zero means octal. Text with anything left over after the number, such as "2600b", yields
// the fallback rather than a partial value.
DWORD SettingNumber(const char* key, DWORD fallback) {
  std::string text = MachineRoot::Setting(key, "");
  if (text.empty()) return fallback;
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 0);
  return end && *end == '\0' ? static_cast<DWORD>(value) : fallback;
}

// ---- Security identifiers ----------------------------------------------------------------

struct Account {
  std::string sid, domain, name;
  SID_NAME_USE use;
};

// The built-in entries come first and LookupAccountSidA takes the first match, so an item of the
// "Accounts" setting cannot replace one of them. Identifiers are compared as text, so a setting
// has to spell them as SidToString does, without leading zeros.
std::vector<Account> KnownAccounts() {
  std::vector<Account> accounts = {
      {MachineRoot::Setting("UserSid", kDefaultUserSid), MachineRoot::ComputerName(), MachineRoot::UserName(),
       SidTypeUser},
      {"S-1-1-0", "", "Everyone", SidTypeWellKnownGroup},
      {"S-1-5-18", "NT AUTHORITY", "SYSTEM", SidTypeWellKnownGroup},
      {"S-1-5-32-544", "BUILTIN", "Administrators", SidTypeAlias},
  };
  std::istringstream extra(MachineRoot::Setting("Accounts", ""));
  for (std::string item; std::getline(extra, item, ';');) {
    auto eq = item.find('=');
    // The backslash is looked for after the equals sign. In "S-1-5-21-7=OFFICE\guest" eq is 10 and
    // slash is 17, which gives the domain substr(11, 6) = "OFFICE" and the name "guest". Items
    // lacking either mark are skipped and the rest still count.
    auto slash = item.find('\\', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || slash == std::string::npos) continue;
    accounts.push_back({item.substr(0, eq), item.substr(eq + 1, slash - eq - 1), item.substr(slash + 1), SidTypeUser});
  }
  return accounts;
}

// ---- Time zone ---------------------------------------------------------------------------

struct Transition {
  time_t at;         // first second of the new state
  long old_offset;   // seconds east of UTC before it
  bool to_daylight;
};

// Uses whatever zone the C library has in force, so the zone must be applied before this is
// called. A negative tm_isdst (unknown) counts as standard time.
bool IsDst(time_t t, long* offset = nullptr) {
  struct tm local {};
  localtime_r(&t, &local);
  if (offset) *offset = local.tm_gmtoff;
  return local.tm_isdst > 0;
}

// Finds the daylight changes of a year by sampling the flag every hour and narrowing each flip to
// its second. The range is computed in UTC and widened by a day at both ends, because the local
// year starts and ends up to several hours away from the UTC one.
std::vector<Transition> TransitionsOfYear(int year) {
  struct tm jan1 {};
  jan1.tm_year = year - 1900;
  jan1.tm_mday = 1;
  time_t begin = timegm(&jan1) - 86400;
  jan1.tm_year += 1;
  time_t end = timegm(&jan1) + 86400;
  std::vector<Transition> out;
  long offset = 0;
  bool dst = IsDst(begin, &offset);
  for (time_t t = begin + 3600; t <= end; t += 3600) {
    long next_offset = 0;
    bool next = IsDst(t, &next_offset);
    if (next == dst) continue;
    time_t lo = t - 3600, hi = t;  // state changes in (lo, hi]
    // Invariant: lo still has the old state and hi already has the new one. Halving the
    // 3600-second gap takes about 12 steps and leaves hi as the first second of the new state.
    while (hi - lo > 1) {
      time_t mid = lo + (hi - lo) / 2;
      (IsDst(mid) == dst ? lo : hi) = mid;
    }
    out.push_back({hi, offset, next});
    dst = next;
    offset = next_offset;
  }
  return out;
}

// A transition as Windows describes it: month, weekday, occurrence and the local wall time
// (in the offset in force before it).
SYSTEMTIME RuleOf(const Transition& tr) {
  // Adding the offset and then reading the result with gmtime_r gives the wall clock without
  // applying the zone a second time. A change at 07:00 UTC with an old offset of -18000 reads as
  // 02:00.
  time_t wall = tr.at + tr.old_offset;
  struct tm w {};
  gmtime_r(&wall, &w);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = w.tm_year + 1900;
  int days = kDays[w.tm_mon] + (w.tm_mon == 1 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0));
  // wYear stays 0, which in a Windows time zone rule means that wDay is an occurrence of the
  // weekday and not a day of the month.
  SYSTEMTIME st{};
  st.wMonth = static_cast<WORD>(w.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(w.tm_wday);
  // If a week later falls outside the month, this is the last such weekday and is written as 5.
  // With 31 days, the 11th gives (11 - 1) / 7 + 1 = 2, the second; the 25th gives 5 because 25 + 7
  // = 32 is past the end, although it is the fourth.
  st.wDay = static_cast<WORD>(w.tm_mday + 7 > days ? 5 : (w.tm_mday - 1) / 7 + 1);
  st.wHour = static_cast<WORD>(w.tm_hour);
  st.wMinute = static_cast<WORD>(w.tm_min);
  return st;
}

void CopyName(WCHAR* out, time_t at) {
  struct tm local {};
  localtime_r(&at, &local);
  const char* name = local.tm_zone ? local.tm_zone : "";
  size_t i = 0;
  // Stops at 31 characters to leave room for the zero in the 32-character name fields. The step
  // through unsigned char keeps bytes above 127 from being sign-extended.
  for (; name[i] && i < 31; ++i) out[i] = static_cast<WCHAR>(static_cast<unsigned char>(name[i]));
  out[i] = 0;
}

// The rules of one zone in one year, found by walking the year's hours once; mail readers ask
// for them for every time they show, so they are kept per zone and year.
struct ZoneYear {
  TIME_ZONE_INFORMATION info{};
  bool has_daylight = false;
};

// Turns the year's changes into Windows' form, using the first change in each direction. Which one
// comes first in the year does not matter, since each change carries the offset in force before
// it; this also covers southern zones.
ZoneYear ComputeZoneYear(int year) {
  ZoneYear out;
  std::vector<Transition> transitions = TransitionsOfYear(year);
  const Transition* to_daylight = nullptr;
  const Transition* to_standard = nullptr;
  for (const Transition& t : transitions) {
    if (t.to_daylight && !to_daylight) to_daylight = &t;
    if (!t.to_daylight && !to_standard) to_standard = &t;
  }
  // With a change missing in either direction no pair of rules can be given. The result keeps its
  // zeros and has_daylight false, and GetTimeZoneInformation fills in the current offset itself.
  if (!to_daylight || !to_standard) return out;
  TIME_ZONE_INFORMATION& info = out.info;
  out.has_daylight = true;
  long standard_offset = to_daylight->old_offset, daylight_offset = to_standard->old_offset;
  // Windows counts minutes to add to local time to reach UTC, hence the sign change. Offsets of
  // -18000 standard and -14400 daylight give a Bias of 300 and a DaylightBias of -60.
  info.Bias = -static_cast<LONG>(standard_offset / 60);
  info.StandardBias = 0;
  info.DaylightBias = -static_cast<LONG>((daylight_offset - standard_offset) / 60);
  info.StandardDate = RuleOf(*to_standard);
  info.DaylightDate = RuleOf(*to_daylight);
  // One second before the change to daylight time the standard abbreviation is still in force, and
  // the other way round for the daylight name.
  CopyName(info.StandardName, to_daylight->at - 1);
  CopyName(info.DaylightName, to_standard->at - 1);
  return out;
}

// The entry stays valid for the life of the process (a map never moves its entries).
const ZoneYear& ZoneYearOf(const std::string& zone, int year) {
  // The mutex and the map are never freed, so threads still running while the process exits can go
  // on using them.
  static std::mutex* mu = new std::mutex();
  static auto* cache = new std::map<std::pair<std::string, int>, ZoneYear>();
  std::lock_guard<std::mutex> lock(*mu);
  auto key = std::make_pair(zone, year);
  auto it = cache->find(key);
  if (it == cache->end()) it = cache->emplace(key, ComputeZoneYear(year)).first;
  return it->second;
}

}  // namespace

// Builds the binary layout: revision, count, a 6-byte authority with the high byte first, then
// 4-byte sub-authorities with the low byte first. "S-1-5-32-544" becomes 16 bytes: 01 02, 00 00 00
// 00 00 05, 20 00 00 00, 20 02 00 00.
std::vector<BYTE> SidFromString(const std::string& text) {
  if (text.compare(0, 2, "S-") != 0) return {};
  std::vector<uint64_t> parts;
  std::istringstream in(text.substr(2));
  for (std::string part; std::getline(in, part, '-');) {
    // The limit of 15 digits keeps stoull from overflowing and still admits the largest 48-bit
    // authority, 281474976710655. Signs and blanks are refused here, which stoull would accept.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 15) return {};
    parts.push_back(std::stoull(part));
  }
  // Revision, authority, then 1 to 15 sub-authorities of 32 bits.
  if (parts.size() < 3 || parts.size() > 17 || parts[0] != 1 || parts[1] >= (1ull << 48)) return {};
  std::vector<BYTE> sid = {1, static_cast<BYTE>(parts.size() - 2)};
  for (int shift = 40; shift >= 0; shift -= 8) sid.push_back(static_cast<BYTE>(parts[1] >> shift));
  for (size_t i = 2; i < parts.size(); ++i) {
    if (parts[i] > 0xFFFFFFFFull) return {};
    for (int shift = 0; shift < 32; shift += 8) sid.push_back(static_cast<BYTE>(parts[i] >> shift));
  }
  return sid;
}

// The validity check looks at the first two bytes only, so the caller must supply all 8 + 4 *
// count bytes that are read here.
std::string SidToString(PSID sid) {
  if (!IsValidSid(sid)) return "";
  const BYTE* b = static_cast<const BYTE*>(sid);
  uint64_t authority = 0;
  for (int i = 2; i < 8; ++i) authority = (authority << 8) | b[i];
  std::string text = "S-1-" + std::to_string(authority);
  for (int i = 0; i < b[1]; ++i) {
    const BYTE* p = b + 8 + 4 * i;
    uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    text += '-';
    text += std::to_string(v);
  }
  return text;
}

}  // namespace platform

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  return platform::CopyWithZero(platform::MachineRoot::UserName(), buffer, size, ERROR_INSUFFICIENT_BUFFER, true);
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  return platform::CopyWithZero(platform::MachineRoot::ComputerName(), buffer, size, ERROR_BUFFER_OVERFLOW, false);
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  using platform::MachineRoot;
  DWORD platform_id = platform::SettingNumber("WindowsPlatform", VER_PLATFORM_WIN32_NT);
  // The size field is read before anything is written, so the caller must set it. It decides which
  // of the two layouts is filled.
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA) || platform_id != VER_PLATFORM_WIN32_NT))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::string version = MachineRoot::Setting("WindowsVersion", "5.1");
  std::string pack = MachineRoot::Setting("WindowsServicePack", "Service Pack 2");
  // atoi stops at the dot, so "5.1" gives major 5 here and minor 1 below; a version without a dot
  // gets minor 0.
  info->dwMajorVersion = static_cast<DWORD>(std::atoi(version.c_str()));
  auto dot = version.find('.');
  info->dwMinorVersion = dot == std::string::npos ? 0 : static_cast<DWORD>(std::atoi(version.c_str() + dot + 1));
  info->dwBuildNumber = platform::SettingNumber("WindowsBuild", 2600);
  info->dwPlatformId = platform_id;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  // Copying one byte less than the field holds leaves the last zero from the memset in place, so a
  // long text is cut but still terminated.
  std::strncpy(info->szCSDVersion, pack.c_str(), sizeof info->szCSDVersion - 1);
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) {
    // The extended structure starts with the same fields as the plain one, so those written above
    // are already in place.
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    // The number comes from the first digit in the text: "Service Pack 2" gives 2, and a text
    // without digits gives 0.
    auto digit = pack.find_first_of("0123456789");
    ex->wServicePackMajor = digit == std::string::npos ? 0 : static_cast<WORD>(std::atoi(pack.c_str() + digit));
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = static_cast<WORD>(platform::SettingNumber("WindowsSuiteMask", VER_SUITE_SINGLEUSERTS));
    std::string product = MachineRoot::Setting("WindowsProductType", "WinNT");
    // Upper-casing makes the comparison ignore case; an unknown product type counts as a
    // workstation.
    for (char& c : product) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ex->wProductType = product == "LANMANNT" ? VER_NT_DOMAIN_CONTROLLER
                       : product == "SERVERNT" ? VER_NT_SERVER
                                               : VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

BOOL IsValidSid(PSID sid) {
  const BYTE* b = static_cast<const BYTE*>(sid);
  return b && b[0] == 1 && b[1] <= 15;
}

// An 8-byte header plus 4 bytes for each sub-authority: five of them make 28 bytes. An invalid
// identifier gives 0.
DWORD GetLengthSid(PSID sid) {
  return IsValidSid(sid) ? 8 + 4 * static_cast<const BYTE*>(sid)[1] : 0;
}

BOOL LookupAccountSidA(LPCSTR system_name, PSID sid, LPSTR name, LPDWORD name_size, LPSTR domain,
                       LPDWORD domain_size, PSID_NAME_USE use) {
  if (!name_size || !domain_size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string text = platform::SidToString(sid);
  if (text.empty()) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  for (const platform::Account& a : platform::KnownAccounts()) {
    if (a.sid != text) continue;
    DWORD name_needed = static_cast<DWORD>(a.name.size() + 1);
    DWORD domain_needed = static_cast<DWORD>(a.domain.size() + 1);
    // Both buffers are checked before either is written, so a failure leaves no half-filled
    // answer. Both needed sizes are reported even if just one buffer was short, so a single retry
    // is enough.
    if (!name || !domain || *name_size < name_needed || *domain_size < domain_needed) {
      *name_size = name_needed;
      *domain_size = domain_needed;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(name, a.name.c_str(), name_needed);
    std::memcpy(domain, a.domain.c_str(), domain_needed);
    *name_size = name_needed - 1;
    *domain_size = domain_needed - 1;
    if (use) *use = a.use;
    return TRUE;
  }
  SetLastError(ERROR_NONE_MAPPED);
  return FALSE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  // Must come before the version, TZ and local time are read below, since all of them depend on
  // the zone being applied.
  platform::MachineRoot::ApplyTimeZone();
  // Mail readers ask for every time they show; the answer is a matter of the zone and of the
  // second it is asked in, so each thread keeps its last one.
  struct Answer {
    bool valid = false;
    uint64_t zone_version = 0;
    time_t at = 0;
    TIME_ZONE_INFORMATION info{};
    DWORD id = TIME_ZONE_ID_INVALID;
  };
  thread_local Answer last;
  const uint64_t zone_version = platform::MachineRoot::TimeZoneVersion();
  time_t now = static_cast<time_t>(platform::Clock::NowUnixMicros() / 1000000);
  if (last.valid && last.zone_version == zone_version && last.at == now) {
    *info = last.info;
    return last.id;
  }
  struct tm local {};
  localtime_r(&now, &local);
  const char* tz = std::getenv("TZ");
  // The year is that of local time, so around New Year the rules follow the zone's own calendar
  // and not UTC's.
  const platform::ZoneYear& zone = platform::ZoneYearOf(tz ? tz : "", local.tm_year + 1900);
  *info = zone.info;
  DWORD id;
  if (!zone.has_daylight) {
    // No daylight saving this year: the offset and name in force now.
    info->Bias = -static_cast<LONG>(local.tm_gmtoff / 60);
    // Both names get the current abbreviation, and the transition dates stay zero from the empty
    // ZoneYear. For an offset of 19800 seconds the Bias set above is -330.
    platform::CopyName(info->StandardName, now);
    platform::CopyName(info->DaylightName, now);
    id = TIME_ZONE_ID_UNKNOWN;
  } else {
    id = local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
  }
  last.valid = true;
  last.zone_version = zone_version;
  last.at = now;
  last.info = *info;
  last.id = id;
  return id;
}
