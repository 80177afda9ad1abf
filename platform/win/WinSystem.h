// System information of the machine root: the logged-on user and the computer's name, the
// Windows version, account names of security identifiers, and the time zone. Names and the
// version come from the root's settings (MachineRoot::Setting); the default machine is
// Windows XP Professional 5.1 build 2600 with Service Pack 2.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

#ifndef ERROR_INVALID_SID
#define ERROR_INVALID_SID 1337L
#endif

// ---- User and computer -----------------------------------------------------------------
#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15

// The Windows user name (setting "UserName"). *size: the buffer's size in characters in; the
// characters stored with the zero out. A small buffer: FALSE, ERROR_INSUFFICIENT_BUFFER and
// the size needed (with the zero).
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
#define GetUserName GetUserNameA
// The computer name (setting "ComputerName"). *size: the buffer's size in; the length without
// the zero out. A small buffer: FALSE, ERROR_BUFFER_OVERFLOW and the size needed (with zero).
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
#define GetComputerName GetComputerNameA

// ---- Version ---------------------------------------------------------------------------
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

#define VER_SUITE_SMALLBUSINESS 0x00000001
#define VER_SUITE_ENTERPRISE 0x00000002
#define VER_SUITE_BACKOFFICE 0x00000004
#define VER_SUITE_TERMINAL 0x00000010
#define VER_SUITE_SMALLBUSINESS_RESTRICTED 0x00000020
#define VER_SUITE_EMBEDDEDNT 0x00000040
#define VER_SUITE_DATACENTER 0x00000080
#define VER_SUITE_SINGLEUSERTS 0x00000100
#define VER_SUITE_PERSONAL 0x00000200
#define VER_SUITE_BLADE 0x00000400

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

typedef OSVERSIONINFOA OSVERSIONINFO;
typedef OSVERSIONINFOEXA OSVERSIONINFOEX;
typedef LPOSVERSIONINFOA LPOSVERSIONINFO;

// Fills the plain (148 bytes) or extended (156 bytes) structure as dwOSVersionInfoSize says.
// Settings: "WindowsVersion" ("5.1"), "WindowsBuild" ("2600"), "WindowsServicePack" ("Service
// Pack 2"), "WindowsPlatform" (2; 1 for the Windows 95 family, which knows only the plain
// structure), "WindowsProductType" ("WinNT" workstation, "LanmanNT" domain controller,
// "ServerNT" server) and "WindowsSuiteMask" (0x100). Any other size, or the extended one on
// platform 1: FALSE with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExA(LPOSVERSIONINFOA info);
#define GetVersionEx GetVersionExA

// ---- Accounts --------------------------------------------------------------------------
typedef void* PSID;

typedef enum _SID_NAME_USE {
  SidTypeUser = 1,
  SidTypeGroup,
  SidTypeDomain,
  SidTypeAlias,
  SidTypeWellKnownGroup,
  SidTypeDeletedAccount,
  SidTypeInvalid,
  SidTypeUnknown,
  SidTypeComputer
} SID_NAME_USE, *PSID_NAME_USE;

BOOL IsValidSid(PSID sid);
DWORD GetLengthSid(PSID sid);

// The account and domain name of a security identifier: the Windows user (setting "UserSid",
// named after "UserName" in the domain "ComputerName"), the accounts of the setting
// "Accounts" ("S-1-5-...=DOMAIN\name" items joined by ";"), and the well-known Everyone,
// SYSTEM and Administrators. The system name is not looked at. Sizes as for GetUserNameA on
// the way in, lengths without the zero on the way out; a small buffer: FALSE with
// ERROR_INSUFFICIENT_BUFFER and both sizes needed. Unknown: ERROR_NONE_MAPPED; malformed:
// ERROR_INVALID_SID.
BOOL LookupAccountSidA(LPCSTR system_name, PSID sid, LPSTR name, LPDWORD name_size, LPSTR domain,
                       LPDWORD domain_size, PSID_NAME_USE use);
#define LookupAccountSid LookupAccountSidA

// ---- Time zone -------------------------------------------------------------------------
#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

// The machine root's time zone (setting "TimeZone", an IANA name) in Windows' form, with the
// rules of the current year of the platform clock: Bias in minutes (UTC = local + Bias),
// transitions as month, weekday, occurrence in the month (5: the last) and the local time at
// which each takes effect; the names are the zone's abbreviations. TIME_ZONE_ID_UNKNOWN for a
// zone without daylight time, else STANDARD or DAYLIGHT for the time now.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);

namespace platform {

// A security identifier from its text form ("S-1-5-21-..."); empty when malformed.
std::vector<BYTE> SidFromString(const std::string& text);
// The text form of a security identifier; empty when malformed.
std::string SidToString(PSID sid);

}  // namespace platform
