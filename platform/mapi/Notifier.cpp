// The notification thread: follows the change logs of advised stores and turns their records into
// NOTIFICATION arrays for the sinks. Sinks are called with no lock of the registry held, one
// batch at a time, so a sink may advise or unadvise from inside OnNotify.
#include "platform/mapi/Notifier.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct Registration {
  std::shared_ptr<StoreDb> db;
  int64_t folder = 0;
  ULONG mask = 0;
  LPMAPIADVISESINK sink = nullptr;
  int64_t after = 0;  // the last change-log record this registration has seen
};

struct State {
  std::mutex mu;
  std::condition_variable wake;
  std::map<ULONG, Registration> regs;
  ULONG next = 1;
  std::thread thread;
  std::thread::id thread_id;
  bool running = false;
  bool stop = false;
  std::mutex dispatch;  // held while sinks are called
};

State& S() {
  static State* s = new State();  // never destroyed: the thread may outlive static destruction
  return *s;
}

// NOTIFICATION arrays with the bytes they point into.
class Batch {
 public:
  void NewMail(const std::string& eid, const std::string& parent, const std::string& detail) {
    NOTIFICATION n{};
    n.ulEventType = fnevNewMail;
    // The notification's entry ID differs from the table's (same message, another variant);
    // both end in the same 8-byte message key.
    auto e = EntryId::Decode(eid.data(), eid.size());
    std::string id = eid;
    if (e) {
      e->variant = 1;
      id = e->Encode();
    }
    Bin(id, n.info.newmail.cbEntryID, n.info.newmail.lpEntryID);
    Bin(parent, n.info.newmail.cbParentID, n.info.newmail.lpParentID);
    size_t pos = 0;
    uint32_t flags = 0;
    GetU32(detail, pos, flags);
    n.info.newmail.ulMessageFlags = flags;
    n.info.newmail.lpszMessageClass = Text(detail.size() >= 4 ? detail.substr(4) : std::string("IPM.Note"));
    items_.push_back(n);
  }
  void Object(ULONG event, ULONG type, const std::string& eid, const std::string& parent, const std::string& old_eid,
              const std::string& old_parent) {
    NOTIFICATION n{};
    n.ulEventType = event;
    n.info.obj.ulObjType = type;
    Bin(eid, n.info.obj.cbEntryID, n.info.obj.lpEntryID);
    Bin(parent, n.info.obj.cbParentID, n.info.obj.lpParentID);
    Bin(old_eid, n.info.obj.cbOldID, n.info.obj.lpOldID);
    Bin(old_parent, n.info.obj.cbOldParentID, n.info.obj.lpOldParentID);
    items_.push_back(n);
  }
  bool Empty() const { return items_.empty(); }
  ULONG Count() const { return static_cast<ULONG>(items_.size()); }
  LPNOTIFICATION Data() { return items_.data(); }

 private:
  void Bin(const std::string& bytes, ULONG& cb, LPENTRYID& p) {
    if (bytes.empty()) return;
    keep_.push_back(bytes);
    cb = static_cast<ULONG>(bytes.size());
    p = reinterpret_cast<LPENTRYID>(keep_.back().data());
  }
  LPSTR Text(const std::string& s) {
    keep_.push_back(s);
    return keep_.back().data();
  }
  std::deque<std::string> keep_;
  std::vector<NOTIFICATION> items_;
};

int64_t FolderOf(const std::string& eid) {
  auto e = EntryId::Decode(eid.data(), eid.size());
  return e ? e->folder : 0;
}

std::string MessageId(const std::string& folder_eid, uint64_t key) {
  auto e = EntryId::Decode(folder_eid.data(), folder_eid.size());
  if (!e) return "";
  e->kind = EntryKind::kMessage;
  e->key = static_cast<int64_t>(key);
  return e->Encode();
}

bool Concerns(const ChangeRecord& c, int64_t folder) {
  if (folder == 0) return true;
  return FolderOf(c.parent) == folder || FolderOf(c.old_parent) == folder ||
         (c.obj_type == MAPI_FOLDER && FolderOf(c.eid) == folder);
}

void Translate(const ChangeRecord& c, Batch& out) {
  if (c.event == fnevNewMail) {
    out.NewMail(c.eid, c.parent, c.detail);
    return;
  }
  if (!c.eid.empty() || c.obj_type != MAPI_MESSAGE) {
    out.Object(c.event, c.obj_type, c.eid, c.parent, c.old_eid, c.old_parent);
    return;
  }
  // A record of several messages: one notification per message key of its detail.
  const bool pairs = c.event == fnevObjectMoved || c.event == fnevObjectCopied;
  size_t pos = 0;
  uint64_t first = 0, second = 0;
  while (GetU64(c.detail, pos, first)) {
    if (pairs) {
      if (!GetU64(c.detail, pos, second)) break;
      out.Object(c.event, MAPI_MESSAGE, MessageId(c.parent, second), c.parent, MessageId(c.old_parent, first),
                 c.old_parent);
    } else {
      out.Object(c.event, MAPI_MESSAGE, MessageId(c.parent, first), c.parent, "", "");
    }
  }
}

// One pass over the advised stores.
void Poll() {
  State& s = S();
  std::map<ULONG, Registration> snapshot;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    snapshot = s.regs;
  }
  std::map<StoreDb*, std::pair<int64_t, std::vector<ChangeRecord>>> logs;  // per store: from, records
  for (auto& [conn, r] : snapshot) {
    auto [it, fresh] = logs.try_emplace(r.db.get(), r.after, std::vector<ChangeRecord>());
    if (!fresh) it->second.first = std::min(it->second.first, r.after);
  }
  for (auto& [db, log] : logs) {
    std::shared_ptr<StoreDb> hold;
    for (auto& [conn, r] : snapshot)
      if (r.db.get() == db) hold = r.db;
    if (FAILED(hold->ReadChanges(log.first, 5000, log.second))) log.second.clear();
  }
  std::lock_guard<std::mutex> dispatching(s.dispatch);
  for (auto& [conn, r] : snapshot) {
    const auto& records = logs[r.db.get()].second;
    if (records.empty()) continue;
    Batch batch;
    for (const auto& c : records)
      if (c.seq > r.after && (c.event & r.mask) && Concerns(c, r.folder)) Translate(c, batch);
    LPMAPIADVISESINK sink = nullptr;
    {
      std::lock_guard<std::mutex> lock(s.mu);
      auto it = s.regs.find(conn);
      if (it == s.regs.end()) continue;  // unadvised meanwhile
      it->second.after = std::max(it->second.after, records.back().seq);
      if (batch.Empty()) continue;
      sink = it->second.sink;
      sink->AddRef();
    }
    sink->OnNotify(batch.Count(), batch.Data());
    sink->Release();
  }
}

void Run() {
  State& s = S();
  std::unique_lock<std::mutex> lock(s.mu);
  while (!s.stop) {
    s.wake.wait_for(lock, std::chrono::milliseconds(100));
    if (s.stop) break;
    lock.unlock();
    Poll();
    lock.lock();
  }
  s.running = false;
}

}  // namespace

ULONG Notifier::Advise(std::shared_ptr<StoreDb> db, int64_t folder, ULONG mask, LPMAPIADVISESINK sink) {
  State& s = S();
  int64_t last = 0;
  db->LastChange(last);
  std::lock_guard<std::mutex> lock(s.mu);
  sink->AddRef();
  const ULONG conn = s.next++;
  s.regs[conn] = Registration{std::move(db), folder, mask, sink, last};
  if (!s.running) {
    // Started once and kept until the last MAPIUninitialize (Shutdown joins it).
    if (s.thread.joinable()) s.thread.detach();
    s.stop = false;
    s.running = true;
    s.thread = std::thread(Run);
    s.thread_id = s.thread.get_id();
  }
  return conn;
}

bool Notifier::Unadvise(ULONG connection) {
  State& s = S();
  LPMAPIADVISESINK sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.regs.find(connection);
    if (it == s.regs.end()) return false;
    sink = it->second.sink;
    s.regs.erase(it);
  }
  // A batch being delivered right now may still reach the sink; wait for it to end.
  if (std::this_thread::get_id() != s.thread_id) std::lock_guard<std::mutex> wait(s.dispatch);
  sink->Release();
  return true;
}

void Notifier::Shutdown() {
  State& s = S();
  std::map<ULONG, Registration> regs;
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.stop = true;
    regs.swap(s.regs);
    if (std::this_thread::get_id() != s.thread_id) thread = std::move(s.thread);
  }
  s.wake.notify_all();
  if (thread.joinable()) thread.join();
  for (auto& [conn, r] : regs) r.sink->Release();
}

}  // namespace platform
