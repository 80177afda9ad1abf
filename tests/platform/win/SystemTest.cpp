/*
 * Checks the calls that describe the machine, its accounts, its time zone and its network against
 * a test root. The system tests put text settings into MachineRoot and expect the next API call to
 * follow them. The time zone test also moves the clock, and puts it back at its end. The network
 * tests make directories below "unc" in the root, or connect a drive, and read the result through
 * the WNet calls, mostly with the Enumerate helper. Much of the checking concerns sizes: what goes
 * in, what comes out, and whether the ending zero is counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/Clock.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinNetwork.h"
#include "platform/win/WinSystem.h"
#include "support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

TEST(SystemInfo, UserAndComputerNamesFollowTheRootWithWindowsSizeRules) {
  zbtest::ScopedTestRoot root;
  platform::MachineRoot::SetSetting("UserName", "Alice Smith");
  char buf[64];
  DWORD size = sizeof buf;
  ASSERT_TRUE(GetUserNameA(buf, &size));
  EXPECT_STREQ(buf, "Alice Smith");
  EXPECT_EQ(size, 12u);  // with the zero
  // Too little room for "Alice Smith". The call fails and replaces the 5 with the 12 bytes it
  // needs, the same figure that success reports.
  size = 5;
  EXPECT_FALSE(GetUserNameA(buf, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 12u);

  size = sizeof buf;
  ASSERT_TRUE(GetComputerNameA(buf, &size));
  EXPECT_STREQ(buf, "ZBMACHINE");
  EXPECT_EQ(size, 9u);  // without the zero
  // Nine bytes hold the letters of "ZBMACHINE" but not the zero. On failure the size includes the
  // zero (10), on success it does not (9), and the error code differs from the one GetUserNameA
  // gives.
  size = 9;
  EXPECT_FALSE(GetComputerNameA(buf, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 10u);
}

TEST(SystemInfo, VersionIsWindowsXpProfessionalUnlessTheRootSaysOtherwise) {
  zbtest::ScopedTestRoot root;
  OSVERSIONINFOEXA ex{};
  // The caller states the size of its structure before the call, and this decides whether the
  // plain or the extended form is filled in.
  ex.dwOSVersionInfoSize = sizeof ex;
  // Five 4-byte fields and 128 characters make the 148 bytes of the plain form; three 2-byte and
  // two 1-byte fields add 8. The sum holds if DWORD has 4 bytes, also where long has 8.
  ASSERT_EQ(sizeof ex, 156u);
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 2600u);
  EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_STREQ(ex.szCSDVersion, "Service Pack 2");
  EXPECT_EQ(ex.wServicePackMajor, 2);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  // The personal bit marks the Home edition, so a clear bit together with the workstation type
  // means Professional.
  EXPECT_EQ(ex.wSuiteMask & VER_SUITE_PERSONAL, 0);

  platform::MachineRoot::SetSetting("WindowsProductType", "ServerNT");
  // The mask is given as hexadecimal text and must arrive as the number 2, VER_SUITE_ENTERPRISE.
  platform::MachineRoot::SetSetting("WindowsSuiteMask", "0x0002");
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(ex.wProductType, VER_NT_SERVER);
  EXPECT_EQ(ex.wSuiteMask, VER_SUITE_ENTERPRISE);

  // The Windows 98 family knows only the plain structure.
  platform::MachineRoot::SetSetting("WindowsPlatform", "1");
  // The parts are whole numbers around a dot, not a decimal fraction: "4.10" has the minor version
  // 10, not 1.
  platform::MachineRoot::SetSetting("WindowsVersion", "4.10");
  // The same structure with the same size was accepted above, so the changed platform is the
  // reason for the refusal.
  EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  OSVERSIONINFOA plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_EQ(sizeof plain, 148u);
  ASSERT_TRUE(GetVersionExA(&plain));
  EXPECT_EQ(plain.dwMinorVersion, 10u);
  EXPECT_EQ(plain.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
  // 100 is the size of neither structure, so the call must fail.
  plain.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&plain));
}

TEST(SystemInfo, AccountNamesOfSecurityIdentifiers) {
  zbtest::ScopedTestRoot root;
  platform::MachineRoot::SetSetting("UserSid", "S-1-5-21-1-2-3-1003");
  // An entry has the form SID=DOMAIN\name and supplies an account that is not the current user.
  platform::MachineRoot::SetSetting("Accounts", "S-1-5-21-9-9-9-1105=CORP\\jsmith");
  // The first case is found through UserSid and takes the computer name as its domain, the second
  // through Accounts. The third is a well-known identifier that needs no setting.
  struct Case {
    const char* sid;
    const char* domain;
    const char* name;
    SID_NAME_USE use;
  } cases[] = {
      {"S-1-5-21-1-2-3-1003", "ZBMACHINE", "User", SidTypeUser},
      {"S-1-5-21-9-9-9-1105", "CORP", "jsmith", SidTypeUser},
      {"S-1-5-18", "NT AUTHORITY", "SYSTEM", SidTypeWellKnownGroup},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> sid = platform::SidFromString(c.sid);
    ASSERT_FALSE(sid.empty()) << c.sid;
    // A SID takes 8 bytes and 4 more for each sub-authority: S-1-5-18 has one and takes 12,
    // S-1-5-21-1-2-3-1003 has five and takes 28.
    EXPECT_EQ(GetLengthSid(sid.data()), sid.size());
    EXPECT_EQ(platform::SidToString(sid.data()), c.sid);
    char name[64], domain[64];
    // Both sizes are set anew for each case, because the lookup overwrites them with the lengths
    // of the names.
    DWORD name_size = sizeof name, domain_size = sizeof domain;
    SID_NAME_USE use = SidTypeUnknown;
    ASSERT_TRUE(LookupAccountSidA(nullptr, sid.data(), name, &name_size, domain, &domain_size, &use)) << c.sid;
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(domain, c.domain);
    EXPECT_EQ(name_size, std::string(c.name).size());
    EXPECT_EQ(use, c.use);
  }

  std::vector<BYTE> sid = platform::SidFromString("S-1-5-21-1-2-3-1003");
  DWORD name_size = 0, domain_size = 0;
  SID_NAME_USE use;
  // Asking with no buffers is the way to learn the sizes. They include the zero, 5 for "User" and
  // 10 for "ZBMACHINE", while the successful lookups above report lengths without it.
  EXPECT_FALSE(LookupAccountSidA(nullptr, sid.data(), nullptr, &name_size, nullptr, &domain_size, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(name_size, 5u);
  EXPECT_EQ(domain_size, 10u);

  char name[64], domain[64];
  sid = platform::SidFromString("S-1-5-21-4-4-4-500");
  // The failed call left 5 and 10 here, so the full room is given again. The error must come from
  // the unknown identifier and not from short buffers.
  name_size = domain_size = 64;
  EXPECT_FALSE(LookupAccountSidA(nullptr, sid.data(), name, &name_size, domain, &domain_size, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
  // The first byte of a SID is its revision, which is 1 in a valid one; this one says 2.
  BYTE bad[8] = {2, 1};
  EXPECT_FALSE(LookupAccountSidA(nullptr, bad, name, &name_size, domain, &domain_size, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID));
  // Text that does not parse gives an empty vector, which is why the loop above asserts that its
  // vectors are not empty.
  EXPECT_TRUE(platform::SidFromString("S-1-x").empty());
}

TEST(SystemInfo, TimeZoneRulesInWindowsForm) {
  zbtest::ScopedTestRoot root;
  struct Case {
    const char* zone;
    int64_t when;  // unix seconds
    DWORD result;
    // Minutes to add to local time to get UTC, so zones west of Greenwich are positive. In summer
    // New York has 300 - 60 = 240, four hours behind UTC.
    LONG bias, daylight_bias;
    // The day is not a date but the week within the month, 1 to 4, with 5 for the last one. Month
    // 11, day 1 is the first Sunday of November.
    WORD dl_month, dl_day, dl_hour, st_month, st_day, st_hour;
  } cases[] = {
      // 2024-06-15: New York in daylight time, second Sunday of March to first of November.
      {"America/New_York", 1718445600, TIME_ZONE_ID_DAYLIGHT, 300, -60, 3, 2, 2, 11, 1, 2},
      // 2006-06-15: the same zone by the rules of that year, first Sunday of April to last of October.
      {"America/New_York", 1150372800, TIME_ZONE_ID_DAYLIGHT, 300, -60, 4, 1, 2, 10, 5, 2},
      // 2024-01-15: Berlin in standard time, last Sunday of March 02:00 to last of October 03:00.
      {"Europe/Berlin", 1705312800, TIME_ZONE_ID_STANDARD, -60, -60, 3, 5, 2, 10, 5, 3},
      // 2024-07-15: Sydney in standard time; daylight from the first Sunday of October.
      {"Australia/Sydney", 1721037600, TIME_ZONE_ID_STANDARD, -600, -60, 10, 1, 2, 4, 1, 3},
      {"UTC", 1718445600, TIME_ZONE_ID_UNKNOWN, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    platform::MachineRoot::SetSetting("TimeZone", c.zone);
    // The clock takes microseconds, the table has seconds. The time must be set as well as the
    // zone, since the two New York rows differ just in their moment and expect different rules.
    platform::Clock::MakeVirtual(c.when * 1000000);
    TIME_ZONE_INFORMATION tz;
    EXPECT_EQ(GetTimeZoneInformation(&tz), c.result) << c.zone;
    EXPECT_EQ(tz.Bias, c.bias) << c.zone;
    EXPECT_EQ(tz.DaylightBias, c.daylight_bias) << c.zone;
    EXPECT_EQ(tz.DaylightDate.wMonth, c.dl_month) << c.zone;
    EXPECT_EQ(tz.DaylightDate.wDay, c.dl_day) << c.zone;
    EXPECT_EQ(tz.DaylightDate.wHour, c.dl_hour) << c.zone;
    EXPECT_EQ(tz.StandardDate.wMonth, c.st_month) << c.zone;
    EXPECT_EQ(tz.StandardDate.wDay, c.st_day) << c.zone;
    EXPECT_EQ(tz.StandardDate.wHour, c.st_hour) << c.zone;
    EXPECT_EQ(tz.DaylightDate.wDayOfWeek, 0) << c.zone;  // all on Sundays (or none)
  }
  // The clock and the zone setting are reached through static functions, not through an object of
  // this test. They are put back so that later code does not run at the time of the last case.
  platform::Clock::MakeReal();
  platform::MachineRoot::SetSetting("TimeZone", "UTC");
  platform::MachineRoot::ApplyTimeZone();
}

// A copy of one entry with strings of its own. The pointers in a NETRESOURCEA lead into the buffer
// of the enumeration, which the next call fills again.
struct Resource {
  DWORD display, usage;
  std::string local, remote;
};

// Enumerates a container as the system does: a 16 KB buffer, as many entries as fit.
DWORD Enumerate(DWORD scope, NETRESOURCEA* container, std::vector<Resource>* out) {
  HANDLE e = nullptr;
  // A failed open returns at once, as there is no handle to close yet.
  if (DWORD rc = WNetOpenEnumA(scope, RESOURCETYPE_DISK, 0, container, &e)) return rc;
  std::vector<char> buffer(16384);
  DWORD rc;
  while (true) {
    // Both are read and written by the call, so they are set on each turn. A count of -1 asks for
    // as many entries as fit.
    DWORD count = static_cast<DWORD>(-1), size = static_cast<DWORD>(buffer.size());
    rc = WNetEnumResourceA(e, &count, buffer.data(), &size);
    if (rc != NO_ERROR) break;
    auto* r = reinterpret_cast<NETRESOURCEA*>(buffer.data());
    // The entries lie as an array at the front of the buffer. A name that is null is stored as an
    // empty string.
    for (DWORD i = 0; i < count; ++i)
      out->push_back({r[i].dwDisplayType, r[i].dwUsage, r[i].lpLocalName ? r[i].lpLocalName : "",
                      r[i].lpRemoteName ? r[i].lpRemoteName : ""});
  }
  EXPECT_EQ(WNetCloseEnum(e), static_cast<DWORD>(NO_ERROR));
  // The second close must fail, which shows that the first one really ended the handle.
  EXPECT_EQ(WNetCloseEnum(e), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Running out of entries is the normal end and is reported as success. After another error the
  // entries read so far remain in out.
  return rc == ERROR_NO_MORE_ITEMS ? NO_ERROR : rc;
}

TEST(Network, EnumeratesTheServersAndSharesOfTheRoot) {
  zbtest::ScopedTestRoot root;
  for (const char* share : {"unc/Server1/Share1", "unc/Server1/apps", "unc/fileserv/data"})
    fs::create_directories(root.Path() / share);

  std::vector<Resource> top, workgroups, servers, shares;
  ASSERT_EQ(Enumerate(RESOURCE_GLOBALNET, nullptr, &top), static_cast<DWORD>(NO_ERROR));
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].display, static_cast<DWORD>(RESOURCEDISPLAYTYPE_NETWORK));
  // The remote name points into the string held by top, so top must stay alive and unchanged while
  // the container uses it.
  NETRESOURCEA container{RESOURCE_GLOBALNET, 0, top[0].display, top[0].usage, nullptr, top[0].remote.data(), nullptr,
                         nullptr};
  ASSERT_EQ(Enumerate(RESOURCE_GLOBALNET, &container, &workgroups), static_cast<DWORD>(NO_ERROR));
  ASSERT_EQ(workgroups.size(), 1u);
  EXPECT_EQ(workgroups[0].remote, "WORKGROUP");
  // From here on just the name in the container is changed; it alone leads from the network to the
  // workgroup and on to a server.
  container.lpRemoteName = workgroups[0].remote.data();
  ASSERT_EQ(Enumerate(RESOURCE_GLOBALNET, &container, &servers), static_cast<DWORD>(NO_ERROR));
  ASSERT_EQ(servers.size(), 2u);
  // The order ignores case. By plain character codes "S" (0x53) would come before "f" (0x66) and
  // Server1 would be first.
  EXPECT_EQ(servers[0].remote, "\\\\fileserv");
  EXPECT_EQ(servers[1].remote, "\\\\Server1");
  EXPECT_EQ(servers[1].display, static_cast<DWORD>(RESOURCEDISPLAYTYPE_SERVER));
  EXPECT_EQ(servers[1].usage, static_cast<DWORD>(RESOURCEUSAGE_CONTAINER));

  // Other letters than those of the directory find the same server, and the answers keep the
  // spelling of the directory. It is an array because lpRemoteName is a pointer to non-const
  // characters.
  char server[] = "\\\\SERVER1";
  container.lpRemoteName = server;
  ASSERT_EQ(Enumerate(RESOURCE_GLOBALNET, &container, &shares), static_cast<DWORD>(NO_ERROR));
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0].remote, "\\\\Server1\\apps");
  EXPECT_EQ(shares[1].remote, "\\\\Server1\\Share1");
  EXPECT_EQ(shares[1].display, static_cast<DWORD>(RESOURCEDISPLAYTYPE_SHARE));

  char share[] = "\\\\Server1\\Share1", unknown[] = "\\\\nobody";
  HANDLE e = nullptr;
  // The share exists but has nothing to list below it, so the error differs from the one for an
  // unknown server.
  container.lpRemoteName = share;
  EXPECT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, &container, &e),
            static_cast<DWORD>(ERROR_NOT_CONTAINER));
  container.lpRemoteName = unknown;
  EXPECT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, &container, &e),
            static_cast<DWORD>(ERROR_BAD_NETPATH));

  // A buffer too small for one entry asks for the size of the next; a count limit holds.
  container.lpRemoteName = server;
  ASSERT_EQ(WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, &container, &e), static_cast<DWORD>(NO_ERROR));
  // Sixteen bytes cannot even hold the structure. The size asked for is more than the structure
  // alone, as the strings go into the same buffer.
  char small[16];
  DWORD count = static_cast<DWORD>(-1), size = sizeof small;
  EXPECT_EQ(WNetEnumResourceA(e, &count, small, &size), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_GT(size, sizeof(NETRESOURCEA));
  std::vector<char> buffer(4096);
  count = 1;
  size = static_cast<DWORD>(buffer.size());
  // The failed call must not have moved the enumeration on: both shares are still to come, one
  // here and one in the next call.
  EXPECT_EQ(WNetEnumResourceA(e, &count, buffer.data(), &size), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(count, 1u);
  // Five are allowed but one is left, so count comes back as 1 and the call still succeeds.
  count = 5;
  EXPECT_EQ(WNetEnumResourceA(e, &count, buffer.data(), &size), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(WNetEnumResourceA(e, &count, buffer.data(), &size), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  WNetCloseEnum(e);
}

TEST(Network, ConnectedDrivesComeFromTheRegistry) {
  zbtest::ScopedTestRoot root;
  // The drive is given in lower case and is listed as "X:" below, and queries find it in either
  // case.
  platform::ConnectNetworkDrive('x', "\\\\Server1\\Share1");
  char remote[64];
  DWORD length = sizeof remote;
  ASSERT_EQ(WNetGetConnectionA("X:", remote, &length), static_cast<DWORD>(NO_ERROR));
  EXPECT_STREQ(remote, "\\\\Server1\\Share1");
  length = 4;
  EXPECT_EQ(WNetGetConnectionA("x:", remote, &length), static_cast<DWORD>(ERROR_MORE_DATA));
  // "\\Server1\Share1" has 16 characters, and the zero makes 17.
  EXPECT_EQ(length, 17u);
  EXPECT_EQ(WNetGetConnectionA("C:", remote, &length), static_cast<DWORD>(ERROR_NOT_CONNECTED));
  // "C:" is a proper device name without a connection; with a backslash after it, it is a path and
  // no device name at all.
  EXPECT_EQ(WNetGetConnectionA("C:\\", remote, &length), static_cast<DWORD>(ERROR_BAD_DEVICE));

  std::vector<Resource> connected;
  // In this scope a null container lists the connected drives, where RESOURCE_GLOBALNET starts at
  // the top of the network.
  ASSERT_EQ(Enumerate(RESOURCE_CONNECTED, nullptr, &connected), static_cast<DWORD>(NO_ERROR));
  ASSERT_EQ(connected.size(), 1u);
  EXPECT_EQ(connected[0].local, "X:");
  EXPECT_EQ(connected[0].remote, "\\\\Server1\\Share1");

  platform::ConnectNetworkDrive('X', "");
  EXPECT_EQ(WNetGetConnectionA("X:", remote, &length), static_cast<DWORD>(ERROR_NOT_CONNECTED));
}

}  // namespace
