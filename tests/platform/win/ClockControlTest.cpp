// A virtual clock held by its control file: sleeps and timed-out waits that would pass the
// limit wait in real time until the watcher moves it, and the clock shows its time there; in
// the stepped mode only sleeps move it, and a held sleep shows the limit it waits on. Another
// program follows the time kept there, on its files too.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "platform/win/Clock.h"
#include "platform/win/WinFiles.h"
#include "support/TestRoot.h"

namespace {

using platform::Clock;

constexpr int64_t kStart = 1796126400LL * 1000000;  // 2026-12-01 12:00 UTC

class ClockControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (root_.Path() / "clock").string();
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 40), 0);
    control_ = static_cast<int64_t*>(::mmap(nullptr, 40, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::close(fd);
    ASSERT_NE(control_, MAP_FAILED);
    Clock::MakeVirtual(kStart);
    ASSERT_TRUE(Clock::UseControl(path_));
  }
  void TearDown() override {
    Clock::UseControl("");
    Clock::MakeReal();
    ::munmap(control_, 40);
  }
  int64_t Shown() const { return __atomic_load_n(&control_[1], __ATOMIC_RELAXED); }
  void Limit(int64_t micros) { __atomic_store_n(&control_[0], micros, __ATOMIC_RELAXED); }
  void Pace(int64_t pace) { __atomic_store_n(&control_[2], pace, __ATOMIC_RELAXED); }
  void Mode(int64_t mode) { __atomic_store_n(&control_[3], mode, __ATOMIC_RELAXED); }
  int64_t HeldAt() const { return __atomic_load_n(&control_[4], __ATOMIC_RELAXED); }

  zbtest::ScopedTestRoot root_;
  std::string path_;
  int64_t* control_ = nullptr;
};

TEST_F(ClockControlTest, SleepsWaitAtTheLimitUntilItMovesOn) {
  EXPECT_EQ(Shown(), kStart);
  Limit(kStart + 1000000);
  Clock::SleepMillis(600);  // within the limit: at once
  EXPECT_EQ(Clock::NowUnixMicros(), kStart + 600000);
  EXPECT_EQ(Shown(), kStart + 600000);

  std::atomic<bool> slept{false};
  std::thread sleeper([&] {
    Clock::SleepMillis(5000);
    slept = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(slept);
  EXPECT_EQ(Clock::NowUnixMicros(), kStart + 600000);
  Limit(0);  // no limit
  sleeper.join();
  EXPECT_EQ(Clock::NowUnixMicros(), kStart + 5600000);
  EXPECT_EQ(Shown(), kStart + 5600000);
}

TEST_F(ClockControlTest, ThePaceMultipliesSleepsAndTimedOutWaits) {
  Pace(60);
  Clock::SleepMillis(1000);
  EXPECT_EQ(Clock::NowUnixMicros(), kStart + 60000000);
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(mu);
  EXPECT_FALSE(Clock::WaitFor(cv, lock, 500, [] { return false; }));
  EXPECT_EQ(Shown(), kStart + 90000000);
}

TEST_F(ClockControlTest, AWaitHeldAtTheLimitStillEndsWhenItsConditionHolds) {
  Limit(kStart);
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  std::thread waiter([&] {
    std::unique_lock<std::mutex> lock(mu);
    EXPECT_TRUE(Clock::WaitFor(cv, lock, 1000, [&] { return ready; }));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard<std::mutex> lock(mu);
    ready = true;
  }
  cv.notify_all();
  waiter.join();
  EXPECT_EQ(Clock::NowUnixMicros(), kStart);
}

TEST_F(ClockControlTest, SteppedOnlySleepsMoveTheClockAndAHeldSleepShowsItsLimit) {
  Mode(Clock::kStepped);
  Pace(60);
  std::mutex mu;
  std::condition_variable cv;
  {
    // A wait that runs out leaves the time alone.
    std::unique_lock<std::mutex> lock(mu);
    EXPECT_FALSE(Clock::WaitFor(cv, lock, 20, [] { return false; }));
    EXPECT_EQ(Clock::NowUnixMicros(), kStart);
  }
  // A long wait ends as soon as a sleep has taken the clock past its end.
  const auto began = std::chrono::steady_clock::now();
  std::atomic<int> asked{0};
  std::thread waiter([&] {
    std::unique_lock<std::mutex> lock(mu);
    EXPECT_FALSE(Clock::WaitFor(cv, lock, 5000, [&] {  // 5 minutes at this pace
      ++asked;
      return false;
    }));
  });
  // The sleep comes once the wait has set its end: its condition is asked a second time only then.
  while (asked.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Clock::SleepMillis(6000);
  waiter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
  EXPECT_EQ(Clock::NowUnixMicros(), kStart + 360000000);

  // A sleep past the limit shows that limit while it is held, and nothing once it goes on.
  const int64_t limit = kStart + 400000000;
  Limit(limit);
  std::atomic<bool> slept{false};
  std::thread sleeper([&] {
    Clock::SleepMillis(1000);
    slept = true;
  });
  for (int k = 0; k < 2000 && HeldAt() != limit; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(HeldAt(), limit);
  EXPECT_FALSE(slept);
  Limit(limit + 100000000);
  sleeper.join();
  EXPECT_EQ(HeldAt(), 0);
  EXPECT_EQ(Clock::NowUnixMicros(), kStart + 420000000);
}

// A program that follows another's clock reads its time from the control file and leaves it on
// what it writes; its own sleeps take real time and move nothing; with no time kept there it is
// on the real clock.
TEST_F(ClockControlTest, AnotherProgramFollowsTheTimeKeptThere) {
  ASSERT_TRUE(Clock::Follow(path_));
  EXPECT_TRUE(Clock::IsVirtual());
  EXPECT_EQ(Clock::NowUnixMicros(), kStart);
  const auto began = std::chrono::steady_clock::now();
  Clock::SleepMillis(30);
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(30));
  EXPECT_EQ(Shown(), kStart);

  const int64_t later = kStart + 36LL * 3600 * 1000000;  // a day and a half on
  __atomic_store_n(&control_[1], later, __ATOMIC_RELAXED);
  EXPECT_EQ(Clock::NowUnixMicros(), later);
  HANDLE h = CreateFileA("C:\\log.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "line", 4, &n, nullptr));
  CloseHandle(h);
  WIN32_FIND_DATAA found;
  h = FindFirstFileA("C:\\log.txt", &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  FindClose(h);
  const uint64_t written = uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32 | found.ftLastWriteTime.dwLowDateTime;
  EXPECT_EQ(int64_t(written / 10) - 11644473600LL * 1000000, later);

  __atomic_store_n(&control_[1], 0, __ATOMIC_RELAXED);
  const int64_t real = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_LT(std::abs(Clock::NowUnixMicros() - real), 5000000);
}

}  // namespace
