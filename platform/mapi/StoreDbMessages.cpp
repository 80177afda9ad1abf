// A message store's messages: finding, reading (whole, by columns, a folder's rows in batches, the
// batch read ahead), writing and saving them.
#include <algorithm>

#include "platform/mapi/MapiCore.h"
#include "platform/mapi/StoreDb.h"
#include "platform/mapi/StoreSql.h"
#include "platform/mapi/StoreTxn.h"

namespace platform {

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
  // A walk that reads on undisturbed is served from rows read ahead, a statement (and its read
  // transaction) for many of its batches.
  int64_t read = limit;
  std::string header;
  if (limit > 0 && cache_.ServeRows(folder, ids, after_id, limit, batch, rows, read, header)) {
    cache_.StartBatch(folder, batch);
    return S_OK;
  }
  sqlite3_stmt* st = Stmt((*texts)[ids.size()].c_str());
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, folder);
  sqlite3_bind_int64(st, 2, after_id);
  sqlite3_bind_int64(st, 3, read);
  for (size_t k = 0; k < ids.size(); ++k) sqlite3_bind_int64(st, static_cast<int>(k + 4), ids[k]);
  if (read > 0) {
    batch.reserve(static_cast<size_t>(std::min<int64_t>(read, 1000)));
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
  if (limit > 0) cache_.KeepRows(folder, ids, after_id, read, limit, batch, rows, std::move(header));
  cache_.StartBatch(folder, batch);
  return S_OK;
}

bool StoreDb::TakeFromBatch(int64_t key, MessageRecord& out) {
  if (!cache_.InBatch(key)) return false;
  std::string header;
  if (!cache_.BatchCurrent(header)) {
    StoreTxn snapshot(*this, false);
    if (FAILED(snapshot.Status()) || !cache_.UpdateBatch(std::move(header))) return false;
    if (!cache_.BatchRead()) {
      // The batch's range of rows in one statement, in the snapshot the version came from.
      const auto [low, high] = cache_.BatchRows();
      sqlite3_stmt* all = Stmt(
          "SELECT 0, m.id, m.folder, p.tag, p.value, m.ekey FROM messages m LEFT JOIN mprops p ON p.msg=m.id "
          "WHERE m.folder=?1 AND m.id BETWEEN ?2 AND ?3 "
          "UNION ALL SELECT 1, r.rownum, NULL, NULL, r.props, m.ekey FROM messages m JOIN recipients r ON r.msg=m.id "
          "WHERE m.folder=?1 AND m.id BETWEEN ?2 AND ?3");
      StmtScope scope{all};
      sqlite3_bind_int64(all, 1, cache_.BatchFolder());
      sqlite3_bind_int64(all, 2, low);
      sqlite3_bind_int64(all, 3, high);
      int rc;
      while ((rc = sqlite3_step(all)) == SQLITE_ROW) AddMessageRow(all, cache_.BatchMessage(sqlite3_column_int64(all, 5)));
      if (rc != SQLITE_DONE) {
        cache_.ForgetBatch();
        return false;
      }
      cache_.MarkBatchRead();
    }
    snapshot.Commit();  // ignored on purpose: it only ends the read snapshot
  }
  if (!cache_.TakeBatchMessage(key, out)) return false;
  out.recipients_read = true;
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

HRESULT StoreDb::DeleteMessageRows(const char* sql, int64_t msg) {
  sqlite3_stmt* del = Stmt(sql);
  StmtScope scope{del};
  sqlite3_bind_int64(del, 1, msg);
  return sqlite3_step(del) == SQLITE_DONE ? S_OK : E_FAIL;
}

HRESULT StoreDb::WriteProps(int64_t msg, const PropMap& props, PropWrite how) {
  if (how == PropWrite::kReplaceAll) {
    if (FAILED(DeleteMessageRows("DELETE FROM mprops WHERE msg=?", msg))) return Fail("write a message");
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
    if (FAILED(DeleteMessageRows("DELETE FROM recipients WHERE msg=?", m.id))) return Fail("write recipients");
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
    if (FAILED(DeleteMessageRows("DELETE FROM attachments WHERE msg=?", m.id))) return Fail("write attachments");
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
    if (FAILED(hr = FolderExists(m.folder))) return hr;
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

HRESULT StoreDb::FolderExists(int64_t folder) {
  sqlite3_stmt* st = Stmt("SELECT 1 FROM folders WHERE id=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, folder);
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) return S_OK;
  if (rc != SQLITE_DONE) return Fail("find a folder");
  last_error_ = "The folder no longer exists.";
  return MAPI_E_OBJECT_DELETED;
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
  std::string header;
  if (cache_.FindCount(folder, out, header)) return S_OK;  // a table asks at every batch
  sqlite3_stmt* st = Stmt("SELECT messages FROM folder_counts WHERE folder=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, folder);
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail("count messages");
  out = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  cache_.KeepCount(folder, out, std::move(header));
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

}  // namespace platform
