// Moves and copies of messages within a message store, their export to and import from another,
// and their deletion.
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/StoreDb.h"
#include "platform/mapi/StoreSql.h"
#include "platform/mapi/StoreTxn.h"

namespace platform {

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
      cache_.ForgetBatchMessage(e->key);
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
  // The folder checked where the copies are written: another program may have deleted it since
  // the caller looked.
  if (FAILED(hr) || FAILED(hr = FolderExists(to))) return hr;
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

HRESULT StoreDb::DeleteMessagesAnywhere(const std::vector<int64_t>& ids) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  StoreTxn txn(*this);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  sqlite3_stmt* st = Stmt("SELECT folder FROM messages WHERE id=?");
  for (int64_t id : ids) {
    int64_t folder = 0;
    {
      StmtScope scope{st};
      sqlite3_bind_int64(st, 1, id);
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) continue;
      if (rc != SQLITE_ROW) return Fail("find a message");
      folder = sqlite3_column_int64(st, 0);
    }
    if (FAILED(hr = DeleteMessageIds(folder, {id}))) return hr;
  }
  return txn.Commit();
}

}  // namespace platform
