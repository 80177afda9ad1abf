// Real and virtual time.
#include "platform/win/Clock.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct ClockState {
  std::atomic<bool> is_virtual{false};
  // Reads its time from the control file, which another program's clock keeps.
  std::atomic<bool> following{false};
  std::atomic<int64_t> virtual_micros{0};
  // Tick count base so that a virtual clock's ticks continue from the real ones.
  std::atomic<int64_t> virtual_tick_base_micros{0};
  // The control file's numbers, mapped shared: the time the clock may not pass (Unix
  // microseconds, 0 for none), which whoever watches the clock moves on; the clock's time,
  // which the clock keeps there for them; the pace, which the watcher sets; and in a file of
  // five, the mode, which the watcher sets, and the limit a sleep is held at now.
  int64_t* control = nullptr;
  int control_count = 0;
  // Sleeps held at the limit now.
  std::atomic<int> held{0};
  SteadyClock::time_point start = SteadyClock::now();
};

// ZB_VIRTUAL_CLOCK_PROGRAM names the one program (its file name) whose processes run the
// virtual clock; the others follow its time through the control file.
bool VirtualForThisProgram() {
  const char* only = std::getenv("ZB_VIRTUAL_CLOCK_PROGRAM");
  if (!only || !*only) return true;
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const char* slash = std::strrchr(path, '/');
  return strcasecmp(slash ? slash + 1 : path, only) == 0;
}

constexpr int kControlLimit = 0, kControlTime = 1, kControlPace = 2, kControlMode = 3, kControlHeld = 4;

// Maps the control file of three or five numbers; `*count` gets how many it has.
int64_t* MapControl(const char* path, int* count) {
  const int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* map = MAP_FAILED;
  *count = 0;
  if (::fstat(fd, &st) == 0 && st.st_size >= 24) {
    *count = st.st_size >= 40 ? 5 : 3;
    map = ::mmap(nullptr, size_t(*count) * 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  ::close(fd);
  return map == MAP_FAILED ? nullptr : static_cast<int64_t*>(map);
}

int64_t ControlValue(const ClockState& s, int index) {
  return s.control && index < s.control_count ? __atomic_load_n(&s.control[index], __ATOMIC_RELAXED) : 0;
}

void SetControlValue(ClockState& s, int index, int64_t value) {
  if (s.control && index < s.control_count) __atomic_store_n(&s.control[index], value, __ATOMIC_RELAXED);
}

bool Stepped(const ClockState& s) { return s.is_virtual && (ControlValue(s, kControlMode) & Clock::kStepped); }

void Publish(ClockState& s) { SetControlValue(s, kControlTime, s.virtual_micros.load()); }

ClockState& State() {
  static ClockState* s = [] {
    auto* st = new ClockState();
    const char* env = std::getenv("ZB_VIRTUAL_CLOCK");
    const char* control = std::getenv("ZB_VIRTUAL_CLOCK_CONTROL");
    if (!env || !*env) return st;
    if (control && *control) st->control = MapControl(control, &st->control_count);
    if (VirtualForThisProgram()) {
      st->virtual_micros = std::atoll(env) * 1000000LL;
      st->is_virtual = true;
      Publish(*st);
    } else {
      st->following = st->control != nullptr;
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
// How often a clock held back by its limit looks again.
constexpr auto kHeldSlice = std::chrono::milliseconds(1);

}  // namespace

int64_t Clock::NowUnixMicros() {
  ClockState& s = State();
  if (s.is_virtual) return s.virtual_micros.load();
  if (s.following)
    if (const int64_t kept = ControlValue(s, kControlTime); kept > 0) return kept;
  return RealUnixMicros();
}

uint64_t Clock::TickMillis() {
  ClockState& s = State();
  if (s.is_virtual) return uint64_t(s.virtual_tick_base_micros.load() / 1000);
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - s.start).count());
}

void Clock::MakeVirtual(int64_t unix_micros) {
  ClockState& s = State();
  s.following = false;
  if (s.is_virtual) {
    if (unix_micros) s.virtual_micros = unix_micros;
    return;
  }
  s.virtual_tick_base_micros =
      std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - s.start).count();
  s.virtual_micros = unix_micros ? unix_micros : RealUnixMicros();
  s.is_virtual = true;
}

void Clock::MakeReal() {
  ClockState& s = State();
  s.is_virtual = false;
  s.following = false;
}

bool Clock::IsVirtual() {
  ClockState& s = State();
  return s.is_virtual || s.following;
}

bool Clock::Follow(const std::string& path) {
  ClockState& s = State();
  s.is_virtual = false;
  s.control = MapControl(path.c_str(), &s.control_count);
  s.following = s.control != nullptr;
  return s.following;
}

void Clock::Advance(int64_t millis) {
  ClockState& s = State();
  if (!s.is_virtual || millis <= 0) return;
  s.virtual_micros += millis * 1000;
  s.virtual_tick_base_micros += millis * 1000;
  Publish(s);
}

bool Clock::UseControl(const std::string& path) {
  ClockState& s = State();
  s.control = path.empty() ? nullptr : MapControl(path.c_str(), &s.control_count);
  Publish(s);
  return path.empty() || s.control;
}

int64_t Clock::Jump(int64_t millis) {
  ClockState& s = State();
  const int64_t pace = s.control ? ControlValue(s, kControlPace) : 1;
  return pace > 1 ? millis * pace : millis;
}

bool Clock::MayJump(int64_t millis) {
  ClockState& s = State();
  if (!s.is_virtual || !s.control) return true;
  const int64_t limit = ControlValue(s, kControlLimit);
  return limit <= 0 || s.virtual_micros.load() + millis * 1000 <= limit;
}

void Clock::SleepMillis(uint32_t millis) {
  if (State().is_virtual) {
    std::this_thread::yield();
    const int64_t jump = Jump(millis);
    if (!MayJump(jump)) {
      ClockState& s = State();
      ++s.held;
      // Shows only a limit that holds this sleep, never one that has just let it go.
      for (;;) {
        const int64_t limit = ControlValue(s, kControlLimit);
        if (limit <= 0 || s.virtual_micros.load() + jump * 1000 <= limit) break;
        SetControlValue(s, kControlHeld, limit);
        std::this_thread::sleep_for(kHeldSlice);
      }
      if (--s.held == 0) SetControlValue(s, kControlHeld, 0);
    }
    Advance(jump);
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
  ClockState& s = State();
  if (!s.is_virtual) return cv.wait_for(lock, std::chrono::milliseconds(millis), ready);
  if (ready()) return true;
  if (Stepped(s)) {
    const int64_t end = s.virtual_micros.load() + Jump(millis) * 1000;
    const auto realEnd = SteadyClock::now() + std::chrono::milliseconds(millis);
    // Until the watcher leaves the mode; the wait then goes on as any other.
    while (Stepped(s)) {
      if (cv.wait_for(lock, kHeldSlice, ready)) return true;
      if (s.virtual_micros.load() >= end || SteadyClock::now() >= realEnd) return ready();
    }
  }
  if (cv.wait_for(lock, kVirtualSlice, ready)) return true;
  const int64_t jump = Jump(millis);
  while (!MayJump(jump))
    if (cv.wait_for(lock, kHeldSlice, ready)) return true;
  Advance(jump);
  return ready();
}

}  // namespace platform
