// A message store's SQLite connection: opening, statements, transactions, entry IDs and keys, and
// the store's own properties. The other parts of the class are in the StoreDb*.cpp files beside.
#include "platform/mapi/StoreDb.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/mapi/MapiCore.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/StoreSql.h"
#include "platform/mapi/StoreTxn.h"

namespace platform {
namespace fs = std::filesystem;

// ---- Opening --------------------------------------------------------------------------

namespace {

struct OpenStores {
  std::mutex mu;
  std::map<std::string, std::weak_ptr<StoreDb>> by_path;
};

OpenStores& Registry() {
  static OpenStores* r = new OpenStores();
  return *r;
}

}  // namespace

std::shared_ptr<StoreDb> StoreDb::Open(const fs::path& path, bool create, const std::string& display_name,
                                       std::string* error) {
  OpenStores& reg = Registry();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::error_code ec;
  const std::string key = fs::absolute(path, ec).lexically_normal().string();
  auto it = reg.by_path.find(key);
  if (it != reg.by_path.end()) {
    if (auto live = it->second.lock()) return live;
  }
  std::shared_ptr<StoreDb> db(new StoreDb());
  HRESULT hr = db->Init(key, create, display_name);
  if (FAILED(hr)) {
    if (error) *error = db->last_error_;
    return nullptr;
  }
  reg.by_path[key] = db;
  return db;
}

bool StoreDb::IsOpen(const fs::path& path) {
  OpenStores& reg = Registry();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::error_code ec;
  auto it = reg.by_path.find(fs::absolute(path, ec).lexically_normal().string());
  return it != reg.by_path.end() && !it->second.expired();
}

StoreDb::~StoreDb() {
  cache_.Detach();
  for (auto& [sql, st] : stmts_) sqlite3_finalize(st);
  if (db_) sqlite3_close_v2(db_);
}

HRESULT StoreDb::Init(const fs::path& path, bool create, const std::string& display_name) {
  path_ = path;
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  if (!existed && !create) {
    last_error_ = "The message store file does not exist.";
    return MAPI_E_NOT_FOUND;
  }
  if (!existed) fs::create_directories(path.parent_path(), ec);
  // The store's own mutex serialises every use of the connection (see Mutex), so SQLite's
  // lock around each of its calls, a few of them for every column read, is left out.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) return Fail("open");
  cache_.Attach(db_);
  sqlite3_busy_timeout(db_, 30000);
  if (FAILED(Exec("PRAGMA journal_mode=WAL")) || FAILED(Exec("PRAGMA synchronous=NORMAL"))) return MAPI_E_DISK_ERROR;
  if (HRESULT hr = MoveOlderChangeLog(); FAILED(hr)) return hr;
  StoreTxn txn(*this);
  if (FAILED(txn.Status())) return MAPI_E_DISK_ERROR;
  if (HRESULT hr = PrepareSchema(); FAILED(hr)) return hr;
  sqlite3_stmt* get = Stmt("SELECT value FROM store_info WHERE key='uid'");
  {
    StmtScope scope{get};
    if (sqlite3_step(get) == SQLITE_ROW)
      uid_.assign(static_cast<const char*>(sqlite3_column_blob(get, 0)), sqlite3_column_bytes(get, 0));
  }
  if (uid_.size() != 16) {
    // A new store: its identity, its properties and the default folders.
    uid_ = RandomBytes(16);
    sqlite3_stmt* put = Stmt("INSERT OR REPLACE INTO store_info(key, value) VALUES(?, ?)");
    auto put_value = [&](const char* k, const std::string& v, bool blob) {
      StmtScope scope{put};
      sqlite3_bind_text(put, 1, k, -1, SQLITE_STATIC);
      if (blob)
        sqlite3_bind_blob(put, 2, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      else
        sqlite3_bind_text(put, 2, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      return sqlite3_step(put) == SQLITE_DONE;
    };
    PropMap store_props;
    store_props[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, display_name);
    bool ok = put_value("uid", uid_, true) && put_value("props", EncodeMap(store_props), true);
    sqlite3_stmt* ins = Stmt("INSERT INTO folders(id, parent, name_upper, props) VALUES(?, ?, ?, ?)");
    auto add_folder = [&](int64_t id, int64_t parent, const std::string& name, const std::string& cls, LONG type) {
      PropMap p;
      p[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, name);
      if (!cls.empty()) p[PROP_ID(PR_CONTAINER_CLASS)] = Prop::String(PR_CONTAINER_CLASS, cls);
      p[PROP_ID(PR_FOLDER_TYPE)] = Prop::Long(PR_FOLDER_TYPE, type);
      std::string blob = EncodeMap(p);
      StmtScope scope{ins};
      if (id) sqlite3_bind_int64(ins, 1, id);
      sqlite3_bind_int64(ins, 2, parent);
      std::string upper = UpperName(name);
      sqlite3_bind_text(ins, 3, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(ins, 4, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(ins) != SQLITE_DONE) return int64_t{0};
      return static_cast<int64_t>(sqlite3_last_insert_rowid(db_));
    };
    ok = ok && add_folder(kRootFolder, kRootFolder, "", "", FOLDER_ROOT) == kRootFolder;
    ok = ok && add_folder(kIpmSubtree, kRootFolder, "Top of Personal Folders", "", FOLDER_GENERIC) == kIpmSubtree;
    for (const auto& d : kDefaultFolders) {
      int64_t id = ok ? add_folder(0, kIpmSubtree, d.name, d.container_class, FOLDER_GENERIC) : 0;
      ok = ok && id != 0 && put_value((std::string("folder.") + d.role).c_str(), std::to_string(id), false);
    }
    if (!ok) {
      Fail("create store");
      return MAPI_E_DISK_ERROR;
    }
  }
  return txn.Commit();
}

sqlite3_stmt* StoreDb::Stmt(const char* sql) {
  // Every statement is one step of the store, where a test can end the process as a crash
  // would ("StoreDb::Crash") or fail the step ("StoreDb::Statement").
  if (MapiFaults::Hit("StoreDb::Crash")) ::kill(::getpid(), SIGKILL);
  if (auto fault = MapiFaults::Hit("StoreDb::Statement")) {
    last_error_ = fault->error.empty() ? std::string("The message store could not run a statement.") : fault->error;
    return nullptr;
  }
  auto it = stmts_.find(sql);
  if (it != stmts_.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    // Not cached, so the next call tries again. SQLite answers every call on the null statement
    // with SQLITE_MISUSE, so the caller's step fails and reports.
    Fail("prepare a statement");
    sqlite3_finalize(st);
    return nullptr;
  }
  stmts_[sql] = st;
  return st;
}

HRESULT StoreDb::Fail(const char* what) {
  last_error_ = std::string("The message store could not ") + what + ": " + (db_ ? sqlite3_errmsg(db_) : "no database");
  const int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
  return (code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_CANTOPEN) ? MAPI_E_DISK_ERROR
                                                                                     : MAPI_E_CALL_FAILED;
}

HRESULT StoreDb::Exec(const char* sql) {
  // One statement whose text stays (transaction control, settings), kept prepared as the
  // others are: a pass begins and commits a transaction for every batch and every move.
  sqlite3_stmt*& st = stmts_[sql];
  if (!st && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    st = nullptr;
    stmts_.erase(sql);
    return Fail("run a statement");
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  const HRESULT hr = rc == SQLITE_DONE ? S_OK : Fail("run a statement");
  sqlite3_reset(st);
  return hr;
}

HRESULT StoreDb::Begin(bool write) {
  if (txn_depth_++ > 0) return S_OK;
  // What this connection writes may change the batch's messages; a move forgets those it moves.
  if (write && !batch_moving_) cache_.ForgetBatch();
  txn_write_ = write;
  HRESULT hr = Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
  if (FAILED(hr)) txn_depth_ = 0;
  return hr;
}

HRESULT StoreDb::Commit() {
  if (txn_depth_ == 0) return S_OK;
  if (--txn_depth_ > 0) return S_OK;
  const StoreCache::CommitStart start = txn_write_ ? cache_.BeforeCommit() : StoreCache::CommitStart();
  HRESULT hr = Exec("COMMIT");
  if (SUCCEEDED(hr)) {
    cache_.AfterCommit(start);
    return S_OK;
  }
  cache_.ForgetFolders();  // undone: the folders it saw may never have been
  // A COMMIT that failed on the disk or the file has already been undone by SQLite; only one
  // that left the transaction open (a busy store) is undone here, quietly, so that the COMMIT's
  // text stays the one reported.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return hr;
}

void StoreDb::Rollback() {
  if (txn_depth_ == 0) return;
  txn_depth_ = 0;
  cache_.ForgetFolders();  // it may hold folders as the undone transaction saw them
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);  // ignored on purpose: nothing stays to undo
}

HRESULT StoreDb::Rekey() {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  const std::string uid = RandomBytes(16);
  sqlite3_stmt* st = Stmt("UPDATE store_info SET value=? WHERE key='uid'");
  StmtScope scope{st};
  sqlite3_bind_blob(st, 1, uid.data(), static_cast<int>(uid.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st) != SQLITE_DONE) return Fail("give the store a new identity");
  uid_ = uid;
  return S_OK;
}

std::string StoreDb::EntryIdOf(EntryKind kind, int64_t folder, int64_t key) const {
  return EncodeEntryId(uid_, kind, 0, folder, key);
}

std::optional<EntryId> StoreDb::Parse(const void* bytes, size_t size) const {
  auto e = EntryId::Decode(bytes, size);
  if (!e || e->store_uid != uid_) return std::nullopt;
  return e;
}

int64_t StoreDb::NewKey() {
  // The keys of one run follow on from a random start, so that the index on them takes a pass's
  // moves on one page after another instead of on any page of a large file for each. A key is
  // as unlikely to meet one given before as a key drawn by itself would be.
  constexpr int64_t kRun = int64_t(1) << 32;  // keys before a new start is drawn
  if (next_key_ == 0 || next_key_ >= run_end_) {
    std::string r = RandomBytes(8);
    size_t pos = 0;
    uint64_t v = 0;
    GetU64(r, pos, v);
    next_key_ = static_cast<int64_t>(v & 0x3FFFFFFFFFFFFFFFull) | 1;
    run_end_ = next_key_ + 2 * kRun;
  }
  const int64_t key = next_key_;
  next_key_ += 2;
  return key;
}

// ---- Store properties -----------------------------------------------------------------

HRESULT StoreDb::GetStoreProps(PropMap& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT value FROM store_info WHERE key='props'");
  StmtScope scope{st};
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    out = DecodeMap(st, 0);
    return S_OK;
  }
  return rc == SQLITE_DONE ? S_OK : Fail("read the store");
}

HRESULT StoreDb::SetStoreProps(const PropMap& changes, const std::vector<ULONG>& deletes) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  StoreTxn txn(*this);
  if (FAILED(txn.Status())) return MAPI_E_DISK_ERROR;
  PropMap props;
  HRESULT hr = GetStoreProps(props);
  if (SUCCEEDED(hr)) {
    for (const auto& [id, p] : changes) props[id] = p;
    for (ULONG t : deletes) props.erase(PROP_ID(t));
    std::string blob = EncodeMap(props);
    sqlite3_stmt* st = Stmt("INSERT OR REPLACE INTO store_info(key, value) VALUES('props', ?)");
    StmtScope scope{st};
    sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) hr = Fail("write the store");
  }
  if (FAILED(hr)) return hr;
  return txn.Commit();
}

int64_t StoreDb::DefaultFolder(const char* role) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT value FROM store_info WHERE key=?");
  StmtScope scope{st};
  std::string key = std::string("folder.") + role;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st) != SQLITE_ROW) return 0;
  const unsigned char* text = sqlite3_column_text(st, 0);
  return text ? std::strtoll(reinterpret_cast<const char*>(text), nullptr, 10) : 0;
}

}  // namespace platform
