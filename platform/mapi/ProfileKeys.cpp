// Registry values of the profiles in a SQLite table of the machine root: keys and value names
// ignore case as the registry does.
#include "platform/mapi/ProfileKeys.h"

#include <sqlite3.h>

#include <mutex>

#include "platform/win/MachineRoot.h"

namespace platform {
namespace {

struct Db {
  std::mutex mu;
  sqlite3* db = nullptr;
  uint64_t generation = 0;
};

Db& State() {
  static Db* d = new Db();
  return *d;
}

// The open database of the current machine root (reopened after a root change).
sqlite3* Handle(Db& d) {
  uint64_t gen = MachineRoot::Generation();
  if (d.db && d.generation == gen) return d.db;
  if (d.db) sqlite3_close_v2(d.db);
  d.db = nullptr;
  std::error_code ec;
  std::filesystem::path dir = MachineRoot::Path() / "mapi";
  std::filesystem::create_directories(dir, ec);
  if (sqlite3_open((dir / "profiles.db").c_str(), &d.db) != SQLITE_OK) return nullptr;
  sqlite3_busy_timeout(d.db, 30000);
  sqlite3_exec(d.db, "PRAGMA journal_mode=WAL;"
                     "CREATE TABLE IF NOT EXISTS reg(key TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE,"
                     " value BLOB, PRIMARY KEY(key, name))",
               nullptr, nullptr, nullptr);
  d.generation = gen;
  return d.db;
}

bool Put(const std::string& key, const std::string& name, const std::string& value, bool blob) {
  Db& d = State();
  std::lock_guard<std::mutex> lock(d.mu);
  sqlite3* db = Handle(d);
  if (!db) return false;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO reg(key, name, value) VALUES(?, ?, ?)", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  if (blob)
    sqlite3_bind_blob(st, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  else
    sqlite3_bind_text(st, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  bool ok = sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  return ok;
}

}  // namespace

bool ProfileKeys::PutString(const std::string& key, const std::string& name, const std::string& value) {
  return Put(key, name, value, false);
}

bool ProfileKeys::PutBinary(const std::string& key, const std::string& name, const std::string& bytes) {
  return Put(key, name, bytes, true);
}

std::optional<std::string> ProfileKeys::Get(const std::string& key, const std::string& name) {
  Db& d = State();
  std::lock_guard<std::mutex> lock(d.mu);
  sqlite3* db = Handle(d);
  if (!db) return std::nullopt;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM reg WHERE key=? AND name=?", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  std::optional<std::string> out;
  if (sqlite3_step(st) == SQLITE_ROW) {
    const void* data = sqlite3_column_blob(st, 0);
    out = data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(st, 0)) : std::string();
  }
  sqlite3_finalize(st);
  return out;
}

std::vector<std::string> ProfileKeys::Subkeys(const std::string& key) {
  Db& d = State();
  std::lock_guard<std::mutex> lock(d.mu);
  std::vector<std::string> out;
  sqlite3* db = Handle(d);
  if (!db) return out;
  const std::string prefix = key + "\\";
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT DISTINCT key FROM reg WHERE substr(key, 1, ?) = ? COLLATE NOCASE ORDER BY rowid", -1,
                     &st, nullptr);
  sqlite3_bind_int(st, 1, static_cast<int>(prefix.size()));
  sqlite3_bind_text(st, 2, prefix.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string rest = reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) + prefix.size();
    rest = rest.substr(0, rest.find('\\'));
    bool seen = false;
    for (const auto& o : out) seen = seen || sqlite3_stricmp(o.c_str(), rest.c_str()) == 0;
    if (!seen && !rest.empty()) out.push_back(rest);
  }
  sqlite3_finalize(st);
  return out;
}

bool ProfileKeys::DeleteTree(const std::string& key) {
  Db& d = State();
  std::lock_guard<std::mutex> lock(d.mu);
  sqlite3* db = Handle(d);
  if (!db) return false;
  const std::string prefix = key + "\\";
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "DELETE FROM reg WHERE key = ? OR substr(key, 1, ?) = ? COLLATE NOCASE", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 2, static_cast<int>(prefix.size()));
  sqlite3_bind_text(st, 3, prefix.c_str(), -1, SQLITE_TRANSIENT);
  bool ok = sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  return ok;
}

}  // namespace platform
