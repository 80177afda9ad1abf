#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/win/Clock.h"
#include "platform/win/MachineRoot.h"
#include "support/TestRoot.h"

namespace {

TEST(MachineRoot, FreshRootIsSeededAndSettingsPersist) {
  zbtest::ScopedTestRoot root;
  EXPECT_EQ(platform::MachineRoot::Path(), root.Path());
  EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "drive_c" / "WINDOWS" / "system32"));
  EXPECT_EQ(platform::MachineRoot::UserName(), "User");
  platform::MachineRoot::SetSetting("UserName", "Alice");
  EXPECT_EQ(platform::MachineRoot::Setting("UserName"), "Alice");
  EXPECT_EQ(platform::MachineRoot::Setting("Missing", "dflt"), "dflt");
}

TEST(MachineRoot, TimeZoneSettingDrivesLocalTime) {
  zbtest::ScopedTestRoot root;
  platform::MachineRoot::SetSetting("TimeZone", "America/New_York");
  platform::MachineRoot::ApplyTimeZone();
  std::time_t july = 1720000000;  // 2024-07-03, daylight saving in New York
  std::tm local{};
  localtime_r(&july, &local);
  EXPECT_EQ(local.tm_gmtoff, -4 * 3600);
}

// Another process's change replaces the settings file; it counts once this process looks again,
// at most a second later, while its own changes count at once.
TEST(MachineRoot, AnotherProcesssZoneChangeCountsWithinASecond) {
  zbtest::ScopedTestRoot root;
  platform::MachineRoot::SetSetting("TimeZone", "UTC");
  platform::MachineRoot::ApplyTimeZone();
  const std::filesystem::path settings = root.Path() / "machine.ini";
  {
    std::ofstream out(root.Path() / "machine.ini.other");
    out << "TimeZone=America/New_York\n";
  }
  std::filesystem::rename(root.Path() / "machine.ini.other", settings);
  auto offset = [] {
    platform::MachineRoot::ApplyTimeZone();
    std::time_t july = 1720000000;
    std::tm local{};
    localtime_r(&july, &local);
    return local.tm_gmtoff;
  };
  offset();  // within the second of the last look: not looked at yet (unless the machine is slow)
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(offset(), -4 * 3600);
  platform::MachineRoot::SetSetting("TimeZone", "UTC");
  EXPECT_EQ(offset(), 0);
}

TEST(Clock, VirtualWaitOfNinetySecondsReturnsAtOnce) {
  platform::Clock::MakeVirtual(1700000000LL * 1000000);
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(mu);
  auto before = std::chrono::steady_clock::now();
  uint64_t ticks = platform::Clock::TickMillis();
  EXPECT_FALSE(platform::Clock::WaitFor(cv, lock, 90000, [] { return false; }));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_EQ(platform::Clock::TickMillis() - ticks, 90000u);
  EXPECT_EQ(platform::Clock::NowUnixMicros(), (1700000000LL + 90) * 1000000);
  platform::Clock::MakeReal();
}

}  // namespace
