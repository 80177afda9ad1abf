// The floors of the benchmarks write at the durability the store itself writes with: its
// journal mode and synchronous setting, read from the store's own connection and given to the
// floor's. A floor that syncs more than the store would flatter the store.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/Stopwatch.h"
#include "platform/mapi/StoreDb.h"

namespace zbbench {

// Gives `floor` the journal mode and synchronous setting of the store in `storeFile` (opened by
// this process or opened here); the two as text for the benchmark's heading, which names a
// mismatch when the floor could not take them.
inline std::string UseStoreDurability(sqlite3* floor, const std::filesystem::path& storeFile) {
  auto store = platform::StoreDb::Open(storeFile, false, "");
  if (!store) return "unknown (the store did not open)";
  auto pragma = [](sqlite3* db, const char* name) {
    std::string value;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return value;
  };
  std::string mode, sync;
  {
    std::lock_guard<std::recursive_mutex> lock(store->Mutex());
    mode = pragma(store->Handle(), "journal_mode");
    sync = pragma(store->Handle(), "synchronous");
  }
  sqlite3_exec(floor, ("PRAGMA journal_mode=" + mode).c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(floor, ("PRAGMA synchronous=" + sync).c_str(), nullptr, nullptr, nullptr);
  static const char* const kSync[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
  auto text = [&](const std::string& m, const std::string& s) {
    const int n = s.empty() ? -1 : std::atoi(s.c_str());
    return "journal_mode=" + m + ", synchronous=" + (n >= 0 && n <= 3 ? kSync[n] : s);
  };
  const std::string ours = text(mode, sync);
  const std::string floors = text(pragma(floor, "journal_mode"), pragma(floor, "synchronous"));
  return floors == ours ? ours + " (the store's own)" : floors + " (the store: " + ours + ")";
}

// A floor's reading on a connection of its own, opened cold at the store's durability:
// `read(db)` timed; its times. The store's schema is read before, as the store's own
// connection read it when it opened; no page of the folder is in the connection's cache.
// `durability` gets the heading's text.
template <typename Read>
Timing TimedOnOwnConnection(const std::filesystem::path& storeFile, Read read, std::string* durability = nullptr) {
  sqlite3* db = nullptr;
  sqlite3_open(storeFile.c_str(), &db);
  const std::string text = UseStoreDurability(db, storeFile);
  if (durability) *durability = text;
  sqlite3_exec(db, "SELECT 1 FROM messages LIMIT 0", nullptr, nullptr, nullptr);
  sqlite3_db_release_memory(db);
  const Stopwatch watch;
  read(db);
  const Timing timing = watch.Elapsed();
  sqlite3_close(db);
  return timing;
}

}  // namespace zbbench
