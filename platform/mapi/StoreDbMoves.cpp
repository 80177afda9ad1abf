// Moves of messages between two stores that survive a crash at any point. The mover holds an
// exclusive lock on a small lock file for the whole move, so a store opened meanwhile in
// another process can tell a running move (locked) from an abandoned one (lock free).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <random>

#include "platform/mapi/MapiDefs.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/StoreDb.h"
#include "platform/mapi/StoreTxn.h"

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

}  // namespace

bool StoreDb::HasMoveIn(const std::string& token) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT 1 FROM moves_in WHERE token=?");
  Reset r{st};
  BindText(st, 1, token);
  return sqlite3_step(st) == SQLITE_ROW;
}

void StoreDb::ForgetMoveIn(const std::string& token) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("DELETE FROM moves_in WHERE token=?");
  Reset r{st};
  BindText(st, 1, token);
  sqlite3_step(st);  // ignored on purpose: a record left behind only waits for the next Recover
}

HRESULT StoreDb::MoveToStore(const std::shared_ptr<StoreDb>& src, int64_t from, const std::vector<int64_t>& ids,
                             std::vector<MessageRecord>& msgs, const std::shared_ptr<StoreDb>& dst, int64_t to) {
  const std::string token = NewToken();
  MoveLock lock(src->Path(), token, true);
  if (!lock.Held()) {
    src->last_error_ = "The message store could not lock a move: " + src->Path().string();
    return MAPI_E_DISK_ERROR;
  }
  std::string blob;
  for (int64_t id : ids) PutU64(blob, static_cast<uint64_t>(id));

  // 1. The intent, in the source.
  HRESULT hr;
  {
    std::lock_guard<std::recursive_mutex> g(src->mu_);
    StoreTxn txn(*src);
    if (FAILED(hr = txn.Status())) return hr;
    sqlite3_stmt* st = src->Stmt("INSERT INTO moves_out(token, target_path, folder, ids) VALUES(?, ?, ?, ?)");
    Reset r{st};
    BindText(st, 1, token);
    BindText(st, 2, dst->Path().string());
    sqlite3_bind_int64(st, 3, from);
    sqlite3_bind_blob(st, 4, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) return src->Fail("record a move");
    if (FAILED(hr = txn.Commit())) return hr;
  }
  auto abandon = [&] {
    std::lock_guard<std::recursive_mutex> g(src->mu_);
    sqlite3_stmt* st = src->Stmt("DELETE FROM moves_out WHERE token=?");
    Reset r{st};
    BindText(st, 1, token);
    sqlite3_step(st);  // ignored on purpose: an intent left behind is undone by Recover
  };

  // 2. The copies with their record, in the target.
  {
    std::lock_guard<std::recursive_mutex> g(dst->mu_);
    StoreTxn txn(*dst);
    if (FAILED(hr = txn.Status())) {
      abandon();
      return hr;
    }
    sqlite3_stmt* st = dst->Stmt("INSERT INTO moves_in(token, source_path) VALUES(?, ?)");
    bool ok;
    {
      Reset r{st};
      BindText(st, 1, token);
      BindText(st, 2, src->Path().string());
      ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok || FAILED(hr = dst->ImportMessages(to, msgs))) {
      if (!ok) hr = dst->Fail("record a move");
      abandon();
      return hr;
    }
    if (FAILED(hr = txn.Commit())) {
      abandon();
      return hr;
    }
  }
  // A test can end the process here, between the two stores' commits.
  if (MapiFaults::Hit("CrossStoreMove:AfterCopies")) ::kill(::getpid(), SIGKILL);

  // 3. The originals and the intent leave the source together.
  {
    std::lock_guard<std::recursive_mutex> g(src->mu_);
    StoreTxn txn(*src);
    if (FAILED(hr = txn.Status())) return hr;
    sqlite3_stmt* st = src->Stmt("DELETE FROM moves_out WHERE token=?");
    bool ok;
    {
      Reset r{st};
      BindText(st, 1, token);
      ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok || FAILED(hr = src->DeleteMessageIds(from, ids))) {
      if (!ok) hr = src->Fail("finish a move");
      // The copies are committed: leave the intent for recovery, which finishes the move.
      return hr;
    }
    if (FAILED(hr = txn.Commit())) return hr;
  }
  dst->ForgetMoveIn(token);
  lock.Remove();
  return S_OK;
}

void StoreDb::Recover() {
  struct Pending {
    std::string token, target;
    int64_t folder;
    std::vector<int64_t> ids;
  };
  std::vector<Pending> out;
  std::vector<std::pair<std::string, std::string>> in;  // token, source path
  {
    std::lock_guard<std::recursive_mutex> g(mu_);
    sqlite3_stmt* st = Stmt("SELECT token, target_path, folder, ids FROM moves_out");
    Reset r{st};
    while (sqlite3_step(st) == SQLITE_ROW) {
      Pending p;
      p.token = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      p.target = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      p.folder = sqlite3_column_int64(st, 2);
      const void* data = sqlite3_column_blob(st, 3);
      std::string blob = data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(st, 3)) : "";
      size_t pos = 0;
      uint64_t id;
      while (GetU64(blob, pos, id)) p.ids.push_back(static_cast<int64_t>(id));
      out.push_back(std::move(p));
    }
    sqlite3_stmt* st2 = Stmt("SELECT token, source_path FROM moves_in");
    Reset r2{st2};
    while (sqlite3_step(st2) == SQLITE_ROW)
      in.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st2, 0)),
                      reinterpret_cast<const char*>(sqlite3_column_text(st2, 1)));
  }

  // This store as the source: finish a move whose copies reached the target, else undo it.
  for (const auto& p : out) {
    MoveLock lock(path_, p.token, false);
    if (!lock.Held()) continue;  // its mover is still at work
    std::error_code ec;
    std::shared_ptr<StoreDb> target;
    if (std::filesystem::exists(p.target, ec)) {
      target = Open(p.target, false, "");
      if (!target) continue;  // cannot tell now; try again at the next opening
    }
    const bool copied = target && target->HasMoveIn(p.token);
    std::lock_guard<std::recursive_mutex> g(mu_);
    StoreTxn txn(*this);
    if (FAILED(txn.Status())) continue;
    bool ok = true;
    if (copied) {
      std::vector<int64_t> still;
      for (int64_t id : p.ids) {
        bool exists = false;
        if (SUCCEEDED(MessageExists(id, p.folder, exists)) && exists) still.push_back(id);
      }
      ok = SUCCEEDED(DeleteMessageIds(p.folder, still));
    }
    sqlite3_stmt* st = Stmt("DELETE FROM moves_out WHERE token=?");
    {
      Reset r{st};
      BindText(st, 1, p.token);
      ok = ok && sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok || FAILED(txn.Commit())) continue;
    if (target) target->ForgetMoveIn(p.token);
    lock.Remove();
  }

  // This store as the target: a record whose source no longer has the intent is finished; one
  // whose source still has it is finished by the source's recovery.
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
    if (source.get() != this) source->Recover();
  }
}

}  // namespace platform
