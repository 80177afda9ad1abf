// The registry over SQLite: keys and values in two tables of ROOT/registry.db, opened in WAL
// mode with a busy time-out so that several processes can read and write at once. Each write
// is one transaction; a handle is a number in this process's table of open keys. Reads are
// kept in the process until any process writes (ROOT/registry.changes counts the writes).
#include "platform/win/WinRegistry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/MachineRoot.h"

namespace platform {
namespace {

constexpr int64_t kLocalMachineId = 1;
constexpr int64_t kCurrentUserId = 2;
constexpr size_t kMaxKeyNameLength = 255;
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE |
                                WRITE_DAC | WRITE_OWNER;

// Windows compares registry names upper-cased; the stand-in folds ASCII letters only.
std::string Fold(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string ValueName(LPCSTR name) { return name ? std::string(name) : std::string(); }

// ---- Reads kept while nobody writes ----------------------------------------------------

struct ValueRow {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// Every write to the registry, by any process of the root, moves a counter that
// ROOT/registry.changes keeps (mapped shared) once it is committed. What this process has read
// outside a write is kept until the counter moves, so that a value read again (the regional
// settings are read for every time formatted) costs no database look-up, as on Windows, which
// keeps the registry in memory. Callers hold the process lock.
struct ReadCache {
  sqlite3* db = nullptr;
  int64_t* changes = nullptr;
  int64_t seen = -1;
  std::map<std::pair<int64_t, std::string>, int64_t> children;  // parent, folded name -> id or 0
  std::map<int64_t, std::optional<std::pair<int64_t, bool>>> keys;  // id -> parent, protected
  std::map<std::pair<int64_t, std::string>, std::optional<ValueRow>> values;  // key, folded name
};

ReadCache& Reads() {
  static ReadCache* c = new ReadCache();  // never destroyed, as the connection
  return *c;
}

// Follows the counter of the root whose database `db` is (nullptr: none).
void UseReadCache(sqlite3* db, const std::string& counter_file) {
  ReadCache& c = Reads();
  if (c.changes) ::munmap(c.changes, sizeof(int64_t));
  c = ReadCache();
  if (!db) return;
  const int fd = ::open(counter_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  struct stat st {};
  void* map = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && (st.st_size >= off_t(sizeof(int64_t)) || ::ftruncate(fd, sizeof(int64_t)) == 0))
    map = ::mmap(nullptr, sizeof(int64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return;
  c.db = db;
  c.changes = static_cast<int64_t*>(map);
}

// The kept reads, when they may serve `db` now: not inside a write, and emptied when anyone
// has written since they were read. Null when reads must go to the database.
ReadCache* KeptReads(sqlite3* db) {
  ReadCache& c = Reads();
  if (!c.changes || c.db != db || !sqlite3_get_autocommit(db)) return nullptr;
  const int64_t now = __atomic_load_n(c.changes, __ATOMIC_ACQUIRE);
  if (now != c.seen) {
    c.children.clear();
    c.keys.clear();
    c.values.clear();
    c.seen = now;
  }
  return &c;
}

// After a committed write.
void NoteWrite(sqlite3* db) {
  ReadCache& c = Reads();
  if (c.changes && c.db == db) __atomic_add_fetch(c.changes, 1, __ATOMIC_SEQ_CST);
}

// ---- SQLite plumbing ------------------------------------------------------------------

// The process's prepared statements by their SQL text, kept between calls (callers hold the
// process lock): a value read is a look-up of one row, which parsing its SQL every time would
// cost several times over, and the regional settings are read for every time formatted.
struct StmtCache {
  sqlite3* db = nullptr;
  std::map<const char*, sqlite3_stmt*> idle;
};

StmtCache& Statements() {
  static StmtCache* c = new StmtCache();  // never destroyed, as the connection
  return *c;
}

// Finalizes the kept statements; before their connection closes.
void DropStatements() {
  StmtCache& c = Statements();
  for (auto& [sql, stmt] : c.idle) sqlite3_finalize(stmt);
  c.idle.clear();
  c.db = nullptr;
}

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : sql_(sql) {
    StmtCache& c = Statements();
    if (c.db != db) {
      DropStatements();
      c.db = db;
    }
    // A statement in use (a nested call with the same SQL) leaves the cache empty: prepare anew.
    if (auto it = c.idle.find(sql); it != c.idle.end()) {
      stmt_ = it->second;
      c.idle.erase(it);
    } else if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~Stmt() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    StmtCache& c = Statements();
    if (c.db != sqlite3_db_handle(stmt_) || !c.idle.emplace(sql_, stmt_).second) sqlite3_finalize(stmt_);
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Stmt& Bind(int i, int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Stmt& Bind(int i, const std::string& v) {
    if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& BindBlob(int i, const void* data, size_t size) {
    if (stmt_) sqlite3_bind_blob(stmt_, i, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  // Runs a write; one outside a transaction is committed at once.
  bool Run() {
    if (Step() != SQLITE_DONE) return false;
    if (sqlite3_get_autocommit(sqlite3_db_handle(stmt_))) NoteWrite(sqlite3_db_handle(stmt_));
    return true;
  }
  int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) {
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, col)) : std::string();
  }
  std::string Blob(int col) {
    const void* b = sqlite3_column_blob(stmt_, col);
    return b ? std::string(static_cast<const char*>(b), sqlite3_column_bytes(stmt_, col)) : std::string();
  }

 private:
  const char* sql_;
  sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A write transaction; rolled back unless committed.
class WriteTxn {
 public:
  explicit WriteTxn(sqlite3* db) : db_(db), open_(Exec(db, "BEGIN IMMEDIATE")) {}
  ~WriteTxn() {
    if (open_) Exec(db_, "ROLLBACK");
  }
  bool ok() const { return open_; }
  bool Commit() {
    if (!open_) return false;
    open_ = false;
    if (Exec(db_, "COMMIT")) {
      NoteWrite(db_);
      return true;
    }
    Exec(db_, "ROLLBACK");
    return false;
  }

 private:
  sqlite3* db_;
  bool open_;
};

// ---- Key lookups (callers hold the process lock) -----------------------------------------

int64_t FindChild(sqlite3* db, int64_t parent, const std::string& name) {
  ReadCache* kept = KeptReads(db);
  std::pair<int64_t, std::string> at{parent, Fold(name)};
  if (kept)
    if (auto it = kept->children.find(at); it != kept->children.end()) return it->second;
  Stmt s(db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
  s.Bind(1, parent).Bind(2, at.second);
  const int64_t id = s.Step() == SQLITE_ROW ? s.Int(0) : 0;
  if (kept) kept->children.emplace(std::move(at), id);
  return id;
}

int64_t InsertChild(sqlite3* db, int64_t parent, const std::string& name) {
  Stmt s(db, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
  s.Bind(1, parent).Bind(2, name).Bind(3, Fold(name));
  return s.Run() ? sqlite3_last_insert_rowid(db) : 0;
}

// A key's parent and protection switch; nothing when there is no such key.
std::optional<std::pair<int64_t, bool>> KeyRow(sqlite3* db, int64_t id) {
  ReadCache* kept = KeptReads(db);
  if (kept)
    if (auto it = kept->keys.find(id); it != kept->keys.end()) return it->second;
  Stmt s(db, "SELECT parent, protected FROM keys WHERE id = ?");
  s.Bind(1, id);
  std::optional<std::pair<int64_t, bool>> row;
  if (s.Step() == SQLITE_ROW) row = std::make_pair(s.Int(0), s.Int(1) != 0);
  if (kept) kept->keys.emplace(id, row);
  return row;
}

bool KeyExists(sqlite3* db, int64_t id) { return KeyRow(db, id).has_value(); }

// True when the key or one of its ancestors carries the protection switch.
bool IsProtected(sqlite3* db, int64_t id) {
  for (int depth = 0; id != 0 && depth < 512; ++depth) {
    const auto row = KeyRow(db, id);
    if (!row) return false;
    if (row->second) return true;
    id = row->first;
  }
  return false;
}

// The value `fold` (a folded name) of key `key`; nothing when there is none.
std::optional<ValueRow> ValueOf(sqlite3* db, int64_t key, const std::string& fold) {
  ReadCache* kept = KeptReads(db);
  std::pair<int64_t, std::string> at{key, fold};
  if (kept)
    if (auto it = kept->values.find(at); it != kept->values.end()) return it->second;
  Stmt st(db, "SELECT name, type, data FROM vals WHERE key = ? AND fold = ?");
  st.Bind(1, key).Bind(2, fold);
  std::optional<ValueRow> row;
  if (st.Step() == SQLITE_ROW) row = ValueRow{st.Text(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)};
  if (kept) kept->values.emplace(std::move(at), row);
  return row;
}

// Splits "A\B\C" into its parts. A trailing "\" is allowed; a leading one or an empty part
// is not.
LONG SplitPath(LPCSTR path, std::vector<std::string>& parts) {
  parts.clear();
  if (!path || !*path) return ERROR_SUCCESS;
  std::string p(path);
  if (p[0] == '\\') return ERROR_BAD_PATHNAME;
  if (p.back() == '\\') p.pop_back();
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('\\', start);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(start, end - start);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    parts.push_back(part);
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// ---- What a fresh root holds ------------------------------------------------------------

struct SeedValue {
  int64_t root;
  const char* path;
  const char* name;
  DWORD type;
  std::string text;  // REG_SZ / REG_EXPAND_SZ text, or the decimal of a REG_DWORD
};

std::vector<SeedValue> SeedValues() {
  const std::string user = MachineRoot::UserName();
  const std::string profile = "C:\\Documents and Settings\\" + user;
  const std::string all_users = "C:\\Documents and Settings\\All Users";
  const int64_t lm = kLocalMachineId, cu = kCurrentUserId;
  const char* intl = "Control Panel\\International";
  const char* shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  const char* user_shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  const char* common_shell = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  const std::string browser = "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome";
  std::string product_type = MachineRoot::Setting("WindowsProductType", "WinNT");

  std::vector<SeedValue> v = {
      {cu, intl, "Locale", REG_SZ, "00000409"},
      {cu, intl, "sLanguage", REG_SZ, "ENU"},
      {cu, intl, "sCountry", REG_SZ, "United States"},
      {cu, intl, "iCountry", REG_SZ, "1"},
      {cu, intl, "s1159", REG_SZ, "AM"},
      {cu, intl, "s2359", REG_SZ, "PM"},
      {cu, intl, "sTimeFormat", REG_SZ, "h:mm:ss tt"},
      {cu, intl, "sTime", REG_SZ, ":"},
      {cu, intl, "iTime", REG_SZ, "0"},
      {cu, intl, "sShortDate", REG_SZ, "M/d/yyyy"},
      {cu, intl, "sLongDate", REG_SZ, "dddd, MMMM dd, yyyy"},
      {cu, intl, "sDate", REG_SZ, "/"},
      {cu, intl, "iDate", REG_SZ, "0"},
      {cu, intl, "sDecimal", REG_SZ, "."},
      {cu, intl, "sThousand", REG_SZ, ","},
      {cu, intl, "sList", REG_SZ, ","},
      {cu, intl, "sCurrency", REG_SZ, "$"},
      {cu, intl, "iMeasure", REG_SZ, "1"},
      {cu, "Network", nullptr, REG_NONE, ""},
      {cu, "Environment", "TEMP", REG_EXPAND_SZ, "%USERPROFILE%\\Local Settings\\Temp"},
      {cu, "Environment", "TMP", REG_EXPAND_SZ, "%USERPROFILE%\\Local Settings\\Temp"},
      {lm, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", REG_SZ, "C:\\Program Files"},
      {lm, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", REG_SZ,
       "C:\\Program Files\\Common Files"},
      {lm, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", nullptr, REG_NONE, ""},
      {lm, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", nullptr, REG_NONE, ""},
      {lm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", REG_SZ,
       MachineRoot::Setting("WindowsVersion", "5.1")},
      {lm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber", REG_SZ,
       MachineRoot::Setting("WindowsBuild", "2600")},
      {lm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CSDVersion", REG_SZ,
       MachineRoot::Setting("WindowsServicePack", "Service Pack 2")},
      {lm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", REG_SZ, "C:\\WINDOWS"},
      {lm, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOwner", REG_SZ, user},
      {lm, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType", REG_SZ, product_type},
      {lm, common_shell, "Common Desktop", REG_SZ, all_users + "\\Desktop"},
      {lm, common_shell, "Common Start Menu", REG_SZ, all_users + "\\Start Menu"},
      {lm, common_shell, "Common Programs", REG_SZ, all_users + "\\Start Menu\\Programs"},
      {lm, common_shell, "Common AppData", REG_SZ, all_users + "\\Application Data"},
      // File types: extension -> class -> description, and the shell's open commands.
      {lm, "SOFTWARE\\Classes\\.txt", "", REG_SZ, "txtfile"},
      {lm, "SOFTWARE\\Classes\\.log", "", REG_SZ, "txtfile"},
      {lm, "SOFTWARE\\Classes\\txtfile", "", REG_SZ, "Text Document"},
      {lm, "SOFTWARE\\Classes\\txtfile\\shell\\open\\command", "", REG_EXPAND_SZ,
       "%SystemRoot%\\system32\\NOTEPAD.EXE %1"},
      {lm, "SOFTWARE\\Classes\\.ini", "", REG_SZ, "inifile"},
      {lm, "SOFTWARE\\Classes\\inifile", "", REG_SZ, "Configuration Settings"},
      {lm, "SOFTWARE\\Classes\\.bmp", "", REG_SZ, "Paint.Picture"},
      {lm, "SOFTWARE\\Classes\\Paint.Picture", "", REG_SZ, "Bitmap Image"},
      {lm, "SOFTWARE\\Classes\\.htm", "", REG_SZ, "htmlfile"},
      {lm, "SOFTWARE\\Classes\\.html", "", REG_SZ, "htmlfile"},
      {lm, "SOFTWARE\\Classes\\htmlfile", "", REG_SZ, "HTML Document"},
      {lm, "SOFTWARE\\Classes\\htmlfile\\shell\\open\\command", "", REG_SZ, browser},
      {lm, "SOFTWARE\\Classes\\http", "", REG_SZ, "URL:HyperText Transfer Protocol"},
      {lm, "SOFTWARE\\Classes\\http", "URL Protocol", REG_SZ, ""},
      {lm, "SOFTWARE\\Classes\\http\\shell\\open\\command", "", REG_SZ, browser},
      {lm, "SOFTWARE\\Classes\\CLSID", nullptr, REG_NONE, ""},
  };
  struct Folder {
    const char* name;
    const char* sub;
  };
  for (const Folder& f : {Folder{"Desktop", "Desktop"}, Folder{"Personal", "My Documents"},
                          Folder{"AppData", "Application Data"},
                          Folder{"Local AppData", "Local Settings\\Application Data"},
                          Folder{"Start Menu", "Start Menu"}, Folder{"Programs", "Start Menu\\Programs"},
                          Folder{"Startup", "Start Menu\\Programs\\Startup"}}) {
    v.push_back({cu, shell, f.name, REG_SZ, profile + "\\" + f.sub});
    v.push_back({cu, user_shell, f.name, REG_EXPAND_SZ, std::string("%USERPROFILE%\\") + f.sub});
  }
  return v;
}

int64_t EnsurePath(sqlite3* db, int64_t id, const std::string& path) {
  std::vector<std::string> parts;
  SplitPath(path.c_str(), parts);
  for (const std::string& part : parts) {
    int64_t child = FindChild(db, id, part);
    id = child ? child : InsertChild(db, id, part);
    if (!id) return 0;
  }
  return id;
}

bool PutValue(sqlite3* db, int64_t key, const std::string& name, DWORD type, const void* data,
              size_t size) {
  Stmt s(db,
         "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?) "
         "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  s.Bind(1, key).Bind(2, name).Bind(3, Fold(name)).Bind(4, type).BindBlob(5, data, size);
  return s.Run();
}

bool Seed(sqlite3* db) {
  if (!InsertChild(db, 0, "HKEY_LOCAL_MACHINE") || !InsertChild(db, 0, "HKEY_CURRENT_USER")) return false;
  for (const SeedValue& v : SeedValues()) {
    int64_t key = EnsurePath(db, v.root, v.path);
    if (!key) return false;
    if (!v.name) continue;
    bool ok;
    if (v.type == REG_DWORD) {
      DWORD d = static_cast<DWORD>(std::stoul(v.text));
      ok = PutValue(db, key, v.name, v.type, &d, sizeof d);
    } else {
      ok = PutValue(db, key, v.name, v.type, v.text.c_str(), v.text.size() + 1);
    }
    if (!ok) return false;
  }
  return true;
}

// ---- The process's connection and handle table ------------------------------------------

struct OpenKey {
  int64_t id;
  REGSAM access;
  uint64_t generation;
};

struct State {
  std::mutex mu;
  sqlite3* db = nullptr;
  uint64_t generation = 0;
  std::map<uintptr_t, OpenKey> handles;
  uintptr_t next_handle = 0x1000;
};

State& GetState() {
  static State* s = new State();  // never destroyed: handles may be closed from exit-time code
  return *s;
}

// Two programs opening a new registry at once both switch it to WAL. The switch takes a read
// lock and then the write lock, and SQLite answers one of two such upgrades SQLITE_BUSY at once,
// without the busy handler (waiting could deadlock); so the loser tries again, within the busy
// time-out.
bool SwitchToWal(sqlite3* db) {
  for (int waited_ms = 0;; waited_ms += 5) {
    int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    if ((rc & 0xff) != SQLITE_BUSY || waited_ms >= 30000) return false;
    sqlite3_sleep(5);
  }
}

bool OpenDatabase(State& s) {
  uint64_t gen = MachineRoot::Generation();
  if (s.db && s.generation == gen) return true;
  if (s.db) {
    DropStatements();
    UseReadCache(nullptr, "");
    sqlite3_close(s.db);
  }
  s.db = nullptr;
  s.handles.clear();
  s.generation = gen;
  std::string file = (MachineRoot::Path() / "registry.db").string();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 30000);
  UseReadCache(db, (MachineRoot::Path() / "registry.changes").string());
  bool ok = SwitchToWal(db) && Exec(db, "PRAGMA synchronous=NORMAL");
  if (ok) {
    WriteTxn txn(db);
    ok = txn.ok() &&
         Exec(db,
              "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL, "
              "protected INTEGER NOT NULL DEFAULT 0, UNIQUE(parent, fold));"
              "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, "
              "data BLOB NOT NULL, UNIQUE(key, fold));");
    if (ok && !KeyExists(db, kLocalMachineId)) ok = Seed(db);
    ok = ok && txn.Commit();
  }
  if (!ok) {
    DropStatements();
    UseReadCache(nullptr, "");
    sqlite3_close(db);
    return false;
  }
  s.db = db;
  return true;
}

bool IsPredefined(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Finds the key a handle stands for. Predefined keys carry every right.
LONG Resolve(State& s, HKEY key, OpenKey& out) {
  if (!OpenDatabase(s)) return ERROR_CANTOPEN;
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) {
    out = {key == HKEY_LOCAL_MACHINE ? kLocalMachineId : kCurrentUserId, KEY_ALL_ACCESS, s.generation};
    return ERROR_SUCCESS;
  }
  if (key == HKEY_CLASSES_ROOT) {
    int64_t id = EnsurePath(s.db, kLocalMachineId, "SOFTWARE\\Classes");
    if (!id) return ERROR_CANTWRITE;
    out = {id, KEY_ALL_ACCESS, s.generation};
    return ERROR_SUCCESS;
  }
  auto it = s.handles.find(reinterpret_cast<uintptr_t>(key));
  if (it == s.handles.end() || it->second.generation != s.generation) return ERROR_INVALID_HANDLE;
  if (!KeyExists(s.db, it->second.id)) return ERROR_KEY_DELETED;
  out = it->second;
  return ERROR_SUCCESS;
}

REGSAM NormaliseAccess(REGSAM access) {
  if (access & (GENERIC_ALL | MAXIMUM_ALLOWED)) access |= KEY_ALL_ACCESS;
  if (access & GENERIC_READ) access |= KEY_READ;
  if (access & GENERIC_WRITE) access |= KEY_WRITE;
  if (access & GENERIC_EXECUTE) access |= KEY_EXECUTE;
  return access & KEY_ALL_ACCESS;
}

HKEY NewHandle(State& s, int64_t id, REGSAM access) {
  uintptr_t h = s.next_handle;
  s.next_handle += 4;
  s.handles[h] = {id, NormaliseAccess(access), s.generation};
  return reinterpret_cast<HKEY>(h);
}

LONG OpenOrCreate(HKEY key, LPCSTR sub_key, REGSAM access, bool create, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string> parts;
  if (LONG rc = SplitPath(sub_key, parts)) return rc;
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mu);
  OpenKey parent;
  if (LONG rc = Resolve(s, key, parent)) return rc;
  const bool maximum = (access & MAXIMUM_ALLOWED) != 0;
  access = NormaliseAccess(access);

  int64_t id = parent.id;
  size_t found = 0;
  for (; found < parts.size(); ++found) {
    int64_t child = FindChild(s.db, id, parts[found]);
    if (!child) break;
    id = child;
  }
  DWORD how = REG_OPENED_EXISTING_KEY;
  if (found < parts.size()) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    if (!(parent.access & KEY_CREATE_SUB_KEY) || IsProtected(s.db, id)) return ERROR_ACCESS_DENIED;
    WriteTxn txn(s.db);
    if (!txn.ok()) return ERROR_CANTWRITE;
    // Another process may have created part of the path meanwhile; walk it again under the lock.
    id = parent.id;
    for (const std::string& part : parts) {
      int64_t child = FindChild(s.db, id, part);
      if (!child) {
        child = InsertChild(s.db, id, part);
        how = REG_CREATED_NEW_KEY;
      }
      if (!child) return ERROR_CANTWRITE;
      id = child;
    }
    if (!txn.Commit()) return ERROR_CANTWRITE;
  } else if ((access & kWriteRights) && IsProtected(s.db, id)) {
    if (!maximum) return ERROR_ACCESS_DENIED;
    access = KEY_READ;  // the most a protected key allows
  }
  *result = NewHandle(s, id, access);
  if (disposition) *disposition = how;
  return ERROR_SUCCESS;
}

// Copies a value's data to the caller's buffer by the RegQueryValueEx rules.
LONG CopyData(const ValueRow& row, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = row.type;
  DWORD needed = static_cast<DWORD>(row.data.size());
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  if (!data) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, row.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Copies a name into a buffer of `capacity` characters (zero included).
bool CopyName(const std::string& name, LPSTR out, DWORD capacity) {
  if (!out || name.size() + 1 > capacity) return false;
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}

// The process lock held for one call, with the key it acts on resolved and its rights checked.
class LockedKey {
 public:
  LockedKey(HKEY key, REGSAM needed) : state_(GetState()), lock_(state_.mu) {
    rc_ = Resolve(state_, key, key_);
    if (rc_ == ERROR_SUCCESS && (key_.access & needed) != needed) rc_ = ERROR_ACCESS_DENIED;
  }
  LONG rc() const { return rc_; }
  sqlite3* db() const { return state_.db; }
  int64_t id() const { return key_.id; }

 private:
  State& state_;
  std::lock_guard<std::mutex> lock_;
  OpenKey key_{};
  LONG rc_;
};

}  // namespace

LONG RegistryProtectKey(HKEY root, const std::string& sub_key, bool protect) {
  State& s = GetState();
  std::vector<std::string> parts;
  if (LONG rc = SplitPath(sub_key.c_str(), parts)) return rc;
  std::lock_guard<std::mutex> lock(s.mu);
  OpenKey base;
  if (LONG rc = Resolve(s, root, base)) return rc;
  int64_t id = base.id;
  for (const std::string& part : parts)
    if (!(id = FindChild(s.db, id, part))) return ERROR_FILE_NOT_FOUND;
  Stmt st(s.db, "UPDATE keys SET protected = ? WHERE id = ?");
  st.Bind(1, protect ? 1 : 0).Bind(2, id);
  return st.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace platform

using platform::GetState;
using platform::LockedKey;
using platform::State;

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result) {
  return platform::OpenOrCreate(key, sub_key, access, false, result, nullptr);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition) {
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  return platform::OpenOrCreate(key, sub_key, access, true, result, disposition);
}

LONG RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result) {
  return platform::OpenOrCreate(key, sub_key, MAXIMUM_ALLOWED, false, result, nullptr);
}

LONG RegCreateKeyA(HKEY key, LPCSTR sub_key, PHKEY result) {
  return platform::OpenOrCreate(key, sub_key ? sub_key : "", MAXIMUM_ALLOWED, true, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  if (platform::IsPredefined(key)) return ERROR_SUCCESS;
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
  LockedKey k(key, KEY_QUERY_VALUE);
  if (k.rc()) return k.rc();
  const auto row = platform::ValueOf(k.db(), k.id(), platform::Fold(platform::ValueName(value_name)));
  if (!row) return ERROR_FILE_NOT_FOUND;
  return platform::CopyData(*row, type, data, size);
}

LONG RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size) {
  if (!data && size) return ERROR_NOACCESS;
  LockedKey k(key, KEY_SET_VALUE);
  if (k.rc()) return k.rc();
  return platform::PutValue(k.db(), k.id(), platform::ValueName(value_name), type, data, size)
             ? ERROR_SUCCESS
             : ERROR_CANTWRITE;
}

LONG RegDeleteValueA(HKEY key, LPCSTR value_name) {
  LockedKey k(key, KEY_SET_VALUE);
  if (k.rc()) return k.rc();
  platform::Stmt st(k.db(), "DELETE FROM vals WHERE key = ? AND fold = ?");
  st.Bind(1, k.id()).Bind(2, platform::Fold(platform::ValueName(value_name)));
  if (!st.Run()) return ERROR_CANTWRITE;
  return sqlite3_changes(k.db()) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  std::vector<std::string> parts;
  if (!sub_key || !*sub_key) return ERROR_INVALID_PARAMETER;
  if (LONG rc = platform::SplitPath(sub_key, parts)) return rc;
  LockedKey k(key, 0);
  if (k.rc()) return k.rc();
  sqlite3* db = k.db();
  platform::WriteTxn txn(db);
  if (!txn.ok()) return ERROR_CANTWRITE;
  int64_t id = k.id();
  for (const std::string& part : parts)
    if (!(id = platform::FindChild(db, id, part))) return ERROR_FILE_NOT_FOUND;
  if (platform::IsProtected(db, id)) return ERROR_ACCESS_DENIED;
  platform::Stmt children(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
  children.Bind(1, id);
  if (children.Step() == SQLITE_ROW) return ERROR_ACCESS_DENIED;
  platform::Stmt del_values(db, "DELETE FROM vals WHERE key = ?");
  platform::Stmt del_key(db, "DELETE FROM keys WHERE id = ?");
  del_values.Bind(1, id);
  del_key.Bind(1, id);
  if (!del_values.Run() || !del_key.Run() || !txn.Commit()) return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPSTR key_class, LPDWORD class_size, PFILETIME last_write) {
  if (!name || !name_size) return ERROR_INVALID_PARAMETER;
  LockedKey k(key, KEY_ENUMERATE_SUB_KEYS);
  if (k.rc()) return k.rc();
  platform::Stmt st(k.db(), "SELECT name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
  st.Bind(1, k.id()).Bind(2, static_cast<int64_t>(index));
  if (st.Step() != SQLITE_ROW) return ERROR_NO_MORE_ITEMS;
  std::string found = st.Text(0);
  if (!platform::CopyName(found, name, *name_size)) return ERROR_MORE_DATA;
  *name_size = static_cast<DWORD>(found.size());
  if (key_class && class_size && *class_size) key_class[0] = '\0';
  if (class_size) *class_size = 0;
  if (last_write) *last_write = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_size) {
  DWORD size = name_size;
  return RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD data_size) {
  if (!name || !name_size) return ERROR_INVALID_PARAMETER;
  LockedKey k(key, KEY_QUERY_VALUE);
  if (k.rc()) return k.rc();
  platform::Stmt st(k.db(), "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
  st.Bind(1, k.id()).Bind(2, static_cast<int64_t>(index));
  if (st.Step() != SQLITE_ROW) return ERROR_NO_MORE_ITEMS;
  platform::ValueRow row{st.Text(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)};
  if (!platform::CopyName(row.name, name, *name_size)) return ERROR_MORE_DATA;
  *name_size = static_cast<DWORD>(row.name.size());
  return platform::CopyData(row, type, data, data_size);
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR key_class, LPDWORD class_size, LPDWORD reserved,
                      LPDWORD sub_keys, LPDWORD max_sub_key_len, LPDWORD max_class_len,
                      LPDWORD values, LPDWORD max_value_name_len, LPDWORD max_value_len,
                      LPDWORD security_descriptor_size, PFILETIME last_write) {
  LockedKey k(key, KEY_QUERY_VALUE);
  if (k.rc()) return k.rc();
  platform::Stmt keys(k.db(),
                      "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent = ?");
  platform::Stmt vals(k.db(),
                      "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                      "coalesce(max(length(data)), 0) FROM vals WHERE key = ?");
  keys.Bind(1, k.id());
  vals.Bind(1, k.id());
  if (keys.Step() != SQLITE_ROW || vals.Step() != SQLITE_ROW) return ERROR_CANTREAD;
  if (key_class && class_size && *class_size) key_class[0] = '\0';
  if (class_size) *class_size = 0;
  if (sub_keys) *sub_keys = static_cast<DWORD>(keys.Int(0));
  if (max_sub_key_len) *max_sub_key_len = static_cast<DWORD>(keys.Int(1));
  if (max_class_len) *max_class_len = 0;
  if (values) *values = static_cast<DWORD>(vals.Int(0));
  if (max_value_name_len) *max_value_name_len = static_cast<DWORD>(vals.Int(1));
  if (max_value_len) *max_value_len = static_cast<DWORD>(vals.Int(2));
  if (security_descriptor_size) *security_descriptor_size = 0;
  if (last_write) *last_write = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) { return LockedKey(key, 0).rc(); }
