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
  std::atomic<int64_t> virtual_micros{0};
  // Tick count base so that a virtual clock's ticks continue from the real ones.
  std::atomic<int64_t> virtual_tick_base_micros{0};
  // The control file's three numbers, mapped shared: the time the clock may not pass (Unix
  // microseconds, 0 for none), which whoever watches the clock moves on; the clock's time,
  // which the clock keeps there for them; and the pace, which the watcher sets.
  int64_t* control = nullptr;
  SteadyClock::time_point start = SteadyClock::now();
};

// ZB_VIRTUAL_CLOCK_PROGRAM names the one program (its file name) whose processes take the
// virtual clock, so that a machine can run one program in virtual time among real ones.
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

int64_t* MapControl(const char* path) {
  const int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* map = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && st.st_size >= 24)
    map = ::mmap(nullptr, 24, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  return map == MAP_FAILED ? nullptr : static_cast<int64_t*>(map);
}

void Publish(ClockState& s) {
  if (s.control) __atomic_store_n(&s.control[1], s.virtual_micros.load(), __ATOMIC_RELAXED);
}

ClockState& State() {
  static ClockState* s = [] {
    auto* st = new ClockState();
    if (const char* env = std::getenv("ZB_VIRTUAL_CLOCK"); env && *env && VirtualForThisProgram()) {
      st->virtual_micros = std::atoll(env) * 1000000LL;
      st->is_virtual = true;
      if (const char* control = std::getenv("ZB_VIRTUAL_CLOCK_CONTROL"); control && *control)
        st->control = MapControl(control);
      Publish(*st);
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
  Publish(s);
}

bool Clock::UseControl(const std::string& path) {
  ClockState& s = State();
  s.control = path.empty() ? nullptr : MapControl(path.c_str());
  Publish(s);
  return path.empty() || s.control;
}

int64_t Clock::Jump(int64_t millis) {
  ClockState& s = State();
  const int64_t pace = s.control ? __atomic_load_n(&s.control[2], __ATOMIC_RELAXED) : 1;
  return pace > 1 ? millis * pace : millis;
}

bool Clock::MayJump(int64_t millis) {
  ClockState& s = State();
  if (!s.is_virtual || !s.control) return true;
  const int64_t limit = __atomic_load_n(&s.control[0], __ATOMIC_RELAXED);
  return limit <= 0 || s.virtual_micros.load() + millis * 1000 <= limit;
}

void Clock::SleepMillis(uint32_t millis) {
  if (IsVirtual()) {
    std::this_thread::yield();
    const int64_t jump = Jump(millis);
    while (!MayJump(jump)) std::this_thread::sleep_for(kHeldSlice);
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
  if (!IsVirtual()) return cv.wait_for(lock, std::chrono::milliseconds(millis), ready);
  if (ready()) return true;
  if (cv.wait_for(lock, kVirtualSlice, ready)) return true;
  const int64_t jump = Jump(millis);
  while (!MayJump(jump))
    if (cv.wait_for(lock, kHeldSlice, ready)) return true;
  Advance(jump);
  return ready();
}

}  // namespace platform
