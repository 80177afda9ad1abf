// The schema of a message store: its tables, and what an older store gets when it is first opened.
#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "platform/mapi/MapiDefs.h"
#include "platform/mapi/StoreDb.h"
#include "platform/mapi/StoreSql.h"
#include "platform/mapi/StoreTxn.h"

namespace platform {

namespace {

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

// A move between stores records the copies it made (in the target) and how far it got, which
// copies must go and the digests of the messages it copied (in the source): columns an older
// store's tables are given.
struct AddedColumn {
  const char* table;
  const char* name;
  const char* definition;
};
constexpr AddedColumn kMoveColumns[] = {{"moves_out", "state", "INTEGER NOT NULL DEFAULT 0"},
                                        {"moves_out", "gone", "BLOB"},
                                        {"moves_out", "digests", "BLOB"},
                                        {"moves_in", "copies", "BLOB"}};

}  // namespace

HRESULT StoreDb::AddMoveColumns() {
  for (const AddedColumn& c : kMoveColumns) {
    bool present = false;
    {
      sqlite3_stmt* st = Stmt("SELECT 1 FROM pragma_table_info(?1) WHERE name=?2");
      StmtScope scope{st};
      sqlite3_bind_text(st, 1, c.table, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, c.name, -1, SQLITE_STATIC);
      present = sqlite3_step(st) == SQLITE_ROW;
    }
    const std::string add = std::string("ALTER TABLE ") + c.table + " ADD COLUMN " + c.name + " " + c.definition;
    if (!present && sqlite3_exec(db_, add.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail("add to its record of moves");
      return MAPI_E_CORRUPT_STORE;
    }
  }
  return S_OK;
}

HRESULT StoreDb::PrepareSchema() {
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail("schema");
    return MAPI_E_CORRUPT_STORE;
  }
  if (HRESULT hr = AddMoveColumns(); FAILED(hr)) return hr;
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
  return S_OK;
}

HRESULT StoreDb::MoveOlderChangeLog() {
  bool sequenced = false;
  {
    sqlite3_stmt* older =
        Stmt("SELECT 1 FROM sqlite_master WHERE type='table' AND name='changes' AND sql LIKE '%AUTOINCREMENT%'");
    StmtScope scope{older};
    sequenced = sqlite3_step(older) == SQLITE_ROW;
  }
  if (!sequenced) return S_OK;
  std::string why;
  {
    StoreTxn txn(*this);
    if (FAILED(txn.Status())) return MAPI_E_DISK_ERROR;
    if (sqlite3_exec(db_, kChangesWithoutSequence, nullptr, nullptr, nullptr) == SQLITE_OK) return txn.Commit();
    why = sqlite3_errmsg(db_);
  }
  // A log that cannot be read whole (a damaged page) starts afresh after the last number that
  // can be read, so that the store stays as readable as it was: the log only serves followers.
  // SQLite writes nothing more in a transaction that met a damaged page, so the new log is made
  // in one of its own, which leaves the old table aside under another name unread (dropping it
  // would read its pages).
  int64_t last = 0;
  {
    sqlite3_stmt* st = Stmt("SELECT seq FROM sqlite_sequence WHERE name='changes'");
    StmtScope scope{st};
    if (sqlite3_step(st) == SQLITE_ROW) last = sqlite3_column_int64(st, 0);
  }
  {
    sqlite3_stmt* st = Stmt("SELECT seq FROM changes ORDER BY seq");
    StmtScope scope{st};
    while (sqlite3_step(st) == SQLITE_ROW) last = std::max<int64_t>(last, sqlite3_column_int64(st, 0));
  }
  StoreTxn txn(*this);
  if (FAILED(txn.Status())) return MAPI_E_DISK_ERROR;
  const std::string fresh =
      "CREATE TABLE changes_moved(seq INTEGER PRIMARY KEY, event INTEGER NOT NULL, objtype INTEGER NOT NULL, "
      "eid BLOB, parent BLOB, old_eid BLOB, old_parent BLOB, detail BLOB);"
      "INSERT INTO changes_moved(seq, event, objtype) SELECT " + std::to_string(last) + ", 0, 0 WHERE " +
      std::to_string(last) + " > 0;"
      "ALTER TABLE changes RENAME TO changes_unreadable;"
      "ALTER TABLE changes_moved RENAME TO changes;";
  if (sqlite3_exec(db_, fresh.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail("move its change log");
    return MAPI_E_CORRUPT_STORE;
  }
  const HRESULT hr = txn.Commit();
  if (SUCCEEDED(hr))
    last_error_ = "The message store's change log could not be read whole (" + why +
                  "); it goes on afresh after number " + std::to_string(last) + ".";
  return hr;
}

}  // namespace platform
