// The SQLite side of a profile's address book: containers, entries with their property lists,
// and the members of distribution lists.
#include "platform/mapi/AddressBook.h"

#include <filesystem>

#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/MachineRoot.h"

namespace platform {
namespace {

// Entry IDs carry these 16 bytes, and ParseEntryId turns away an ID whose bytes differ. Changing
// them would make entry IDs handed out earlier unreadable, while the tables would still match,
// since they hold row numbers only.
const unsigned char kAbUid[16] = {0x5A, 0x42, 0x41, 0x42, 0x8E, 0x11, 0x4C, 0x27,
                                  0x9B, 0x03, 0x6D, 0x52, 0xA1, 0x7C, 0x30, 0xE4};

// Runs at each open, so every statement has to tolerate tables that exist already. A parent of 0
// marks a top container, and name_upper holds the folded name that lookups compare. AUTOINCREMENT
// keeps a deleted row's number from being given out again, so an old entry ID cannot come to mean
// another entry. The key (list, pos) keeps the members in order.
const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS containers(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,
  name TEXT NOT NULL, name_upper TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY AUTOINCREMENT, container INTEGER NOT NULL,
  kind INTEGER NOT NULL, props BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS entries_container ON entries(container, id);
CREATE TABLE IF NOT EXISTS members(list INTEGER NOT NULL, pos INTEGER NOT NULL, kind INTEGER NOT NULL,
  member INTEGER NOT NULL, PRIMARY KEY(list, pos));
)";

// Folds ASCII letters only; the bytes of other UTF-8 characters stay as they are, so accented
// letters still differ by case. Stored name_upper values and database file names depend on this
// folding, so a change here would miss existing ones.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Folds the case first, so spellings of a profile name that differ only in ASCII case share one
// database file. Writing two hex digits a byte keeps separators and other special characters out
// of the file name: "Ab" becomes "4142".
std::string HexName(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : Upper(s)) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// A prepared statement finalized at scope end.
class Stmt {
 public:
  // A failed prepare leaves st_ null, which Step reports as SQLITE_ERROR, so callers need to check
  // only the result of Step.
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  sqlite3_stmt* get() const { return st_; }
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as
  // Upper(name) can be bound. Parameter indexes start at 1, while column indexes start at 0.
  void Text(int i, const std::string& v) { sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
  void Blob(int i, const std::string& v) { sqlite3_bind_blob(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
  void Int(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
  int Step() { return st_ ? sqlite3_step(st_) : SQLITE_ERROR; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace

// Gives 32 bytes: 4 zero flag bytes, the 16-byte UID, 4 bytes of kind and 8 of row number.
// ParseEntryId and RowProps rely on these offsets.
std::string AddressBookDb::EntryIdOf(AbKind kind, int64_t id) {
  std::string out(4, '\0');
  out.append(reinterpret_cast<const char*>(kAbUid), 16);
  PutU32(out, static_cast<uint32_t>(kind));
  PutU64(out, static_cast<uint64_t>(id));
  return out;
}

// Ignores the flag bytes and checks form only; whether the row exists is left to Entry. `kind` and
// `id` are written only on success.
bool AddressBookDb::ParseEntryId(const std::string& eid, AbKind& kind, int64_t& id) {
  if (eid.size() != 32 || eid.compare(4, 16, reinterpret_cast<const char*>(kAbUid), 16) != 0) return false;
  size_t pos = 20;
  uint32_t k = 0;
  uint64_t v = 0;
  GetU32(eid, pos, k);
  GetU64(eid, pos, v);
  if (k > static_cast<uint32_t>(AbKind::kDistList)) return false;
  kind = static_cast<AbKind>(k);
  id = static_cast<int64_t>(v);
  return true;
}

// Each call opens a connection of its own. mu_ therefore orders just the threads that share one
// object; separate objects and processes are kept apart by SQLite's locks. The constructor is
// private, which rules out std::make_shared.
std::shared_ptr<AddressBookDb> AddressBookDb::Open(const std::string& profile, std::string* error) {
  std::shared_ptr<AddressBookDb> db(new AddressBookDb());
  HRESULT hr = db->Init(profile);
  if (FAILED(hr)) {
    if (error) *error = db->last_error_;
    return nullptr;
  }
  return db;
}

AddressBookDb::~AddressBookDb() {
  if (db_) sqlite3_close_v2(db_);
}

// `what` completes the sentence, as in "could not be opened". Call it straight after the failing
// SQLite call, because sqlite3_errmsg describes the latest one on the connection.
HRESULT AddressBookDb::Fail(const char* what) {
  last_error_ = std::string("The address book could not ") + what + ": " + (db_ ? sqlite3_errmsg(db_) : "no database");
  return MAPI_E_DISK_ERROR;
}

HRESULT AddressBookDb::Exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? S_OK : Fail("be written");
}

HRESULT AddressBookDb::Init(const std::string& profile) {
  ProfileInfo info;
  if (!Profiles::Load(profile, info)) {
    last_error_ = "There is no mail profile '" + profile + "'.";
    return MAPI_E_NOT_FOUND;
  }
  std::error_code ec;
  const std::filesystem::path dir = MachineRoot::Path() / "mapi" / "addressbooks";
  std::filesystem::create_directories(dir, ec);
  // SQLite normally hands back a handle even when opening fails, so Fail can still read the
  // message and the destructor closes it.
  if (sqlite3_open_v2((dir / (HexName(info.name) + ".db")).c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK)
    return Fail("be opened");
  // Waits up to 30 seconds for another connection's lock. It has to be set before the statements
  // below, which may already meet one.
  sqlite3_busy_timeout(db_, 30000);
  // BEGIN IMMEDIATE takes the write lock before the container count is read, so two processes
  // opening a new address book at once cannot both fill it.
  if (FAILED(Exec("PRAGMA journal_mode=WAL")) || FAILED(Exec("BEGIN IMMEDIATE"))) return MAPI_E_DISK_ERROR;
  if (FAILED(Exec(kSchema))) {
    Exec("ROLLBACK");
    return MAPI_E_DISK_ERROR;
  }
  // A new address book: its two containers and the profile's own user.
  Stmt count(db_, "SELECT COUNT(*) FROM containers");
  // No containers means a new database. The filling shares the transaction with the schema, so a
  // failure leaves neither container behind and the next open starts afresh.
  if (count.Step() == SQLITE_ROW && sqlite3_column_int64(count.get(), 0) == 0) {
    int64_t gal = 0, contacts = 0, me = 0;
    AbPerson user;
    user.display_name = info.user_name;
    user.address = info.user_address;
    HRESULT hr = AddContainer(0, AddressBook::kGlobalAddressList, gal);
    if (SUCCEEDED(hr)) hr = AddContainer(0, AddressBook::kContacts, contacts);
    // A profile without a user address gets its two containers but no entry for the user.
    if (SUCCEEDED(hr) && !info.user_address.empty()) hr = AddMailUser(gal, user, me);
    if (FAILED(hr)) {
      Exec("ROLLBACK");
      return hr;
    }
  }
  return Exec("COMMIT");
}

// Appends to `out` without clearing it, which lets the recursion build one list. The mutex must be
// recursive, as this method calls Container and itself while holding it. An unknown nonzero parent
// gives MAPI_E_NOT_FOUND.
HRESULT AddressBookDb::Containers(int64_t parent, bool all_levels, std::vector<AbContainer>& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  LONG depth = 1;
  if (parent) {
    AbContainer p;
    if (FAILED(Container(parent, p))) return MAPI_E_NOT_FOUND;
    depth = p.depth + 1;
  }
  Stmt st(db_, "SELECT id, name FROM containers WHERE parent=? ORDER BY id");
  st.Int(1, parent);
  std::vector<AbContainer> level;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    AbContainer c;
    c.id = sqlite3_column_int64(st.get(), 0);
    c.parent = parent;
    c.name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
    c.depth = depth;
    level.push_back(std::move(c));
  }
  if (rc != SQLITE_DONE) return Fail("be read");
  // Each container goes in before its children, which gives the depth-first order: A with child
  // A1, then B, comes out as A, A1, B. Because the level was read to its end first, a read error
  // at this level adds none of its rows.
  for (auto& c : level) {
    out.push_back(c);
    if (all_levels && FAILED(Containers(c.id, true, out))) return MAPI_E_DISK_ERROR;
  }
  return S_OK;
}

HRESULT AddressBookDb::Container(int64_t id, AbContainer& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  LONG depth = 0;
  int64_t at = id;
  // Climbs from the container to parent 0 and counts the steps: "Sales" directly below "Global
  // Address List" takes two passes and gets depth 2. The guard ends the climb after 64 steps, so a
  // parent chain that forms a loop cannot hang it.
  for (int guard = 0; at != 0 && guard < 64; ++guard, ++depth) {
    Stmt st(db_, "SELECT parent, name FROM containers WHERE id=?");
    st.Int(1, at);
    if (st.Step() != SQLITE_ROW) return MAPI_E_NOT_FOUND;
    // Only the first pass describes the requested container; the later ones visit its ancestors
    // just for the depth.
    if (at == id) {
      out.id = id;
      out.parent = sqlite3_column_int64(st.get(), 0);
      out.name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
    }
    at = sqlite3_column_int64(st.get(), 0);
  }
  out.depth = depth;
  return S_OK;
}

HRESULT AddressBookDb::FindContainer(const std::string& path, int64_t& id) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  id = 0;
  // The added backslash ends the last name like the others, so the loop needs no case for the
  // remainder: "A\B" becomes "A\B\" and yields "A" and "B".
  std::string rest = path + "\\";
  for (size_t start = 0, sep; (sep = rest.find('\\', start)) != std::string::npos; start = sep + 1) {
    const std::string part = rest.substr(start, sep - start);
    // Leading, trailing and doubled backslashes give empty parts, which are passed over.
    if (part.empty()) continue;
    Stmt st(db_, "SELECT id FROM containers WHERE parent=? AND name_upper=?");
    st.Int(1, id);
    st.Text(2, Upper(part));
    if (st.Step() != SQLITE_ROW) return MAPI_E_NOT_FOUND;
    id = sqlite3_column_int64(st.get(), 0);
  }
  // `id` is still 0 when the path held no names at all, and 0 is no container.
  return id ? S_OK : MAPI_E_NOT_FOUND;
}

HRESULT AddressBookDb::AddContainer(int64_t parent, const std::string& name, int64_t& id) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // A backslash separates names in a path, so FindContainer could not reach a container with one
  // in its name.
  if (name.empty() || name.find('\\') != std::string::npos) return MAPI_E_INVALID_PARAMETER;
  Stmt find(db_, "SELECT id FROM containers WHERE parent=? AND name_upper=?");
  find.Int(1, parent);
  find.Text(2, Upper(name));
  // Adding an existing name succeeds with the existing row's id and keeps its first spelling, so
  // callers can repeat the call.
  if (find.Step() == SQLITE_ROW) {
    id = sqlite3_column_int64(find.get(), 0);
    return S_OK;
  }
  Stmt ins(db_, "INSERT INTO containers(parent, name, name_upper) VALUES(?, ?, ?)");
  ins.Int(1, parent);
  ins.Text(2, name);
  ins.Text(3, Upper(name));
  if (ins.Step() != SQLITE_DONE) return Fail("be written");
  id = sqlite3_last_insert_rowid(db_);
  return S_OK;
}

// Turns the current row into a property map. The queries that use it must select id, kind and
// props in that order.
PropMap AddressBookDb::RowProps(sqlite3_stmt* st) {
  // Columns: id, kind, props.
  PropMap m;
  const void* data = sqlite3_column_blob(st, 2);
  std::string bytes = data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(st, 2)) : "";
  size_t pos = 0;
  DecodeProps(bytes, pos, m);
  const auto kind = static_cast<AbKind>(sqlite3_column_int64(st, 1));
  const std::string eid = EntryIdOf(kind, sqlite3_column_int64(st, 0));
  // These properties come from the row itself and replace any of the same ID in the blob. They are
  // computed on reading because the row number is not known until the insert is done.
  m[PROP_ID(PR_ENTRYID)] = Prop::Binary(PR_ENTRYID, eid);
  // Skips the flags and the UID, leaving the 12 bytes of kind and row number that tell entries of
  // this address book apart.
  m[PROP_ID(PR_INSTANCE_KEY)] = Prop::Binary(PR_INSTANCE_KEY, eid.substr(20));
  m[PROP_ID(PR_RECORD_KEY)] = Prop::Binary(PR_RECORD_KEY, eid);
  m[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, kind == AbKind::kDistList ? MAPI_DISTLIST : MAPI_MAILUSER);
  auto type = m.find(PROP_ID(PR_ADDRTYPE)), addr = m.find(PROP_ID(PR_EMAIL_ADDRESS));
  // The search key is the folded type, a colon, the folded address and a zero byte, so addresses
  // that differ only in ASCII case get equal keys: "ex" and "/o=x" give "EX:/O=X" and the zero.
  if (type != m.end() && addr != m.end())
    m[PROP_ID(PR_SEARCH_KEY)] = Prop::Binary(PR_SEARCH_KEY, Upper(type->second.s + ":" + addr->second.s) + '\0');
  return m;
}

HRESULT AddressBookDb::Entry(AbKind kind, int64_t id, PropMap& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // The kind must match as well, so an entry ID that pairs a list's row number with the mail user
  // kind finds nothing.
  Stmt st(db_, "SELECT id, kind, props FROM entries WHERE id=? AND kind=?");
  st.Int(1, id);
  st.Int(2, static_cast<int64_t>(kind));
  const int rc = st.Step();
  if (rc == SQLITE_DONE) return MAPI_E_NOT_FOUND;
  if (rc != SQLITE_ROW) return Fail("be read");
  out = RowProps(st.get());
  return S_OK;
}

HRESULT AddressBookDb::Entries(int64_t container, std::vector<PropMap>& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // Takes the container's own entries, not those of its sub-containers. An empty or unknown
  // container gives S_OK and no rows.
  Stmt st(db_, "SELECT id, kind, props FROM entries WHERE container=? ORDER BY id");
  st.Int(1, container);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) out.push_back(RowProps(st.get()));
  return rc == SQLITE_DONE ? S_OK : Fail("be read");
}

HRESULT AddressBookDb::Members(int64_t list, std::vector<PropMap>& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // Returns the members in the order they were added. A list inside the list comes back as one
  // entry and is not expanded.
  Stmt st(db_, "SELECT e.id, e.kind, e.props FROM members m JOIN entries e ON e.id=m.member AND e.kind=m.kind "
               "WHERE m.list=? ORDER BY m.pos");
  st.Int(1, list);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) out.push_back(RowProps(st.get()));
  return rc == SQLITE_DONE ? S_OK : Fail("be read");
}

// Reads all entries, lists included, because names and addresses lie inside the props blob where
// SQL cannot compare them. The whole text must match, not just a part.
HRESULT AddressBookDb::Find(const std::string& text, std::vector<PropMap>& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  const std::string want = Upper(text);
  Stmt st(db_, "SELECT id, kind, props FROM entries ORDER BY id");
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    PropMap m = RowProps(st.get());
    bool hit = false;
    for (ULONG tag : {PR_DISPLAY_NAME, PR_EMAIL_ADDRESS}) {
      auto it = m.find(PROP_ID(tag));
      hit = hit || (it != m.end() && Upper(it->second.s) == want);
    }
    auto proxies = m.find(PROP_ID(PR_EMS_AB_PROXY_ADDRESSES));
    if (proxies != m.end())
      for (const auto& p : proxies->second.mv) {
        // Proxies have the form "TYPE:address" and only the part after the first colon is
        // compared, so "smtp:joe" matches "Joe". A proxy without a colon is compared whole.
        const auto colon = p.find(':');
        hit = hit || Upper(colon == std::string::npos ? p : p.substr(colon + 1)) == want;
      }
    if (hit) out.push_back(std::move(m));
  }
  return rc == SQLITE_DONE ? S_OK : Fail("be read");
}

HRESULT AddressBookDb::AddMailUser(int64_t container, const AbPerson& person, int64_t& id) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  AbContainer c;
  if (FAILED(Container(container, c))) return MAPI_E_NOT_FOUND;
  PropMap p;
  // An entry without a display name shows its address instead.
  p[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, person.display_name.empty() ? person.address : person.display_name);
  p[PROP_ID(PR_ADDRTYPE)] = Prop::String(PR_ADDRTYPE, person.address_type);
  p[PROP_ID(PR_EMAIL_ADDRESS)] = Prop::String(PR_EMAIL_ADDRESS, person.address);
  p[PROP_ID(PR_DISPLAY_TYPE)] = Prop::Long(PR_DISPLAY_TYPE, person.display_type);
  Prop proxies;
  proxies.tag = PR_EMS_AB_PROXY_ADDRESSES;
  const std::string primary = person.address_type + ":" + person.address;
  // The primary address goes first among the proxies unless the caller listed it already in any
  // ASCII case. An empty address adds none.
  bool has_primary = false;
  for (const auto& x : person.proxies) has_primary = has_primary || Upper(x) == Upper(primary);
  if (!has_primary && !person.address.empty()) proxies.mv.push_back(primary);
  for (const auto& x : person.proxies) proxies.mv.push_back(x);
  p[PROP_ID(PR_EMS_AB_PROXY_ADDRESSES)] = proxies;
  if (!person.nt_account_sid.empty())
    p[PROP_ID(PR_EMS_AB_ASSOC_NT_ACCOUNT)] = Prop::Binary(PR_EMS_AB_ASSOC_NT_ACCOUNT, person.nt_account_sid);
  std::string blob;
  EncodeProps(p, blob);
  Stmt ins(db_, "INSERT INTO entries(container, kind, props) VALUES(?, ?, ?)");
  ins.Int(1, container);
  ins.Int(2, static_cast<int64_t>(AbKind::kMailUser));
  ins.Blob(3, blob);
  if (ins.Step() != SQLITE_DONE) return Fail("be written");
  id = sqlite3_last_insert_rowid(db_);
  return S_OK;
}

HRESULT AddressBookDb::AddDistList(int64_t container, const std::string& name, const std::vector<std::string>& member_ids,
                                   int64_t& id) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  AbContainer c;
  if (FAILED(Container(container, c))) return MAPI_E_NOT_FOUND;
  std::vector<std::pair<AbKind, int64_t>> members;
  // Checks all members before anything is written, so one bad entry ID refuses the whole list.
  for (const auto& eid : member_ids) {
    AbKind kind;
    int64_t member = 0;
    PropMap check;
    if (!ParseEntryId(eid, kind, member) || (kind != AbKind::kMailUser && kind != AbKind::kDistList) ||
        FAILED(Entry(kind, member, check)))
      return MAPI_E_INVALID_ENTRYID;
    members.emplace_back(kind, member);
  }
  PropMap p;
  p[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, name);
  p[PROP_ID(PR_ADDRTYPE)] = Prop::String(PR_ADDRTYPE, "MAPIPDL");
  p[PROP_ID(PR_EMAIL_ADDRESS)] = Prop::String(PR_EMAIL_ADDRESS, name);
  p[PROP_ID(PR_DISPLAY_TYPE)] = Prop::Long(PR_DISPLAY_TYPE, DT_DISTLIST);
  std::string blob;
  EncodeProps(p, blob);
  // A savepoint also works inside a transaction that is already open, where BEGIN would fail. It
  // makes the list's entry and its member rows one unit.
  if (FAILED(Exec("SAVEPOINT distlist"))) return MAPI_E_DISK_ERROR;
  Stmt ins(db_, "INSERT INTO entries(container, kind, props) VALUES(?, ?, ?)");
  ins.Int(1, container);
  ins.Int(2, static_cast<int64_t>(AbKind::kDistList));
  ins.Blob(3, blob);
  bool ok = ins.Step() == SQLITE_DONE;
  id = sqlite3_last_insert_rowid(db_);
  for (size_t k = 0; ok && k < members.size(); ++k) {
    Stmt m(db_, "INSERT INTO members(list, pos, kind, member) VALUES(?, ?, ?, ?)");
    m.Int(1, id);
    m.Int(2, static_cast<int64_t>(k));
    m.Int(3, static_cast<int64_t>(members[k].first));
    m.Int(4, members[k].second);
    ok = m.Step() == SQLITE_DONE;
  }
  if (!ok) {
    // Takes the error text before the statements below replace it. ROLLBACK TO undoes the rows but
    // leaves the savepoint open, so RELEASE has to follow.
    HRESULT hr = Fail("be written");
    Exec("ROLLBACK TO distlist");
    Exec("RELEASE distlist");
    return hr;
  }
  return Exec("RELEASE distlist");
}

// ---- Filling ------------------------------------------------------------------------------

HRESULT AddressBook::AddContainer(const std::string& profile, const std::string& path) {
  auto db = AddressBookDb::Open(profile);
  if (!db) return MAPI_E_NOT_FOUND;
  int64_t id = 0;
  std::string rest = path + "\\";
  for (size_t start = 0, sep; (sep = rest.find('\\', start)) != std::string::npos; start = sep + 1) {
    const std::string part = rest.substr(start, sep - start);
    if (part.empty()) continue;
    // The parent is passed by value and the new id by reference, so one variable can walk down the
    // path: each pass puts the next name below the container just found or made.
    HRESULT hr = db->AddContainer(id, part, id);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT AddressBook::AddMailUser(const std::string& profile, const std::string& container_path, const AbPerson& person,
                                 std::string* entry_id) {
  // Creates the missing parts of the path through a connection of its own. They stay even when
  // adding the user fails later.
  HRESULT hr = AddContainer(profile, container_path);
  if (FAILED(hr)) return hr;
  auto db = AddressBookDb::Open(profile);
  int64_t container = 0, id = 0;
  // When the open fails, hr still holds the success of the step before, so MAPI_E_NOT_FOUND is
  // returned in its place.
  if (!db || FAILED(hr = db->FindContainer(container_path, container))) return FAILED(hr) ? hr : MAPI_E_NOT_FOUND;
  if (FAILED(hr = db->AddMailUser(container, person, id))) return hr;
  if (entry_id) *entry_id = AddressBookDb::EntryIdOf(AbKind::kMailUser, id);
  return S_OK;
}

HRESULT AddressBook::AddDistList(const std::string& profile, const std::string& container_path, const std::string& name,
                                 const std::vector<std::string>& member_ids, std::string* entry_id) {
  HRESULT hr = AddContainer(profile, container_path);
  if (FAILED(hr)) return hr;
  auto db = AddressBookDb::Open(profile);
  int64_t container = 0, id = 0;
  if (!db || FAILED(hr = db->FindContainer(container_path, container))) return FAILED(hr) ? hr : MAPI_E_NOT_FOUND;
  // The list's container may be new, but its members must already be in this profile's address
  // book.
  if (FAILED(hr = db->AddDistList(container, name, member_ids, id))) return hr;
  if (entry_id) *entry_id = AddressBookDb::EntryIdOf(AbKind::kDistList, id);
  return S_OK;
}

}  // namespace platform
