// A message store's change log, which other processes follow for their notifications.
#include <algorithm>

#include "platform/mapi/MapiCore.h"
#include "platform/mapi/StoreDb.h"
#include "platform/mapi/StoreSql.h"

namespace platform {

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
