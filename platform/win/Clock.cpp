// Real and virtual time.
#include "platform/win/Clock.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct ClockState {
  std::atomic<bool> is_virtual{false};
  std::atomic<int64_t> virtual_micros{0};
  // Tick count base so that a virtual clock's ticks continue from the real ones.
  std::atomic<int64_t> virtual_tick_base_micros{0};
  SteadyClock::time_point start = SteadyClock::now();
};

ClockState& State() {
  static ClockState* s = [] {
    auto* st = new ClockState();
    if (const char* env = std::getenv("ZB_VIRTUAL_CLOCK"); env && *env) {
      st->virtual_micros = std::atoll(env) * 1000000LL;
      st->is_virtual = true;
    }
    return st;
  }();
  return *s;
}

int64_t RealUnixMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A short real-time slice that lets other threads run before virtual time jumps.
constexpr auto kVirtualSlice = std::chrono::milliseconds(2);

}  // namespace

int64_t Clock::NowUnixMicros() {
  ClockState& s = State();
  return s.is_virtual ? s.virtual_micros.load() : RealUnixMicros();
}

uint64_t Clock::TickMillis() {
  ClockState& s = State();
  if (s.is_virtual) return uint64_t(s.virtual_tick_base_micros.load() / 1000);
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - s.start).count());
}

void Clock::MakeVirtual(int64_t unix_micros) {
  ClockState& s = State();
  if (s.is_virtual) {
    if (unix_micros) s.virtual_micros = unix_micros;
    return;
  }
  s.virtual_tick_base_micros =
      std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - s.start).count();
  s.virtual_micros = unix_micros ? unix_micros : RealUnixMicros();
  s.is_virtual = true;
}

void Clock::MakeReal() { State().is_virtual = false; }

bool Clock::IsVirtual() { return State().is_virtual; }

void Clock::Advance(int64_t millis) {
  ClockState& s = State();
  if (!s.is_virtual || millis <= 0) return;
  s.virtual_micros += millis * 1000;
  s.virtual_tick_base_micros += millis * 1000;
}

void Clock::SleepMillis(uint32_t millis) {
  if (IsVirtual()) {
    std::this_thread::yield();
    Advance(millis);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

bool Clock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t millis,
                    const std::function<bool()>& ready) {
  if (millis == 0xFFFFFFFFu) {
    cv.wait(lock, ready);
    return true;
  }
  if (!IsVirtual()) return cv.wait_for(lock, std::chrono::milliseconds(millis), ready);
  if (ready()) return true;
  if (cv.wait_for(lock, kVirtualSlice, ready)) return true;
  Advance(millis);
  return ready();
}

}  // namespace platform
