// Times of a piece of a benchmark: on the clock, and the CPU time of the whole process (every
// thread), which other work on a shared machine does not inflate as it does the clock.
#pragma once

#include <time.h>

#include <chrono>

namespace zbbench {

struct Timing {
  double seconds = 0, cpu = 0;
  Timing operator+(const Timing& other) const { return {seconds + other.seconds, cpu + other.cpu}; }
};

class Stopwatch {
 public:
  Stopwatch() : m_start(std::chrono::steady_clock::now()), m_cpuStart(Cpu()) {}
  Timing Elapsed() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(), Cpu() - m_cpuStart};
  }

 private:
  static double Cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
  }
  std::chrono::steady_clock::time_point m_start;
  double m_cpuStart;
};

}  // namespace zbbench
