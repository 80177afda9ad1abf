// The result checks of the benchmarks. A benchmark checks that ours and its floor did the work
// it timed, against what its input calls for (every message delivered with what its headers
// say, moved into its target once and nowhere else, found, handed over; the same counts and
// values on both sides); a check that fails is named on stderr ("check failed: ...") and makes
// the run exit 1. With --break-check a benchmark spoils what ours does or returns in one place,
// so that a test can show that the check catches it and the run fails.
#pragma once

#include <sqlite3.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/mapi/MapiCore.h"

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

// Where each message of a store file is: for each value of a text property that names it (its
// subject), the folders of the messages that hold it, one entry per message. Every folder of
// the file is looked at but those in `folders` (another side's, filled with the same mail), or
// with `onlyThese` only those.
using Whereabouts = std::unordered_map<std::string, std::vector<int64_t>>;
inline Whereabouts WhereEach(sqlite3* db, ULONG nameTag, const std::vector<int64_t>& folders = {},
                             bool onlyThese = false) {
  std::string sql = "SELECT m.folder, p.value FROM messages m JOIN mprops p ON p.msg=m.id AND p.pid=?";
  for (size_t k = 0; k < folders.size(); ++k)
    sql += (k > 0 ? "," : onlyThese ? " WHERE m.folder IN (" : " WHERE m.folder NOT IN (") + std::to_string(folders[k]) +
           (k + 1 == folders.size() ? ")" : "");
  Whereabouts where;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, PROP_ID(nameTag));
  while (sqlite3_step(st) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    where[std::string(text ? text : "", size_t(sqlite3_column_bytes(st, 1)))].push_back(sqlite3_column_int64(st, 0));
  }
  sqlite3_finalize(st);
  return where;
}

// The folder of a message expected in one folder of a file, whichever (an archive file's).
constexpr int64_t kAnyFolder = -1;

// Checks that every message named in `expected` (its name and the folder it must be in, or
// kAnyFolder) is in that folder once and nowhere else of `found`, and that `found` holds no
// message left unnamed. The first few messages out of place are named, then how many there
// were. Consumes `found`.
inline bool ExpectEachInPlace(ResultChecks& checks, const std::string& what,
                              const std::vector<std::pair<std::string, int64_t>>& expected, Whereabouts& found) {
  constexpr int kNamed = 3;
  int wrong = 0;
  auto report = [&](const std::string& text) {
    if (++wrong <= kNamed) checks.Expect(false, "%s: %s", what.c_str(), text.c_str());
  };
  auto place = [](int64_t folder) {
    return folder == kAnyFolder ? std::string("one folder") : "folder " + std::to_string(folder);
  };
  for (const auto& [name, folder] : expected) {
    auto at = found.find(name);
    if (at == found.end()) {
      report("\"" + name + "\" is nowhere, expected in " + place(folder));
      continue;
    }
    std::string places;
    for (int64_t f : at->second) places += (places.empty() ? "" : ", ") + std::to_string(f);
    if (at->second.size() != 1 || (folder != kAnyFolder && at->second[0] != folder))
      report("\"" + name + "\" is in folder(s) " + places + ", expected once in " + place(folder));
    found.erase(at);
  }
  for (const auto& [name, folders] : found)
    report("\"" + name + "\" is in folder " + std::to_string(folders[0]) + ", where no message of that name belongs");
  if (wrong > kNamed) checks.Expect(false, "%s: %d messages out of place in all", what.c_str(), wrong);
  return wrong == 0;
}

}  // namespace zbbench
