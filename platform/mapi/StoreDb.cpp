// The SQLite side of a message store: schema, default folders, entry IDs, folder and message
// rows, moves and copies, and the change log.
#include "platform/mapi/StoreDb.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <random>

#include "platform/mapi/MapiCore.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/StoreTxn.h"
#include "platform/win/MachineRoot.h"

namespace platform {
namespace fs = std::filesystem;

// ---- Entry IDs ------------------------------------------------------------------------

namespace {

// The 40 bytes of an entry ID, written in place: every row of a contents table has one.
std::string EncodeEntryId(const std::string& uid, EntryKind kind, uint16_t variant, int64_t folder, int64_t key) {
  std::string out(kEntryIdSize, '\0');
  std::memcpy(&out[4], uid.data(), std::min<size_t>(uid.size(), 16));
  out[20] = static_cast<char>(static_cast<uint16_t>(kind) & 0xFF);
  out[21] = static_cast<char>(static_cast<uint16_t>(kind) >> 8);
  out[22] = static_cast<char>(variant & 0xFF);
  out[23] = static_cast<char>(variant >> 8);
  for (int k = 0; k < 8; ++k) {
    out[24 + k] = static_cast<char>((static_cast<uint64_t>(folder) >> (8 * k)) & 0xFF);
    out[32 + k] = static_cast<char>((static_cast<uint64_t>(key) >> (8 * k)) & 0xFF);
  }
  return out;
}

}  // namespace

std::string EntryId::Encode() const { return EncodeEntryId(store_uid, kind, variant, folder, key); }

std::optional<EntryId> EntryId::Decode(const void* bytes, size_t size) {
  if (!bytes || size != kEntryIdSize) return std::nullopt;
  std::string in(static_cast<const char*>(bytes), size);
  EntryId e;
  e.store_uid = in.substr(4, 16);
  const auto* b = reinterpret_cast<const unsigned char*>(in.data());
  const uint16_t kind = static_cast<uint16_t>(b[20] | (b[21] << 8));
  if (kind < 1 || kind > 3) return std::nullopt;
  e.kind = static_cast<EntryKind>(kind);
  e.variant = static_cast<uint16_t>(b[22] | (b[23] << 8));
  size_t pos = 24;
  uint64_t f, k;
  GetU64(in, pos, f);
  GetU64(in, pos, k);
  e.folder = static_cast<int64_t>(f);
  e.key = static_cast<int64_t>(k);
  return e;
}

// ---- Message byte form (embedded messages) -------------------------------------------

void EncodeMessage(const MessageRecord& m, std::string& out) {
  EncodeProps(m.props, out);
  PutU32(out, static_cast<uint32_t>(m.recipients.size()));
  for (const auto& r : m.recipients) EncodeProps(r, out);
  PutU32(out, static_cast<uint32_t>(m.attachments.size()));
  for (const auto& a : m.attachments) {
    PutU32(out, static_cast<uint32_t>(a.num));
    EncodeProps(a.props, out);
    PutU32(out, a.embedded ? 1 : 0);
    if (a.embedded) EncodeMessage(*a.embedded, out);
  }
  PutU32(out, m.next_rowid);
  PutU32(out, static_cast<uint32_t>(m.next_attach));
}

bool DecodeMessage(const std::string& in, size_t& pos, MessageRecord& m) {
  uint32_t n;
  if (!DecodeProps(in, pos, m.props) || !GetU32(in, pos, n)) return false;
  for (uint32_t k = 0; k < n; ++k) {
    PropMap r;
    if (!DecodeProps(in, pos, r)) return false;
    m.recipients.push_back(std::move(r));
  }
  if (!GetU32(in, pos, n)) return false;
  for (uint32_t k = 0; k < n; ++k) {
    AttachRecord a;
    uint32_t num, has;
    if (!GetU32(in, pos, num) || !DecodeProps(in, pos, a.props) || !GetU32(in, pos, has)) return false;
    a.num = static_cast<LONG>(num);
    if (has) {
      a.embedded = std::make_shared<MessageRecord>();
      if (!DecodeMessage(in, pos, *a.embedded)) return false;
    }
    m.attachments.push_back(std::move(a));
  }
  uint32_t rowid, attach;
  if (!GetU32(in, pos, rowid) || !GetU32(in, pos, attach)) return false;
  m.next_rowid = rowid;
  m.next_attach = static_cast<LONG>(attach);
  m.recipients_loaded = m.attachments_loaded = true;
  return true;
}

// ---- Values in columns ----------------------------------------------------------------

namespace {

bool IsIntegerType(ULONG type) {
  switch (type) {
    case PT_I2: case PT_LONG: case PT_BOOLEAN: case PT_ERROR: case PT_I8: case PT_SYSTIME: case PT_CURRENCY:
      return true;
    default:
      return false;
  }
}

}  // namespace

void BindPropValue(sqlite3_stmt* st, int index, const Prop& p, bool copy) {
  const ULONG type = p.Type();
  const sqlite3_destructor_type bytes = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
  if (IsIntegerType(type)) {
    sqlite3_bind_int64(st, index, p.i);
  } else if (type == PT_DOUBLE || type == PT_R4 || type == PT_APPTIME) {
    sqlite3_bind_double(st, index, p.d);
  } else if (type == PT_STRING8 || type == PT_UNICODE) {
    sqlite3_bind_text(st, index, p.s.data(), static_cast<int>(p.s.size()), bytes);
  } else if (type == PT_BINARY || type == PT_CLSID) {
    sqlite3_bind_blob(st, index, p.s.data(), static_cast<int>(p.s.size()), bytes);
  } else {
    std::string enc;
    PutU32(enc, static_cast<uint32_t>(p.mv.size()));
    for (const auto& e : p.mv) PutBytes(enc, e);
    sqlite3_bind_blob(st, index, enc.data(), static_cast<int>(enc.size()), SQLITE_TRANSIENT);
  }
}

void ReadPropValue(sqlite3_stmt* st, int col, Prop& p) {
  const ULONG type = p.Type();
  if (IsIntegerType(type)) {
    p.i = sqlite3_column_int64(st, col);
  } else if (type == PT_DOUBLE || type == PT_R4 || type == PT_APPTIME) {
    p.d = sqlite3_column_double(st, col);
  } else {
    const void* data = sqlite3_column_blob(st, col);
    const int n = sqlite3_column_bytes(st, col);
    std::string bytes = data ? std::string(static_cast<const char*>(data), n) : std::string();
    if (type == PT_STRING8 || type == PT_UNICODE || type == PT_BINARY || type == PT_CLSID) {
      p.s = std::move(bytes);
    } else {
      size_t pos = 0;
      uint32_t count = 0;
      GetU32(bytes, pos, count);
      for (uint32_t k = 0; k < count; ++k) {
        std::string e;
        if (!GetBytes(bytes, pos, e)) break;
        p.mv.push_back(std::move(e));
      }
    }
  }
}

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

// Default folders of a new store: role, name, container class.
struct DefaultFolder {
  const char* role;
  const char* name;
  const char* container_class;
};
constexpr DefaultFolder kDefaults[] = {
    {"deleted", "Deleted Items", "IPF.Note"}, {"inbox", "Inbox", "IPF.Note"},
    {"outbox", "Outbox", "IPF.Note"},         {"sent", "Sent Items", "IPF.Note"},
    {"drafts", "Drafts", "IPF.Note"},         {"calendar", "Calendar", "IPF.Appointment"},
    {"contacts", "Contacts", "IPF.Contact"},  {"journal", "Journal", "IPF.Journal"},
    {"notes", "Notes", "IPF.StickyNote"},     {"tasks", "Tasks", "IPF.Task"},
};

const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS store_info(key TEXT PRIMARY KEY, value);
CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,
  name_upper TEXT NOT NULL, props BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS folders_parent ON folders(parent, name_upper);
CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY AUTOINCREMENT, folder INTEGER NOT NULL,
  ekey INTEGER NOT NULL UNIQUE);
-- A folder's messages in order with their keys, so that a batch of a contents table is read
-- from the index alone; it takes the place of the index without the key.
DROP INDEX IF EXISTS messages_folder;
CREATE INDEX IF NOT EXISTS messages_folder_key ON messages(folder, id, ekey);
CREATE TABLE IF NOT EXISTS mprops(msg INTEGER NOT NULL, pid INTEGER NOT NULL, tag INTEGER NOT NULL, value,
  PRIMARY KEY(msg, pid)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS mprops_message_id ON mprops(value) WHERE pid=4149;
CREATE TABLE IF NOT EXISTS recipients(msg INTEGER NOT NULL, rownum INTEGER NOT NULL, props BLOB NOT NULL,
  PRIMARY KEY(msg, rownum)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS attachments(msg INTEGER NOT NULL, num INTEGER NOT NULL, props BLOB NOT NULL,
  embedded BLOB, PRIMARY KEY(msg, num)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS moves_out(token TEXT PRIMARY KEY, target_path TEXT NOT NULL, folder INTEGER NOT NULL,
  ids BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS moves_in(token TEXT PRIMARY KEY, source_path TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS changes(seq INTEGER PRIMARY KEY, event INTEGER NOT NULL,
  objtype INTEGER NOT NULL, eid BLOB, parent BLOB, old_eid BLOB, old_parent BLOB, detail BLOB);
CREATE TABLE IF NOT EXISTS folder_counts(folder INTEGER PRIMARY KEY, messages INTEGER NOT NULL);
CREATE TRIGGER IF NOT EXISTS messages_count_insert AFTER INSERT ON messages BEGIN
  INSERT INTO folder_counts(folder, messages) VALUES(NEW.folder, 1)
    ON CONFLICT(folder) DO UPDATE SET messages=messages+1;
END;
CREATE TRIGGER IF NOT EXISTS messages_count_delete AFTER DELETE ON messages BEGIN
  UPDATE folder_counts SET messages=messages-1 WHERE folder=OLD.folder;
END;
CREATE TRIGGER IF NOT EXISTS messages_count_move AFTER UPDATE OF folder ON messages WHEN OLD.folder<>NEW.folder BEGIN
  UPDATE folder_counts SET messages=messages-1 WHERE folder=OLD.folder;
  INSERT INTO folder_counts(folder, messages) VALUES(NEW.folder, 1)
    ON CONFLICT(folder) DO UPDATE SET messages=messages+1;
END;
)";

// A folder's message count is kept in folder_counts by the triggers above, in the transaction of
// every write to the messages (whichever connection or program makes it), so that a table's
// row count costs one lookup at any folder size. A store from before the counts gets them
// counted once, when it is first opened; the marker says they are kept from then on.
const char* kCountMessages = R"(
DELETE FROM folder_counts;
INSERT INTO folder_counts(folder, messages) SELECT folder, COUNT(*) FROM messages GROUP BY folder;
INSERT OR REPLACE INTO store_info(key, value) VALUES('folder_counts', 1);
)";

// The change log's sequence numbers only grow: a record takes the number after the last one,
// and the last record is never trimmed. An older store kept the highest number given in a
// table of its own, written at every change; its log moves to a table without it, a record
// with no event holding that number when the log's last records were gone.
const char* kChangesWithoutSequence = R"(
CREATE TABLE changes_moved(seq INTEGER PRIMARY KEY, event INTEGER NOT NULL,
  objtype INTEGER NOT NULL, eid BLOB, parent BLOB, old_eid BLOB, old_parent BLOB, detail BLOB);
INSERT INTO changes_moved SELECT * FROM changes;
INSERT INTO changes_moved(seq, event, objtype) SELECT seq, 0, 0 FROM sqlite_sequence
  WHERE name='changes' AND seq > (SELECT COALESCE(MAX(seq), 0) FROM changes);
DROP TABLE changes;
ALTER TABLE changes_moved RENAME TO changes;
DELETE FROM sqlite_sequence WHERE name='changes';
)";

std::string RandomBytes(size_t n) {
  static thread_local std::mt19937_64 gen{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
  std::string out;
  while (out.size() < n) {
    uint64_t v = gen();
    for (int k = 0; k < 8 && out.size() < n; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string EncodeMap(const PropMap& m) {
  std::string out;
  EncodeProps(m, out);
  return out;
}

PropMap DecodeMap(sqlite3_stmt* st, int col) {
  PropMap m;
  const void* data = sqlite3_column_blob(st, col);
  std::string bytes = data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(st, col)) : "";
  size_t pos = 0;
  DecodeProps(bytes, pos, m);
  return m;
}

// Resets a cached statement when the scope ends, whatever path it takes.
struct StmtScope {
  sqlite3_stmt* st;
  ~StmtScope() {
    if (st) {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  }
};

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
  sqlite3_busy_timeout(db_, 30000);
  if (FAILED(Exec("PRAGMA journal_mode=WAL")) || FAILED(Exec("PRAGMA synchronous=NORMAL"))) return MAPI_E_DISK_ERROR;
  StoreTxn txn(*this);
  if (FAILED(txn.Status())) return MAPI_E_DISK_ERROR;
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail("schema");
    return MAPI_E_CORRUPT_STORE;
  }
  bool counted = false;
  {
    sqlite3_stmt* marker = Stmt("SELECT 1 FROM store_info WHERE key='folder_counts'");
    StmtScope scope{marker};
    counted = sqlite3_step(marker) == SQLITE_ROW;
  }
  if (!counted && sqlite3_exec(db_, kCountMessages, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail("count the messages of its folders");
    return MAPI_E_CORRUPT_STORE;
  }
  bool sequenced = false;
  {
    sqlite3_stmt* older =
        Stmt("SELECT 1 FROM sqlite_master WHERE type='table' AND name='changes' AND sql LIKE '%AUTOINCREMENT%'");
    StmtScope scope{older};
    sequenced = sqlite3_step(older) == SQLITE_ROW;
  }
  if (sequenced && sqlite3_exec(db_, kChangesWithoutSequence, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail("move its change log");
    return MAPI_E_CORRUPT_STORE;
  }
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
      std::string upper = Upper(name);
      sqlite3_bind_text(ins, 3, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(ins, 4, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(ins) != SQLITE_DONE) return int64_t{0};
      return static_cast<int64_t>(sqlite3_last_insert_rowid(db_));
    };
    ok = ok && add_folder(kRootFolder, kRootFolder, "", "", FOLDER_ROOT) == kRootFolder;
    ok = ok && add_folder(kIpmSubtree, kRootFolder, "Top of Personal Folders", "", FOLDER_GENERIC) == kIpmSubtree;
    for (const auto& d : kDefaults) {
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
  if (write && !batch_moving_) ForgetBatch();
  txn_write_ = write;
  HRESULT hr = Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
  if (FAILED(hr)) txn_depth_ = 0;
  return hr;
}

namespace {

// The WAL index header's change counter, which every commit raises by one.
uint32_t ChangeCounter(const std::string& header) {
  uint32_t counter = 0;
  std::memcpy(&counter, header.data() + 8, sizeof counter);
  return counter;
}

}  // namespace

void StoreDb::FollowOwnCommit(const std::string& before) {
  // `before` was read under this transaction's write lock, so no other commit came between it
  // and this one; a header one commit further is this commit's alone. What was current at
  // `before` and survived this transaction's writes is then current now, without the read of
  // the data version that another connection's commit would call for.
  const std::string after = WalIndexHeader();
  if (after.empty() || ChangeCounter(after) != ChangeCounter(before) + 1) return;
  if (folder_cache_wal_ == before) folder_cache_wal_ = after;
  if (batch_read_ && batch_wal_ == before) batch_wal_ = after;
}

HRESULT StoreDb::Commit() {
  if (txn_depth_ == 0) return S_OK;
  if (--txn_depth_ > 0) return S_OK;
  const std::string before =
      txn_write_ && (!folder_cache_wal_.empty() || batch_read_) ? WalIndexHeader() : std::string();
  HRESULT hr = Exec("COMMIT");
  if (SUCCEEDED(hr) && !before.empty()) FollowOwnCommit(before);
  if (FAILED(hr)) ForgetFolders();  // undone: the folders it saw may never have been
  // A COMMIT that failed on the disk or the file has already been undone by SQLite; only one
  // that left the transaction open (a busy store) is undone here, quietly, so that the COMMIT's
  // text stays the one reported.
  if (FAILED(hr) && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return hr;
}

void StoreDb::Rollback() {
  if (txn_depth_ == 0) return;
  txn_depth_ = 0;
  ForgetFolders();  // it may hold folders as the undone transaction saw them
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

// ---- Folders --------------------------------------------------------------------------

std::string StoreDb::WalIndexHeader() {
  // The header of the WAL index (the file format's "wal-index header"): two copies of 48 bytes
  // that a commit writes second copy first. Read first copy first, the two agree only when no
  // commit was writing them meanwhile.
  constexpr size_t kHeader = 48;
  if (wal_index_ == nullptr) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr || file->pMethods->iVersion < 2 || file->pMethods->xShmMap == nullptr)
      return std::string();
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK || region == nullptr) return std::string();
    wal_index_ = region;
  }
  const volatile char* shared = static_cast<const volatile char*>(wal_index_);
  // Read into the stack: a pass asks for it at every message it opens and every folder it reads.
  char first[kHeader], second[kHeader];
  for (size_t k = 0; k < kHeader; ++k) first[k] = shared[k];
  std::atomic_thread_fence(std::memory_order_acquire);
  for (size_t k = 0; k < kHeader; ++k) second[k] = shared[kHeader + k];
  const bool initialised = first[12] == 1;
  return std::memcmp(first, second, kHeader) == 0 && initialised ? std::string(first, kHeader) : std::string();
}

HRESULT StoreDb::CheckFolderCache() {
  // The WAL index header unchanged since the cache was last found current: nothing was committed
  // since, by any connection. Otherwise the data version tells whether another connection did;
  // it is read after the header, so a commit between the two only empties the cache once more.
  std::string header = WalIndexHeader();
  if (!header.empty() && header == folder_cache_wal_) return S_OK;
  sqlite3_stmt* st = Stmt("PRAGMA data_version");
  StmtScope scope{st};
  if (sqlite3_step(st) != SQLITE_ROW) {
    ForgetFolders();
    return Fail("read a folder");
  }
  const int64_t version = sqlite3_column_int64(st, 0);
  if (version != folder_cache_version_) {
    ForgetFolders();
    folder_cache_version_ = version;
  }
  folder_cache_wal_ = std::move(header);
  return S_OK;
}

HRESULT StoreDb::GetFolder(int64_t id, FolderRecord& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // A move reads the folders up the chains of its source and its target; each is read once
  // until a folder changes.
  HRESULT hr = CheckFolderCache();
  if (FAILED(hr)) return hr;
  if (auto kept = folder_cache_.find(id); kept != folder_cache_.end()) {
    out = kept->second;
    return S_OK;
  }
  sqlite3_stmt* st = Stmt("SELECT parent, props FROM folders WHERE id=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, id);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE) return MAPI_E_NOT_FOUND;
  if (rc != SQLITE_ROW) return Fail("read a folder");
  out.id = id;
  out.parent = sqlite3_column_int64(st, 0);
  out.props = DecodeMap(st, 1);
  folder_cache_[id] = out;
  return S_OK;
}

HRESULT StoreDb::ListChildren(int64_t parent, std::vector<FolderRecord>& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT id, props FROM folders WHERE parent=? AND id<>? ORDER BY id");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, parent);
  sqlite3_bind_int64(st, 2, parent);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    FolderRecord f;
    f.id = sqlite3_column_int64(st, 0);
    f.parent = parent;
    f.props = DecodeMap(st, 1);
    out.push_back(std::move(f));
  }
  return rc == SQLITE_DONE ? S_OK : Fail("list folders");
}

HRESULT StoreDb::CreateFolder(int64_t parent, const std::string& name, const std::string& comment,
                              bool open_if_exists, int64_t& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  if (name.empty()) return MAPI_E_INVALID_PARAMETER;
  StoreTxn txn(*this);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  const std::string upper = Upper(name);
  {
    sqlite3_stmt* find = Stmt("SELECT id FROM folders WHERE parent=? AND name_upper=? AND id<>parent");
    StmtScope scope{find};
    sqlite3_bind_int64(find, 1, parent);
    sqlite3_bind_text(find, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(find) == SQLITE_ROW) {
      out = sqlite3_column_int64(find, 0);
      return open_if_exists ? S_OK : MAPI_E_COLLISION;
    }
  }
  FolderRecord p;
  if (FAILED(hr = GetFolder(parent, p))) return hr;
  PropMap props;
  props[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, name);
  props[PROP_ID(PR_FOLDER_TYPE)] = Prop::Long(PR_FOLDER_TYPE, FOLDER_GENERIC);
  if (!comment.empty()) props[PROP_ID(PR_COMMENT)] = Prop::String(PR_COMMENT, comment);
  std::string blob = EncodeMap(props);
  sqlite3_stmt* ins = Stmt("INSERT INTO folders(parent, name_upper, props) VALUES(?, ?, ?)");
  {
    StmtScope scope{ins};
    sqlite3_bind_int64(ins, 1, parent);
    sqlite3_bind_text(ins, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(ins, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(ins) != SQLITE_DONE) {
      hr = Fail("create a folder");
      return hr;
    }
  }
  out = sqlite3_last_insert_rowid(db_);
  ForgetFolders();
  LogChange(fnevObjectCreated, MAPI_FOLDER, FolderEntryId(out), FolderEntryId(parent), "", "");
  return txn.Commit();
}

HRESULT StoreDb::SetFolderProps(int64_t id, const PropMap& changes, const std::vector<ULONG>& deletes) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  StoreTxn txn(*this);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  FolderRecord f;
  if (FAILED(hr = GetFolder(id, f))) return hr;
  for (const auto& [pid, p] : changes) f.props[pid] = p;
  for (ULONG t : deletes) f.props.erase(PROP_ID(t));
  std::string upper;
  if (auto it = f.props.find(PROP_ID(PR_DISPLAY_NAME)); it != f.props.end()) upper = Upper(it->second.s);
  if (changes.count(PROP_ID(PR_DISPLAY_NAME)) && id != kRootFolder) {
    // A rename must not give two siblings one name.
    sqlite3_stmt* find = Stmt("SELECT id FROM folders WHERE parent=? AND name_upper=? AND id<>?");
    StmtScope scope{find};
    sqlite3_bind_int64(find, 1, f.parent);
    sqlite3_bind_text(find, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(find, 3, id);
    if (sqlite3_step(find) == SQLITE_ROW) return MAPI_E_COLLISION;
  }
  std::string blob = EncodeMap(f.props);
  sqlite3_stmt* st = Stmt("UPDATE folders SET props=?, name_upper=? WHERE id=?");
  {
    StmtScope scope{st};
    sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, id);
    if (sqlite3_step(st) != SQLITE_DONE) {
      hr = Fail("change a folder");
      return hr;
    }
  }
  ForgetFolders();
  LogChange(fnevObjectModified, MAPI_FOLDER, FolderEntryId(id), FolderEntryId(f.parent), "", "");
  return txn.Commit();
}

HRESULT StoreDb::CountMessages(int64_t folder, int64_t& total, int64_t& unread) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt(
      "SELECT COUNT(*), COALESCE(SUM(CASE WHEN (COALESCE(p.value, 0) & 1) = 0 THEN 1 ELSE 0 END), 0) "
      "FROM messages m LEFT JOIN mprops p ON p.msg = m.id AND p.pid = 3591 WHERE m.folder=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, folder);
  if (sqlite3_step(st) != SQLITE_ROW) return Fail("count messages");
  total = sqlite3_column_int64(st, 0);
  unread = sqlite3_column_int64(st, 1);
  return S_OK;
}

HRESULT StoreDb::DeleteFolder(int64_t parent, int64_t id, ULONG flags) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  FolderRecord f;
  HRESULT hr = GetFolder(id, f);
  if (FAILED(hr)) return hr;
  if (f.parent != parent || id == kRootFolder) return MAPI_E_NOT_FOUND;
  if (id == kIpmSubtree) return MAPI_E_NO_ACCESS;
  for (const auto& d : kDefaults)
    if (DefaultFolder(d.role) == id) return MAPI_E_NO_ACCESS;
  // The folder and everything below it.
  std::vector<int64_t> tree{id};
  for (size_t k = 0; k < tree.size(); ++k) {
    std::vector<FolderRecord> kids;
    if (FAILED(hr = ListChildren(tree[k], kids))) return hr;
    for (const auto& c : kids) tree.push_back(c.id);
  }
  if (tree.size() > 1 && !(flags & DEL_FOLDERS)) return MAPI_E_HAS_FOLDERS;
  if (!(flags & DEL_MESSAGES)) {
    for (int64_t t : tree) {
      int64_t total = 0, unread = 0;
      if (FAILED(hr = CountMessages(t, total, unread))) return hr;
      if (total) return MAPI_E_HAS_MESSAGES;
    }
  }
  StoreTxn txn(*this);
  if (FAILED(hr = txn.Status())) return hr;
  for (int64_t t : tree) {
    std::vector<int64_t> ids;
    if (FAILED(hr = AllMessageIds(t, ids)) || FAILED(hr = DeleteMessageIds(t, ids))) return hr;
    sqlite3_stmt* del = Stmt("DELETE FROM folders WHERE id=?");
    StmtScope scope{del};
    sqlite3_bind_int64(del, 1, t);
    if (sqlite3_step(del) != SQLITE_DONE) {
      hr = Fail("delete a folder");
      return hr;
    }
  }
  ForgetFolders();
  LogChange(fnevObjectDeleted, MAPI_FOLDER, FolderEntryId(id), FolderEntryId(parent), "", "");
  return txn.Commit();
}

// ---- Messages -------------------------------------------------------------------------

HRESULT StoreDb::FindMessage(int64_t key, int64_t& id, int64_t& folder) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT id, folder FROM messages WHERE ekey=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, key);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE) return MAPI_E_NOT_FOUND;
  if (rc != SQLITE_ROW) return Fail("find a message");
  id = sqlite3_column_int64(st, 0);
  folder = sqlite3_column_int64(st, 1);
  return S_OK;
}

namespace {

// Steps a statement of (tag, value) rows into `out`; FALSE when SQLite fails on the way.
bool ReadPropRows(sqlite3_stmt* st, PropMap& out) {
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    Prop p;
    p.tag = static_cast<ULONG>(sqlite3_column_int64(st, 0));
    ReadPropValue(st, 1, p);
    out[p.Id()] = std::move(p);
  }
  return rc == SQLITE_DONE;
}

// One row of a message read whole: (0, row number, folder, tag, value, key) for a property (no
// tag for a message without any), (1, row number of the recipient, -, -, its properties, key)
// for a recipient.
void AddMessageRow(sqlite3_stmt* st, MessageRecord& m) {
  if (sqlite3_column_int(st, 0) == 1) {
    m.recipients.push_back(DecodeMap(st, 4));
    m.next_rowid = std::max<ULONG>(m.next_rowid, static_cast<ULONG>(sqlite3_column_int64(st, 1)) + 1);
    return;
  }
  m.id = sqlite3_column_int64(st, 1);
  m.folder = sqlite3_column_int64(st, 2);
  m.key = sqlite3_column_int64(st, 5);
  if (sqlite3_column_type(st, 3) == SQLITE_NULL) return;
  Prop p;
  p.tag = static_cast<ULONG>(sqlite3_column_int64(st, 3));
  ReadPropValue(st, 4, p);
  // In property ID order, as the key of the rows reads them: each goes in at the end.
  const ULONG id = p.Id();
  m.props.insert_or_assign(m.props.end(), id, std::move(p));
}

}  // namespace

HRESULT StoreDb::ReadAllMessageProps(int64_t id, PropMap& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT tag, value FROM mprops WHERE msg=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, id);
  return ReadPropRows(st, out) ? S_OK : Fail("read a message");
}

namespace {

// Statement texts that repeat one item up to kMaxInList times (the texts stay, so their prepared
// statements are cached by address like every other): [n] is `head`, then `item` n times
// separated by commas, then `tail`.
constexpr size_t kMaxInList = 32;
std::vector<std::string>* RepeatedTexts(const char* head, const char* item, const char* tail) {
  auto* texts = new std::vector<std::string>(kMaxInList + 1);
  for (size_t n = 1; n <= kMaxInList; ++n) {
    std::string& t = (*texts)[n];
    t = head;
    for (size_t k = 0; k < n; ++k) t += (k ? "," : "") + std::string(item);
    t += tail;
  }
  return texts;
}

// Up to kMaxInList columns of messages: `head` (numbered parameters), then the table
// w(pid) of n column numbers as the next parameters, then `tail`. The columns are joined as rows
// of values rather than tested with "pid IN (...)", which builds a temporary table at every run.
std::vector<std::string>* ColumnListTexts(const char* head, const char* tail) {
  return RepeatedTexts((std::string(head) + "w(pid) AS (VALUES").c_str(), "(?)", (std::string(") ") + tail).c_str());
}

}  // namespace

HRESULT StoreDb::ReadNextRows(int64_t folder, int64_t after_id, int64_t limit, const std::vector<ULONG>& ids,
                              std::vector<IdKey>& batch, std::vector<PropMap>& rows) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // The batch leads; each column is a join of its own, a look-up by message and property ID,
  // so that a row comes out whole and no temporary table is built for the list of columns. The
  // unary plus keeps the planner from weighing the property ID's value against the partial
  // index on message IDs, which would prepare the statement again for every new binding.
  static const std::vector<std::string>* texts = [] {
    auto* made = new std::vector<std::string>(kMaxInList + 1);
    for (size_t n = 0; n <= kMaxInList; ++n) {
      std::string select = "SELECT m.id, m.ekey", joins;
      for (size_t k = 1; k <= n; ++k) {
        const std::string p = "p" + std::to_string(k);
        select += ", " + p + ".tag, " + p + ".value";
        joins += " LEFT JOIN mprops " + p + " ON " + p + ".msg=m.id AND " + p + ".pid=+?" + std::to_string(k + 3);
      }
      (*made)[n] = select + " FROM (SELECT id, ekey FROM messages WHERE folder=?1 AND id>?2 ORDER BY id LIMIT ?3) m" + joins;
    }
    return made;
  }();
  batch.clear();
  rows.clear();
  if (ids.size() > kMaxInList) return MAPI_E_TOO_COMPLEX;
  sqlite3_stmt* st = Stmt((*texts)[ids.size()].c_str());
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, folder);
  sqlite3_bind_int64(st, 2, after_id);
  sqlite3_bind_int64(st, 3, limit);
  for (size_t k = 0; k < ids.size(); ++k) sqlite3_bind_int64(st, static_cast<int>(k + 4), ids[k]);
  if (limit > 0) {
    batch.reserve(static_cast<size_t>(std::min<int64_t>(limit, 1000)));
    rows.reserve(batch.capacity());
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    batch.emplace_back(sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
    PropMap& row = rows.emplace_back();
    for (size_t k = 0; k < ids.size(); ++k) {
      const int col = static_cast<int>(2 + 2 * k);
      if (sqlite3_column_type(st, col) == SQLITE_NULL) continue;
      Prop p;
      p.tag = static_cast<ULONG>(sqlite3_column_int64(st, col));
      ReadPropValue(st, col + 1, p);
      row.insert_or_assign(p.Id(), std::move(p));
    }
  }
  if (rc != SQLITE_DONE) {
    batch.clear();
    rows.clear();
    return Fail("read a folder");
  }
  ForgetBatch();
  batch_folder_ = folder;
  batch_ = batch;
  return S_OK;
}

bool StoreDb::TakeFromBatch(int64_t key, MessageRecord& out) {
  if (std::none_of(batch_.begin(), batch_.end(), [key](const IdKey& b) { return b.second == key; })) return false;
  // The batch as read stays current while the WAL index shows no commit since, or the data
  // version no other connection's (this connection's writes forget what they change).
  std::string header = WalIndexHeader();
  if (!batch_read_ || header.empty() || header != batch_wal_) {
    StoreTxn snapshot(*this, false);
    if (FAILED(snapshot.Status())) return false;
    sqlite3_stmt* st = Stmt("PRAGMA data_version");
    int64_t version = -1;
    {
      StmtScope scope{st};
      if (sqlite3_step(st) != SQLITE_ROW) return false;
      version = sqlite3_column_int64(st, 0);
    }
    if (batch_read_ && version != batch_version_) ForgetBatch();
    if (!batch_read_) {
      // The batch's range of rows in one statement, in the snapshot the version came from.
      const auto [low, high] = std::minmax_element(batch_.begin(), batch_.end());
      sqlite3_stmt* all = Stmt(
          "SELECT 0, m.id, m.folder, p.tag, p.value, m.ekey FROM messages m LEFT JOIN mprops p ON p.msg=m.id "
          "WHERE m.folder=?1 AND m.id BETWEEN ?2 AND ?3 "
          "UNION ALL SELECT 1, r.rownum, NULL, NULL, r.props, m.ekey FROM messages m JOIN recipients r ON r.msg=m.id "
          "WHERE m.folder=?1 AND m.id BETWEEN ?2 AND ?3");
      StmtScope scope{all};
      sqlite3_bind_int64(all, 1, batch_folder_);
      sqlite3_bind_int64(all, 2, low->first);
      sqlite3_bind_int64(all, 3, high->first);
      int rc;
      while ((rc = sqlite3_step(all)) == SQLITE_ROW) AddMessageRow(all, batch_messages_[sqlite3_column_int64(all, 5)]);
      if (rc != SQLITE_DONE) {
        ForgetBatch();
        return false;
      }
      batch_read_ = true;
    }
    snapshot.Commit();  // ignored on purpose: it only ends the read snapshot
    batch_wal_ = std::move(header);
    batch_version_ = version;
  }
  auto found = batch_messages_.find(key);
  if (found == batch_messages_.end() || found->second.id == 0) return false;
  out = std::move(found->second);
  out.recipients_read = true;
  batch_messages_.erase(found);
  return true;
}

HRESULT StoreDb::ReadMessageColumns(int64_t id, const std::vector<ULONG>& ids, PropMap& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  static const std::vector<std::string>* in_lists = ColumnListTexts(
      "WITH x(msg) AS (SELECT ?1), ",
      "SELECT p.tag, p.value FROM x CROSS JOIN w CROSS JOIN mprops p ON p.msg=x.msg AND p.pid=w.pid");
  if (!ids.empty() && ids.size() <= kMaxInList) {
    sqlite3_stmt* st = Stmt((*in_lists)[ids.size()].c_str());
    StmtScope scope{st};
    sqlite3_bind_int64(st, 1, id);
    for (size_t k = 0; k < ids.size(); ++k) sqlite3_bind_int64(st, static_cast<int>(k + 2), ids[k]);
    return ReadPropRows(st, out) ? S_OK : Fail("read a message");
  }
  sqlite3_stmt* st = Stmt("SELECT tag, value FROM mprops WHERE msg=? AND pid=?");
  for (ULONG pid : ids) {
    StmtScope scope{st};
    sqlite3_bind_int64(st, 1, id);
    sqlite3_bind_int64(st, 2, pid);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      Prop p;
      p.tag = static_cast<ULONG>(sqlite3_column_int64(st, 0));
      ReadPropValue(st, 1, p);
      out[pid] = std::move(p);
    } else if (rc != SQLITE_DONE) {
      return Fail("read a message");
    }
  }
  return S_OK;
}

HRESULT StoreDb::LoadMessageByKey(int64_t key, MessageRecord& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  if (TakeFromBatch(key, out)) return S_OK;
  // The row, its properties and its recipients in one statement, so from one snapshot under one
  // lock of the file: a row per property (a message without any gives one without a tag), then
  // a row per recipient.
  sqlite3_stmt* st = Stmt(
      "SELECT 0, m.id, m.folder, p.tag, p.value, m.ekey FROM messages m LEFT JOIN mprops p ON p.msg=m.id "
      "WHERE m.ekey=?1 UNION ALL SELECT 1, r.rownum, NULL, NULL, r.props, m.ekey FROM messages m "
      "JOIN recipients r ON r.msg=m.id WHERE m.ekey=?1");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, key);
  int rc;
  out.id = 0;
  out.recipients.clear();
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) AddMessageRow(st, out);
  if (rc != SQLITE_DONE) return Fail("read a message");
  if (out.id == 0) return MAPI_E_NOT_FOUND;
  out.recipients_read = true;
  return S_OK;
}

HRESULT StoreDb::LoadMessage(int64_t id, MessageRecord& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT folder, ekey FROM messages WHERE id=?");
  {
    StmtScope scope{st};
    sqlite3_bind_int64(st, 1, id);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) return MAPI_E_NOT_FOUND;
    if (rc != SQLITE_ROW) return Fail("read a message");
    out.id = id;
    out.folder = sqlite3_column_int64(st, 0);
    out.key = sqlite3_column_int64(st, 1);
  }
  return ReadAllMessageProps(id, out.props);
}

HRESULT StoreDb::LoadRecipients(MessageRecord& m) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  if (m.recipients_loaded) return S_OK;
  if (m.recipients_read) {
    m.recipients_loaded = true;
    return S_OK;
  }
  m.recipients.clear();
  if (m.id) {
    sqlite3_stmt* st = Stmt("SELECT rownum, props FROM recipients WHERE msg=? ORDER BY rownum");
    StmtScope scope{st};
    sqlite3_bind_int64(st, 1, m.id);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      m.recipients.push_back(DecodeMap(st, 1));
      m.next_rowid = std::max<ULONG>(m.next_rowid, static_cast<ULONG>(sqlite3_column_int64(st, 0)) + 1);
    }
    if (rc != SQLITE_DONE) return Fail("read recipients");
  }
  m.recipients_loaded = true;
  return S_OK;
}

HRESULT StoreDb::LoadAttachments(MessageRecord& m) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  if (m.attachments_loaded) return S_OK;
  m.attachments.clear();
  if (m.id) {
    sqlite3_stmt* st = Stmt("SELECT num, props, embedded FROM attachments WHERE msg=? ORDER BY num");
    StmtScope scope{st};
    sqlite3_bind_int64(st, 1, m.id);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      AttachRecord a;
      a.num = static_cast<LONG>(sqlite3_column_int64(st, 0));
      a.props = DecodeMap(st, 1);
      if (sqlite3_column_type(st, 2) == SQLITE_BLOB) {
        std::string bytes(static_cast<const char*>(sqlite3_column_blob(st, 2)), sqlite3_column_bytes(st, 2));
        a.embedded = std::make_shared<MessageRecord>();
        size_t pos = 0;
        if (!DecodeMessage(bytes, pos, *a.embedded)) return MAPI_E_CORRUPT_DATA;
      }
      m.next_attach = std::max(m.next_attach, a.num + 1);
      m.attachments.push_back(std::move(a));
    }
    if (rc != SQLITE_DONE) return Fail("read attachments");
  }
  m.attachments_loaded = true;
  return S_OK;
}

HRESULT StoreDb::WriteProps(int64_t msg, const PropMap& props, PropWrite how) {
  if (how == PropWrite::kReplaceAll) {
    sqlite3_stmt* del = Stmt("DELETE FROM mprops WHERE msg=?");
    StmtScope scope{del};
    sqlite3_bind_int64(del, 1, msg);
    if (sqlite3_step(del) != SQLITE_DONE) return Fail("write a message");
  }
  std::vector<std::pair<ULONG, const Prop*>> rows;
  rows.reserve(props.size());
  for (const auto& [pid, p] : props)
    if (p.Type() != PT_ERROR && p.Type() != PT_OBJECT) rows.emplace_back(pid, &p);
  auto bind = [&](sqlite3_stmt* st, int first, const std::pair<ULONG, const Prop*>& row) {
    sqlite3_bind_int64(st, first + 1, msg);
    sqlite3_bind_int64(st, first + 2, row.first);
    sqlite3_bind_int64(st, first + 3, row.second->tag);
    BindPropValue(st, first + 4, *row.second, false);  // the values outlive the statement's run
  };
  if (how == PropWrite::kMerge) {
    sqlite3_stmt* ins = Stmt("INSERT OR REPLACE INTO mprops(msg, pid, tag, value) VALUES(?, ?, ?, ?)");
    for (const auto& row : rows) {
      StmtScope scope{ins};
      bind(ins, 0, row);
      if (sqlite3_step(ins) != SQLITE_DONE) return Fail("write a message");
    }
    return S_OK;
  }
  // The message has no rows left, so many go in one statement (a statement per property was a
  // third of the cost of delivering a message). No row can meet another, as each property ID
  // comes once; OR IGNORE says so to SQLite, which otherwise journals every statement of many
  // rows for an undo of its own.
  static const std::vector<std::string>* texts =
      RepeatedTexts("INSERT OR IGNORE INTO mprops(msg, pid, tag, value) VALUES", "(?, ?, ?, ?)", "");
  for (size_t at = 0; at < rows.size(); at += kMaxInList) {
    const size_t n = std::min(kMaxInList, rows.size() - at);
    sqlite3_stmt* ins = Stmt((*texts)[n].c_str());
    StmtScope scope{ins};
    for (size_t k = 0; k < n; ++k) bind(ins, static_cast<int>(4 * k), rows[at + k]);
    if (sqlite3_step(ins) != SQLITE_DONE) return Fail("write a message");
  }
  return S_OK;
}

HRESULT StoreDb::WriteRecipients(const MessageRecord& m, bool replace_all) {
  if (replace_all) {
    sqlite3_stmt* del = Stmt("DELETE FROM recipients WHERE msg=?");
    StmtScope scope{del};
    sqlite3_bind_int64(del, 1, m.id);
    if (sqlite3_step(del) != SQLITE_DONE) return Fail("write recipients");
  }
  sqlite3_stmt* ins = Stmt("INSERT INTO recipients(msg, rownum, props) VALUES(?, ?, ?)");
  for (const auto& r : m.recipients) {
    auto rowid = r.find(PROP_ID(PR_ROWID));
    std::string blob = EncodeMap(r);
    StmtScope scope{ins};
    sqlite3_bind_int64(ins, 1, m.id);
    sqlite3_bind_int64(ins, 2, rowid == r.end() ? 0 : rowid->second.i);
    sqlite3_bind_blob(ins, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    if (sqlite3_step(ins) != SQLITE_DONE) return Fail("write recipients");
  }
  return S_OK;
}

HRESULT StoreDb::WriteAttachments(const MessageRecord& m, bool replace_all) {
  if (replace_all) {
    sqlite3_stmt* del = Stmt("DELETE FROM attachments WHERE msg=?");
    StmtScope scope{del};
    sqlite3_bind_int64(del, 1, m.id);
    if (sqlite3_step(del) != SQLITE_DONE) return Fail("write attachments");
  }
  sqlite3_stmt* ins = Stmt("INSERT INTO attachments(msg, num, props, embedded) VALUES(?, ?, ?, ?)");
  for (const auto& a : m.attachments) {
    std::string blob = EncodeMap(a.props);
    std::string embedded;
    if (a.embedded) EncodeMessage(*a.embedded, embedded);
    StmtScope scope{ins};
    sqlite3_bind_int64(ins, 1, m.id);
    sqlite3_bind_int64(ins, 2, a.num);
    sqlite3_bind_blob(ins, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (a.embedded)
      sqlite3_bind_blob(ins, 4, embedded.data(), static_cast<int>(embedded.size()), SQLITE_TRANSIENT);
    else
      sqlite3_bind_null(ins, 4);
    if (sqlite3_step(ins) != SQLITE_DONE) return Fail("write attachments");
  }
  return S_OK;
}

HRESULT StoreDb::SaveMessage(MessageRecord& m) { return SaveLogged(m, false); }

HRESULT StoreDb::SaveNewMail(MessageRecord& m) { return SaveLogged(m, true); }

HRESULT StoreDb::SaveLogged(MessageRecord& m, bool new_mail) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  StoreTxn txn(*this);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  const bool is_new = m.id == 0;
  if (is_new) {
    sqlite3_stmt* folder_exists = Stmt("SELECT 1 FROM folders WHERE id=?");
    {
      StmtScope scope{folder_exists};
      sqlite3_bind_int64(folder_exists, 1, m.folder);
      if (sqlite3_step(folder_exists) != SQLITE_ROW) return MAPI_E_OBJECT_DELETED;
    }
    m.key = NewKey();
    sqlite3_stmt* ins = Stmt("INSERT INTO messages(folder, ekey) VALUES(?, ?)");
    StmtScope scope{ins};
    sqlite3_bind_int64(ins, 1, m.folder);
    sqlite3_bind_int64(ins, 2, m.key);
    if (sqlite3_step(ins) != SQLITE_DONE) {
      hr = Fail("create a message");
      return hr;
    }
    m.id = sqlite3_last_insert_rowid(db_);
  } else {
    bool exists = false;
    if (FAILED(hr = MessageExists(m.id, m.folder, exists)) || !exists) return FAILED(hr) ? hr : MAPI_E_OBJECT_DELETED;
  }
  // A new message has no rows yet to replace.
  if (FAILED(hr = WriteProps(m.id, m.props, is_new ? PropWrite::kNew : PropWrite::kReplaceAll)) ||
      (m.recipients_loaded && FAILED(hr = WriteRecipients(m, !is_new))) ||
      (m.attachments_loaded && FAILED(hr = WriteAttachments(m, !is_new)))) {
    if (is_new) m.id = 0;
    return hr;
  }
  std::vector<ChangeRecord> log(1);
  log[0].event = is_new ? fnevObjectCreated : fnevObjectModified;
  log[0].obj_type = MAPI_MESSAGE;
  log[0].eid = EntryIdOf(EntryKind::kMessage, m.folder, m.key);
  log[0].parent = FolderEntryId(m.folder);
  if (new_mail) {
    log.push_back(log[0]);
    log[1].event = fnevNewMail;
    auto cls = m.props.find(PROP_ID(PR_MESSAGE_CLASS));
    auto flags = m.props.find(PROP_ID(PR_MESSAGE_FLAGS));
    PutU32(log[1].detail, flags == m.props.end() ? 0u : static_cast<uint32_t>(flags->second.i));
    log[1].detail += cls == m.props.end() ? std::string("IPM.Note") : cls->second.s;
  }
  LogChanges(log);
  hr = txn.Commit();
  if (FAILED(hr) && (is_new || new_mail)) m.id = 0;
  return hr;
}

HRESULT StoreDb::MessageExists(int64_t id, int64_t folder, bool& exists) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT 1 FROM messages WHERE id=? AND folder=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, id);
  sqlite3_bind_int64(st, 2, folder);
  int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail("find a message");
  exists = rc == SQLITE_ROW;
  return S_OK;
}

HRESULT StoreDb::HasMessageWithId(int64_t folder, const std::string& message_id, int64_t size, bool& found) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // 4149 and 3592: the property IDs of the Internet message ID (indexed) and the message size.
  sqlite3_stmt* st = Stmt(
      "SELECT 1 FROM mprops p JOIN messages m ON m.id=p.msg JOIN mprops s ON s.msg=p.msg AND s.pid=3592 "
      "WHERE p.pid=4149 AND p.value=? AND m.folder=? AND s.value=? LIMIT 1");
  StmtScope scope{st};
  sqlite3_bind_text(st, 1, message_id.data(), static_cast<int>(message_id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, folder);
  sqlite3_bind_int64(st, 3, size);
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail("find a message");
  found = rc == SQLITE_ROW;
  return S_OK;
}

HRESULT StoreDb::NextMessages(int64_t folder, int64_t after_id, int64_t limit, std::vector<IdKey>& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT id, ekey FROM messages WHERE folder=? AND id>? ORDER BY id LIMIT ?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, folder);
  sqlite3_bind_int64(st, 2, after_id);
  sqlite3_bind_int64(st, 3, limit);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.emplace_back(sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
  return rc == SQLITE_DONE ? S_OK : Fail("read a folder");
}

HRESULT StoreDb::PrevMessages(int64_t folder, int64_t before_or_at, int64_t limit, std::vector<IdKey>& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT id, ekey FROM messages WHERE folder=? AND id<=? ORDER BY id DESC LIMIT ?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, folder);
  sqlite3_bind_int64(st, 2, before_or_at);
  sqlite3_bind_int64(st, 3, limit);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.emplace_back(sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
  return rc == SQLITE_DONE ? S_OK : Fail("read a folder");
}

HRESULT StoreDb::MessageKey(int64_t id, int64_t folder, int64_t& key) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT ekey FROM messages WHERE id=? AND folder=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, id);
  sqlite3_bind_int64(st, 2, folder);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE) return MAPI_E_NOT_FOUND;
  if (rc != SQLITE_ROW) return Fail("find a message");
  key = sqlite3_column_int64(st, 0);
  return S_OK;
}

HRESULT StoreDb::UpdateMessageProp(int64_t id, const Prop& p) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  StoreTxn txn(*this);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  PropMap one;
  one[p.Id()] = p;
  if (FAILED(hr = WriteProps(id, one, PropWrite::kMerge))) return hr;
  return txn.Commit();
}

HRESULT StoreDb::FolderMessageCount(int64_t folder, int64_t& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT messages FROM folder_counts WHERE folder=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, folder);
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail("count messages");
  out = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  return S_OK;
}

HRESULT StoreDb::CountMessagesUpTo(int64_t folder, int64_t up_to_id, int64_t& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT COUNT(*) FROM messages WHERE folder=? AND id<=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, folder);
  sqlite3_bind_int64(st, 2, up_to_id);
  if (sqlite3_step(st) != SQLITE_ROW) return Fail("count messages");
  out = sqlite3_column_int64(st, 0);
  return S_OK;
}

HRESULT StoreDb::AllMessageIds(int64_t folder, std::vector<int64_t>& out) {
  std::vector<IdKey> rows;
  HRESULT hr = NextMessages(folder, 0, INT64_MAX, rows);
  for (const auto& r : rows) out.push_back(r.first);
  return hr;
}

HRESULT StoreDb::ResolveMessages(int64_t from, const std::vector<std::string>& eids, std::vector<int64_t>& ids,
                                 std::vector<int64_t>* keys) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  ids.clear();
  ids.reserve(eids.size());
  if (keys) keys->clear();
  for (const auto& raw : eids) {
    auto e = Parse(raw.data(), raw.size());
    if (!e || e->kind != EntryKind::kMessage) return MAPI_E_INVALID_ENTRYID;
    int64_t id = 0, folder = 0;
    HRESULT hr = FindMessage(e->key, id, folder);
    if (FAILED(hr)) return hr;
    if (folder != from) return MAPI_E_NOT_FOUND;
    ids.push_back(id);
    if (keys) keys->push_back(e->key);
  }
  return S_OK;
}

HRESULT StoreDb::MoveCopyWithin(int64_t from, const std::vector<std::string>& eids, int64_t to, bool move) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // A move changes only the rows it moves: the batch read ahead forgets those below.
  batch_moving_ = move;
  StoreTxn txn(*this);
  batch_moving_ = false;
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  FolderRecord target;
  if (FAILED(hr = GetFolder(to, target))) return hr == MAPI_E_NOT_FOUND ? MAPI_E_OBJECT_DELETED : hr;
  std::string detail;  // old key, new key per message, for followers of the change log
  if (move) {
    std::vector<int64_t> old_keys;
    old_keys.reserve(eids.size());
    for (const auto& raw : eids) {
      auto e = Parse(raw.data(), raw.size());
      if (!e || e->kind != EntryKind::kMessage) return MAPI_E_INVALID_ENTRYID;
      old_keys.push_back(e->key);
      batch_messages_.erase(e->key);
    }
    // Found by its key in the source folder, and moved, in one statement. A message named
    // twice in the list has left the folder by its second turn: not found.
    sqlite3_stmt* upd = Stmt("UPDATE messages SET folder=?, ekey=? WHERE ekey=? AND folder=?");
    for (int64_t old_key : old_keys) {
      const int64_t key = NewKey();
      StmtScope scope{upd};
      sqlite3_bind_int64(upd, 1, to);
      sqlite3_bind_int64(upd, 2, key);
      sqlite3_bind_int64(upd, 3, old_key);
      sqlite3_bind_int64(upd, 4, from);
      if (sqlite3_step(upd) != SQLITE_DONE) {
        hr = Fail("move a message");
        return hr;
      }
      if (sqlite3_changes(db_) != 1) return MAPI_E_NOT_FOUND;
      PutU64(detail, static_cast<uint64_t>(old_key));
      PutU64(detail, static_cast<uint64_t>(key));
    }
  } else {
    std::vector<int64_t> ids;
    if (FAILED(hr = ResolveMessages(from, eids, ids))) return hr;
    std::vector<MessageRecord> copies;
    if (FAILED(hr = ExportMessages(ids, copies)) || FAILED(hr = ImportMessages(to, copies, false))) return hr;
    for (size_t k = 0; k < ids.size(); ++k) {
      int64_t old_key = 0;
      // Ignored on purpose: the message was resolved in this transaction; a key not read is
      // logged as 0, which followers of the change log treat as unknown.
      MessageKey(ids[k], from, old_key);
      PutU64(detail, static_cast<uint64_t>(old_key));
      PutU64(detail, static_cast<uint64_t>(copies[k].key));
    }
  }
  LogChange(move ? fnevObjectMoved : fnevObjectCopied, MAPI_MESSAGE, "", FolderEntryId(to), "", FolderEntryId(from),
            detail);
  return txn.Commit();
}

HRESULT StoreDb::ExportMessages(const std::vector<int64_t>& ids, std::vector<MessageRecord>& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  for (int64_t id : ids) {
    MessageRecord m;
    HRESULT hr = LoadMessage(id, m);
    if (SUCCEEDED(hr)) hr = LoadRecipients(m);
    if (SUCCEEDED(hr)) hr = LoadAttachments(m);
    if (FAILED(hr)) return hr;
    out.push_back(std::move(m));
  }
  return S_OK;
}

HRESULT StoreDb::ImportMessages(int64_t to, std::vector<MessageRecord>& msgs, bool log) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  StoreTxn txn(*this);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  sqlite3_stmt* ins = Stmt("INSERT INTO messages(folder, ekey) VALUES(?, ?)");
  std::string detail;  // the new keys
  for (auto& m : msgs) {
    m.folder = to;
    m.key = NewKey();
    {
      StmtScope scope{ins};
      sqlite3_bind_int64(ins, 1, to);
      sqlite3_bind_int64(ins, 2, m.key);
      if (sqlite3_step(ins) != SQLITE_DONE) {
        hr = Fail("copy a message");
        return hr;
      }
    }
    m.id = sqlite3_last_insert_rowid(db_);
    if (FAILED(hr = WriteProps(m.id, m.props, PropWrite::kNew)) || FAILED(hr = WriteRecipients(m, false)) ||
        FAILED(hr = WriteAttachments(m, false))) {
      return hr;
    }
    PutU64(detail, static_cast<uint64_t>(m.key));
  }
  if (log && !msgs.empty()) LogChange(fnevObjectCreated, MAPI_MESSAGE, "", FolderEntryId(to), "", "", detail);
  return txn.Commit();
}

HRESULT StoreDb::DeleteMessageIds(int64_t from, const std::vector<int64_t>& ids) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  StoreTxn txn(*this);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  const char* sqls[] = {"DELETE FROM mprops WHERE msg=?", "DELETE FROM recipients WHERE msg=?",
                        "DELETE FROM attachments WHERE msg=?", "DELETE FROM messages WHERE id=?"};
  std::string detail;  // the keys of the deleted messages
  for (int64_t id : ids) {
    int64_t key = 0;
    if (FAILED(hr = MessageKey(id, from, key))) return hr;
    for (const char* sql : sqls) {
      sqlite3_stmt* st = Stmt(sql);
      StmtScope scope{st};
      sqlite3_bind_int64(st, 1, id);
      if (sqlite3_step(st) != SQLITE_DONE) {
        hr = Fail("delete a message");
        return hr;
      }
    }
    PutU64(detail, static_cast<uint64_t>(key));
  }
  if (!ids.empty()) LogChange(fnevObjectDeleted, MAPI_MESSAGE, "", FolderEntryId(from), "", "", detail);
  return txn.Commit();
}

void StoreDb::LogChange(ULONG event, ULONG obj_type, const std::string& eid, const std::string& parent,
                        const std::string& old_eid, const std::string& old_parent, const std::string& detail) {
  ChangeRecord c;
  c.event = event;
  c.obj_type = obj_type;
  c.eid = eid;
  c.parent = parent;
  c.old_eid = old_eid;
  c.old_parent = old_parent;
  c.detail = detail;
  LogChanges({c});
}

void StoreDb::LogChanges(const std::vector<ChangeRecord>& records) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // All in one statement; OR IGNORE as in WriteProps (no record can meet a constraint).
  static const std::vector<std::string>* texts = RepeatedTexts(
      "INSERT OR IGNORE INTO changes(event, objtype, eid, parent, old_eid, old_parent, detail) VALUES",
      "(?, ?, ?, ?, ?, ?, ?)", "");
  for (size_t at = 0; at < records.size(); at += kMaxInList) {
    const size_t n = std::min(kMaxInList, records.size() - at);
    sqlite3_stmt* st = Stmt((*texts)[n].c_str());
    StmtScope scope{st};
    for (size_t k = 0; k < n; ++k) {
      const ChangeRecord& c = records[at + k];
      const int first = static_cast<int>(7 * k);
      sqlite3_bind_int64(st, first + 1, c.event);
      sqlite3_bind_int64(st, first + 2, c.obj_type);
      const std::string* blobs[] = {&c.eid, &c.parent, &c.old_eid, &c.old_parent, &c.detail};
      for (int b = 0; b < 5; ++b) {
        if (blobs[b]->empty())
          sqlite3_bind_null(st, first + 3 + b);
        else
          sqlite3_bind_blob(st, first + 3 + b, blobs[b]->data(), static_cast<int>(blobs[b]->size()), SQLITE_STATIC);
      }
    }
    // Ignored on purpose: the log serves notification followers; a change it misses must not
    // undo the change itself.
    sqlite3_step(st);
  }
}

void StoreDb::TrimChangeLog(int64_t keep) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  keep = std::max<int64_t>(keep, 1);  // the last record gives the next its number
  sqlite3_stmt* st = Stmt("DELETE FROM changes WHERE seq <= (SELECT MAX(seq) FROM changes) - ?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, keep);
  sqlite3_step(st);  // ignored on purpose: an untrimmed log is only longer
}

HRESULT StoreDb::LastChange(int64_t& seq) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT COALESCE(MAX(seq), 0) FROM changes");
  StmtScope scope{st};
  if (sqlite3_step(st) != SQLITE_ROW) return Fail("read the change log");
  seq = sqlite3_column_int64(st, 0);
  return S_OK;
}

HRESULT StoreDb::ReadChanges(int64_t after, int64_t limit, std::vector<ChangeRecord>& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st =
      Stmt("SELECT seq, event, objtype, eid, parent, old_eid, old_parent, detail FROM changes WHERE seq>? ORDER BY seq "
           "LIMIT ?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, after);
  sqlite3_bind_int64(st, 2, limit);
  auto blob = [&](int col) {
    const void* data = sqlite3_column_blob(st, col);
    return data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(st, col)) : std::string();
  };
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ChangeRecord c;
    c.seq = sqlite3_column_int64(st, 0);
    c.event = static_cast<ULONG>(sqlite3_column_int64(st, 1));
    c.obj_type = static_cast<ULONG>(sqlite3_column_int64(st, 2));
    c.eid = blob(3);
    c.parent = blob(4);
    c.old_eid = blob(5);
    c.old_parent = blob(6);
    c.detail = blob(7);
    out.push_back(std::move(c));
  }
  return rc == SQLITE_DONE ? S_OK : Fail("read the change log");
}

}  // namespace platform
