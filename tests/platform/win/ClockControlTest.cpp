// A virtual clock held by its control file: sleeps and timed-out waits that would pass the
// limit wait in real time until the watcher moves it, and the clock shows its time there.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "platform/win/Clock.h"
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
    ASSERT_EQ(::ftruncate(fd, 24), 0);
    control_ = static_cast<int64_t*>(::mmap(nullptr, 24, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::close(fd);
    ASSERT_NE(control_, MAP_FAILED);
    Clock::MakeVirtual(kStart);
    ASSERT_TRUE(Clock::UseControl(path_));
  }
  void TearDown() override {
    Clock::UseControl("");
    Clock::MakeReal();
    ::munmap(control_, 24);
  }
  int64_t Shown() const { return __atomic_load_n(&control_[1], __ATOMIC_RELAXED); }
  void Limit(int64_t micros) { __atomic_store_n(&control_[0], micros, __ATOMIC_RELAXED); }
  void Pace(int64_t pace) { __atomic_store_n(&control_[2], pace, __ATOMIC_RELAXED); }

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

}  // namespace
