// Moves of messages between two stores that survive a crash at any point and other programs
// writing the source meanwhile. The mover holds an exclusive lock on a small lock file for the
// whole move, so a store opened meanwhile in another process can tell a running move (locked)
// from an abandoned one (lock free).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "platform/mapi/MapiDefs.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/StoreDb.h"
#include "platform/mapi/StoreTxn.h"
#include "platform/win/WinSignature.h"

namespace platform {
namespace {

std::string NewToken() {
  static thread_local std::mt19937_64 gen{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (int k = 0; k < 2; ++k) {
    uint64_t v = gen();
    for (int b = 0; b < 16; ++b, v >>= 4) out += digits[v & 15];
  }
  return out;
}

// The lock of one move: held by the mover, tried by recovery.
class MoveLock {
 public:
  MoveLock(const std::filesystem::path& store, const std::string& token, bool wait)
      : path_(store.string() + "-move-" + token + ".lock") {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~MoveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  MoveLock(const MoveLock&) = delete;
  MoveLock& operator=(const MoveLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  // Done with the move: the file goes while still locked, so no one else can lock it again.
  void Remove() {
    if (fd_ >= 0) ::unlink(path_.c_str());
  }

 private:
  std::string path_;
  int fd_ = -1;
};

struct Reset {
  sqlite3_stmt* st;
  ~Reset() {
    if (st == nullptr) return;  // a statement that could not be prepared
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
};

void BindText(sqlite3_stmt* st, int i, const std::string& v) {
  sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string IdBlob(const std::vector<int64_t>& ids) {
  std::string blob;
  for (int64_t id : ids) PutU64(blob, static_cast<uint64_t>(id));
  return blob;
}

std::vector<int64_t> IdsOf(sqlite3_stmt* st, int col) {
  std::vector<int64_t> ids;
  const void* data = sqlite3_column_blob(st, col);
  const std::string blob = data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(st, col)) : "";
  size_t pos = 0;
  uint64_t id;
  while (GetU64(blob, pos, id)) ids.push_back(static_cast<int64_t>(id));
  return ids;
}

void BindIds(sqlite3_stmt* st, int i, const std::vector<int64_t>& ids) {
  const std::string blob = IdBlob(ids);
  sqlite3_bind_blob(st, i, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
}

constexpr const char* kNoDigest = "The message store could not hash the messages of a move.";

// A message's content as a move reads it (properties, recipients, attachments), hashed: one that
// differs at the end of the move was changed meanwhile. Appended to `out`; false when the hash
// cannot be made.
bool AppendDigest(const MessageRecord& m, std::string& out) {
  std::string bytes;
  EncodeMessage(m, bytes);
  HANDLE h = SigHashOpen();
  if (h == nullptr) return false;
  if (!SigHashData(h, bytes.data(), static_cast<DWORD>(bytes.size()))) {
    SigHashAbandon(h);
    return false;
  }
  BYTE digest[SIG_SHA256_BYTES];
  if (!SigHashFinish(h, digest)) return false;
  out.append(reinterpret_cast<const char*>(digest), SIG_SHA256_BYTES);
  return true;
}

}  // namespace

void StoreDb::ForgetMoveIn(const std::string& token) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("DELETE FROM moves_in WHERE token=?");
  Reset r{st};
  BindText(st, 1, token);
  sqlite3_step(st);  // ignored on purpose: a record left behind only waits for the next Recover
}

bool StoreDb::ForgetMoveOut(const std::string& token) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("DELETE FROM moves_out WHERE token=?");
  Reset r{st};
  BindText(st, 1, token);
  return sqlite3_step(st) == SQLITE_DONE;
}

// What an intent in the source holds: the messages' row numbers in the source folder and the
// digests of their content as copied (SIG_SHA256_BYTES each, in the order of `ids`; none in a
// record of an older build); once the originals are settled (state 1), the row numbers in the
// target of the copies that must go. `copies` is read from the target's record: the copies' row
// numbers in the order of `ids` (empty for a record of an older build, which named none).
struct StoreDb::PendingMove {
  std::string token, target;
  int64_t folder = 0;
  std::vector<int64_t> ids, copies, gone;
  std::string digests;
  int state = 0;
  // The source as the mover left it once the intent was committed (-1 for a move taken up by
  // recovery): while neither another connection nor this one wrote to it since, no original
  // can have changed, and the digests need not be checked.
  int64_t data_version = -1, own_changes = -1;
};

int64_t StoreDb::DataVersion() {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("PRAGMA data_version");
  Reset r{st};
  return sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
}

HRESULT StoreDb::ReadMoveOut(const std::string& token, PendingMove& move, bool& found) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT target_path, folder, ids, state, gone, digests FROM moves_out WHERE token=?");
  Reset r{st};
  BindText(st, 1, token);
  const int rc = sqlite3_step(st);
  found = rc == SQLITE_ROW;
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail("read a move");
  if (!found) return S_OK;
  move.token = token;
  move.target = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  move.folder = sqlite3_column_int64(st, 1);
  move.ids = IdsOf(st, 2);
  move.state = sqlite3_column_int(st, 3);
  move.gone = IdsOf(st, 4);
  if (const void* digests = sqlite3_column_blob(st, 5))
    move.digests.assign(static_cast<const char*>(digests), sqlite3_column_bytes(st, 5));
  return S_OK;
}

HRESULT StoreDb::MoveToStore(const std::shared_ptr<StoreDb>& src, int64_t from, const std::vector<std::string>& eids,
                             const std::shared_ptr<StoreDb>& dst, int64_t to) {
  PendingMove move;
  move.token = NewToken();
  move.target = dst->Path().string();
  move.folder = from;
  MoveLock lock(src->Path(), move.token, true);
  if (!lock.Held()) {
    src->last_error_ = "The message store could not lock a move: " + src->Path().string();
    return MAPI_E_DISK_ERROR;
  }

  // 1. The messages read and the intent recorded in one transaction, so that what is copied is
  //    what the intent names.
  HRESULT hr;
  std::vector<MessageRecord> msgs;
  {
    std::lock_guard<std::recursive_mutex> g(src->mu_);
    StoreTxn txn(*src);
    if (FAILED(hr = txn.Status())) return hr;
    if (FAILED(hr = src->ResolveMessages(from, eids, move.ids))) return hr;
    std::vector<int64_t> sorted = move.ids;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return MAPI_E_NOT_FOUND;
    if (FAILED(hr = src->ExportMessages(move.ids, msgs))) return hr;
    for (const MessageRecord& m : msgs) {
      if (!AppendDigest(m, move.digests)) {
        src->last_error_ = kNoDigest;
        return MAPI_E_CALL_FAILED;
      }
    }
    sqlite3_stmt* st =
        src->Stmt("INSERT INTO moves_out(token, target_path, folder, ids, digests) VALUES(?, ?, ?, ?, ?)");
    Reset r{st};
    BindText(st, 1, move.token);
    BindText(st, 2, move.target);
    sqlite3_bind_int64(st, 3, from);
    BindIds(st, 4, move.ids);
    sqlite3_bind_blob(st, 5, move.digests.data(), static_cast<int>(move.digests.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) return src->Fail("record a move");
    move.data_version = src->DataVersion();
    if (FAILED(hr = txn.Commit())) return hr;
    move.own_changes = sqlite3_total_changes64(src->db_);
  }
  // Ignored on purpose when it fails: an intent left behind is undone by Recover.
  auto abandon = [&] { src->ForgetMoveOut(move.token); };

  // 2. The copies with their record, in the target.
  {
    std::lock_guard<std::recursive_mutex> g(dst->mu_);
    StoreTxn txn(*dst);
    if (FAILED(hr = txn.Status()) || FAILED(hr = dst->ImportMessages(to, msgs))) {
      abandon();
      return hr;
    }
    for (const MessageRecord& m : msgs) move.copies.push_back(m.id);
    sqlite3_stmt* st = dst->Stmt("INSERT INTO moves_in(token, source_path, copies) VALUES(?, ?, ?)");
    bool ok;
    {
      Reset r{st};
      BindText(st, 1, move.token);
      BindText(st, 2, src->Path().string());
      BindIds(st, 3, move.copies);
      ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok || FAILED(hr = txn.Commit())) {
      if (!ok) hr = dst->Fail("record a move");
      abandon();
      return hr;
    }
  }
  // A test can end the process here, between the two stores' commits.
  if (MapiFaults::Hit("CrossStoreMove:AfterCopies")) ::kill(::getpid(), SIGKILL);
  // Or hold it here while another program changes the originals.
  MapiFaults::Hold("CrossStoreMove:Copied");
  // Or stop the move here, as if its process had ended, for recovery to finish.
  if (auto stop = MapiFaults::Hit("CrossStoreMove:BeforeSettling")) return stop->hr;

  // 3. The originals leave the source, and what another program took meanwhile leaves the target.
  hr = FinishMove(*src, *dst, move);
  if (SUCCEEDED(hr)) lock.Remove();
  return hr;
}

HRESULT StoreDb::FinishMove(StoreDb& src, StoreDb& dst, PendingMove& move) {
  HRESULT hr;
  // One store's lock at a time: two stores each moving into the other take them in the opposite
  // order, and two threads recovering them at once would wait for each other for good.
  bool settled = false;
  if (move.state == 0) {
    // Under the source's write lock no other program changes the folder: each original still in
    // it as it was copied leaves with the intent; one gone meanwhile (moved or deleted by another
    // program) was that program's to keep or to delete, and one changed meanwhile (a read flag, a
    // save) holds that program's change, which the copy lacks: it stays, and in both cases the
    // copy must go from the target.
    std::lock_guard<std::recursive_mutex> g(src.mu_);
    StoreTxn txn(src);
    if (FAILED(hr = txn.Status())) return hr;
    const int64_t version = src.DataVersion();
    const bool untouched = move.own_changes >= 0 && sqlite3_total_changes64(src.db_) == move.own_changes &&
                           version >= 0 && version == move.data_version;
    std::vector<int64_t> still;
    move.gone.clear();
    for (size_t k = 0; k < move.ids.size(); ++k) {
      bool as_copied = false;
      if (FAILED(hr = src.MessageExists(move.ids[k], move.folder, as_copied))) return hr;
      if (as_copied && !untouched && k < move.copies.size() && (k + 1) * SIG_SHA256_BYTES <= move.digests.size()) {
        std::vector<MessageRecord> now;
        std::string digest;
        if (FAILED(hr = src.ExportMessages({move.ids[k]}, now))) return hr;
        if (!AppendDigest(now[0], digest)) {
          src.last_error_ = kNoDigest;
          return MAPI_E_CALL_FAILED;
        }
        as_copied = move.digests.compare(k * SIG_SHA256_BYTES, SIG_SHA256_BYTES, digest) == 0;
      }
      if (as_copied)
        still.push_back(move.ids[k]);
      else if (k < move.copies.size())
        move.gone.push_back(move.copies[k]);
    }
    if (FAILED(hr = src.DeleteMessageIds(move.folder, still))) return hr;
    sqlite3_stmt* st = move.gone.empty() ? src.Stmt("DELETE FROM moves_out WHERE token=?1")
                                         : src.Stmt("UPDATE moves_out SET state=1, gone=?2 WHERE token=?1");
    {
      Reset r{st};
      BindText(st, 1, move.token);
      if (!move.gone.empty()) BindIds(st, 2, move.gone);
      if (sqlite3_step(st) != SQLITE_DONE) return src.Fail("finish a move");
    }
    // On failure the copies are committed and the intent stays: recovery finishes the move.
    if (FAILED(hr = txn.Commit())) return hr;
    move.state = 1;
    // A test can end the process here, or stop the move, the originals settled and the target
    // not yet tidied.
    if (MapiFaults::Hit("CrossStoreMove:AfterSettling")) ::kill(::getpid(), SIGKILL);
    if (auto stop = MapiFaults::Hit("CrossStoreMove:BeforeCleanup")) return stop->hr;
    settled = move.gone.empty();
  }
  if (settled) {
    dst.ForgetMoveIn(move.token);
    return S_OK;
  }
  // The copies of what was gone leave the target with its record, wherever they were put since;
  // a record gone already took them with it.
  {
    std::lock_guard<std::recursive_mutex> g(dst.mu_);
    StoreTxn txn(dst);
    if (FAILED(hr = txn.Status())) return hr;
    sqlite3_stmt* st = dst.Stmt("DELETE FROM moves_in WHERE token=?");
    bool recorded;
    {
      Reset r{st};
      BindText(st, 1, move.token);
      if (sqlite3_step(st) != SQLITE_DONE) return dst.Fail("finish a move");
      recorded = sqlite3_changes(dst.db_) > 0;
    }
    if (recorded && FAILED(hr = dst.DeleteMessagesAnywhere(move.gone))) return hr;
    if (FAILED(hr = txn.Commit())) return hr;
  }
  if (!src.ForgetMoveOut(move.token)) return src.Fail("finish a move");
  return MAPI_W_PARTIAL_COMPLETION;
}

void StoreDb::RecoverMoveOut(const std::string& token) {
  // A test can hold the recovery here, between its reading and the move's lock.
  MapiFaults::Hold("CrossStoreMove:RecoveryBeforeLock");
  MoveLock lock(path_, token, false);
  if (!lock.Held()) return;  // its mover is still at work
  PendingMove p;
  bool pending = false;
  if (FAILED(ReadMoveOut(token, p, pending))) return;
  if (!pending) {
    lock.Remove();  // finished meanwhile: nothing left to do
    return;
  }
  std::error_code ec;
  std::shared_ptr<StoreDb> target;
  if (std::filesystem::exists(p.target, ec)) {
    target = Open(p.target, false, "");
    if (!target) return;  // cannot tell now; try again at the next opening
  }
  bool copied = false;
  if (target) {
    std::lock_guard<std::recursive_mutex> g(target->mu_);
    sqlite3_stmt* st = target->Stmt("SELECT copies FROM moves_in WHERE token=?");
    Reset r{st};
    BindText(st, 1, p.token);
    if ((copied = sqlite3_step(st) == SQLITE_ROW)) p.copies = IdsOf(st, 0);
  }
  if (copied || (target && p.state == 1)) {
    if (FAILED(FinishMove(*this, *target, p))) return;
  } else {
    // Nothing reached the target (or the target is gone): the intent alone is undone.
    if (!ForgetMoveOut(p.token)) return;
  }
  lock.Remove();
}

void StoreDb::Recover() {
  // Only the moves' tokens are taken from this reading. Another process opening a store of the
  // move recovers it too, and may take it further or finish it before this one holds its lock:
  // what is left to do is decided from the record read again under the lock.
  std::vector<std::string> out;
  std::vector<std::pair<std::string, std::string>> in;  // token, source path
  {
    std::lock_guard<std::recursive_mutex> g(mu_);
    sqlite3_stmt* st = Stmt("SELECT token FROM moves_out");
    Reset r{st};
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_stmt* st2 = Stmt("SELECT token, source_path FROM moves_in");
    Reset r2{st2};
    while (sqlite3_step(st2) == SQLITE_ROW)
      in.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st2, 0)),
                      reinterpret_cast<const char*>(sqlite3_column_text(st2, 1)));
  }

  // This store as the source: finish a move whose copies reached the target, else undo it.
  for (const std::string& token : out) RecoverMoveOut(token);

  // This store as the target: a record whose source no longer has the intent is finished; the
  // move of one whose source still has it is recovered there.
  for (const auto& [token, source_path] : in) {
    std::shared_ptr<StoreDb> source;
    {
      MoveLock lock(source_path, token, false);
      if (!lock.Held()) continue;
      std::error_code ec;
      if (std::filesystem::exists(source_path, ec) && !(source = Open(source_path, false, ""))) continue;
      bool pending = false;
      if (source) {
        std::lock_guard<std::recursive_mutex> g(source->mu_);
        sqlite3_stmt* st = source->Stmt("SELECT 1 FROM moves_out WHERE token=?");
        Reset r{st};
        BindText(st, 1, token);
        pending = sqlite3_step(st) == SQLITE_ROW;
      }
      if (!pending) {
        ForgetMoveIn(token);
        lock.Remove();
        continue;
      }
    }
    // Only that move: the source's whole recovery would recover its moves from this store in
    // turn, and two stores with moves to each other that cannot finish (a full disk) would call
    // each other without end.
    if (source.get() != this) source->RecoverMoveOut(token);
  }
}

}  // namespace platform
