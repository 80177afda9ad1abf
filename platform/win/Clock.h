// The one clock behind Sleep, the timed waits, GetTickCount and the current time. A test can
// make it virtual: time then stands still until something sleeps or a wait times out, and
// that jumps it forward at once, so waits of minutes finish in milliseconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

class Clock {
 public:
  // The control file's mode bits.
  static constexpr int64_t kStepped = 1;

  // Microseconds since 1970-01-01 UTC.
  static int64_t NowUnixMicros();
  // Milliseconds since an arbitrary start; what GetTickCount reports (it wraps as a DWORD).
  static uint64_t TickMillis();

  // Makes the clock virtual, starting at `unix_micros` (keeps the current time when 0).
  // A process whose environment holds ZB_VIRTUAL_CLOCK=<unix seconds> starts virtual; with
  // ZB_VIRTUAL_CLOCK_PROGRAM=<file name> only the processes of that program do, and those of
  // other programs, given the control file below, follow the time that program keeps there
  // (see Follow), so that the machine shows every program one time.
  // ZB_VIRTUAL_CLOCK_CONTROL=<Linux path> names a file of 64-bit numbers that another process
  // may watch and change at any time: the time in Unix microseconds the clock may not pass (0
  // for none; a sleep or wait that would pass it is held in real time until it moves on, so
  // that the watcher sets how fast a program lives through its weeks); kept there by the
  // clock, its time; and the pace (a sleep or timed-out wait moves the clock that many times
  // its length, so that a program that waits a minute between its rounds makes fewer rounds
  // in a simulated month; 0 or 1 for none). A file of five numbers adds two more: the mode,
  // which the watcher sets (kStepped: only sleeps move the clock; a timed wait that runs out
  // leaves it where it is, ending once the clock has passed its end or its length has passed
  // in real time, so that threads waiting for something to happen do not move the program's
  // time while its worker sleeps between rounds); and, kept there by the clock, the limit a
  // sleep is held at now (0 when none is), so that the watcher knows the program has done
  // all it can before that limit.
  static void MakeVirtual(int64_t unix_micros = 0);
  static void MakeReal();
  // Whether the time is not the machine's real time: virtual, or followed from another
  // program's clock.
  static bool IsVirtual();
  // Takes the time from the control file at `path`, the time another program's virtual clock
  // keeps there (the real time while it keeps none), until MakeVirtual or MakeReal; sleeps and
  // waits take real time and move nothing. False when it cannot be mapped.
  static bool Follow(const std::string& path);
  // Moves virtual time forward; no effect on the real clock.
  static void Advance(int64_t millis);
  // Follows the control file at `path` from now on, as ZB_VIRTUAL_CLOCK_CONTROL does (an
  // empty path lets go of it); false when it cannot be mapped.
  static bool UseControl(const std::string& path);
  // How far a sleep or timed-out wait of `millis` moves a virtual clock (the control's pace),
  // and whether it may move it that far now (the control's limit).
  static int64_t Jump(int64_t millis);
  static bool MayJump(int64_t millis);

  // Sleeps `millis` (a virtual clock jumps instead of waiting).
  static void SleepMillis(uint32_t millis);

  // Waits on `cv` until `ready()` holds or `millis` (INFINITE = 0xFFFFFFFF) pass. Returns
  // ready(). With a virtual clock an unsatisfied wait gives other threads a brief real-time
  // chance, then jumps the clock by the time-out and returns.
  static bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                      uint32_t millis, const std::function<bool()>& ready);
};

}  // namespace platform
