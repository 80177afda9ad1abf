// The result checks of the benchmarks. A benchmark checks that ours and its floor did the work
// it timed (every message delivered, moved or found, the same counts and values on both sides);
// a check that fails is named on stderr ("check failed: ...") and makes the run exit 1. With
// --break-check a benchmark spoils what ours does or returns in one place, so that a test can
// show that the check catches it and the run fails.
#pragma once

#include <sqlite3.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace zbbench {

// Takes `flag` out of the arguments, so that the benchmark's own reading of them never sees it;
// whether it was given.
inline bool TakeFlag(int& argc, char** argv, const char* flag) {
  bool found = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0)
      found = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return found;
}

inline bool TakeBreakCheck(int& argc, char** argv) { return TakeFlag(argc, argv, "--break-check"); }

class ResultChecks {
 public:
  // Whether `holds`; when not, names the check (a printf format) on stderr.
  __attribute__((format(printf, 3, 4))) bool Expect(bool holds, const char* format, ...) {
    if (holds) return true;
    ++m_failed;
    std::va_list args;
    va_start(args, format);
    std::fputs("check failed: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    return false;
  }
  bool AllHeld() const { return m_failed == 0; }
  int ExitCode() const { return m_failed == 0 ? 0 : 1; }

 private:
  int m_failed = 0;
};

// A digest of the values a pass read, the same whatever the order of the messages and of their
// columns, so that two ways of reading a folder can be compared without keeping what they read.
class ValueDigest {
 public:
  void Add(uint32_t propId, std::string_view text) { Mix(propId, std::hash<std::string_view>()(text)); }
  void Add(uint32_t propId, int64_t number) { Mix(propId, std::hash<int64_t>()(number) * 0x9e3779b97f4a7c15ULL); }
  uint64_t Value() const { return m_sum; }

 private:
  void Mix(uint32_t propId, uint64_t hash) {
    uint64_t h = (hash ^ (uint64_t(propId) << 40)) * 0xff51afd7ed558ccdULL;
    m_sum += h ^ (h >> 33);
  }
  uint64_t m_sum = 0;
};

// The messages a folder (by its number) holds, counted from the store file's rows: what a pass
// left or moved, seen apart from what it reports.
inline int64_t MessagesIn(sqlite3* db, int64_t folder) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM messages WHERE folder=?", -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, folder);
  const int64_t count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  return count;
}

}  // namespace zbbench
