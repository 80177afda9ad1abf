// What one connection to a store keeps of what it read (folders, and the messages of the batch a
// contents table read last), and whether that is still what the file holds. Kept reads are
// served only while no other connection committed since they were found current: an unchanged
// WAL index header says so without a statement; otherwise SQLite's data version, which only
// another connection's commit changes, decides. A commit of this connection that wrote is
// followed through the header, so a pass's moves keep what it holds current without a read of the
// data version; one that wrote nothing is not, since another connection's commit may be what
// moved the header then.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/mapi/StoreRecords.h"

namespace platform {

class StoreCache {
 public:
  // A moment of the file that something kept was found current at: the WAL index header then
  // (empty when it could not be read as a known layout) and the data version read after it.
  struct Mark {
    std::string wal;
    int64_t version = -1;
  };
  // What a commit of this connection started from, read under its write lock.
  struct CommitStart {
    std::string wal;
    int64_t writes = -1;  // pages this connection had written to the file
  };
  enum class Freshness { kCurrent, kStale, kUnknown };
  using IdKey = std::pair<int64_t, int64_t>;  // row number, entry ID key

  StoreCache() = default;
  ~StoreCache() { Detach(); }
  StoreCache(const StoreCache&) = delete;
  StoreCache& operator=(const StoreCache&) = delete;
  // The connection it serves; Detach before that connection closes.
  void Attach(sqlite3* db) { db_ = db; }
  void Detach();

  // The WAL index header as it is now: its 48 bytes when both copies agree and are of the layout
  // known here (version, initialised, checksum); empty otherwise, which means "read afresh".
  std::string WalIndexHeader();
  // The same test on the two copies of the header as the index's first 96 bytes hold them.
  static bool IsKnownHeader(const unsigned char* copies);

  // Whether `mark` is still current by the header alone; `header` receives the header read.
  bool Unchanged(const Mark& mark, std::string& header);
  // Whether another connection committed since `mark`, by the data version (read in the read
  // transaction open, if any); `mark` becomes `header` (read before that transaction began, so
  // that a commit between the two only makes the next check read the version again) and the
  // version read. kUnknown when SQLite could not tell; the mark is then cleared.
  Freshness Update(Mark& mark, std::string header);

  // Folders. CheckFolders empties them when another connection committed since they were last
  // found current; FALSE when that could not be told (they are then forgotten).
  bool CheckFolders();
  const FolderRecord* FindFolder(int64_t id) const;
  void KeepFolder(const FolderRecord& f) { folders_[f.id] = f; }
  void ForgetFolders();

  // The batch a contents table read last, whose messages are read whole at the first open of
  // one of them.
  void StartBatch(int64_t folder, const std::vector<IdKey>& batch);
  bool InBatch(int64_t key) const;
  int64_t BatchFolder() const { return batch_folder_; }
  // Lowest and highest row number of the batch (not empty when InBatch found a key).
  std::pair<int64_t, int64_t> BatchRows() const;
  bool BatchRead() const { return batch_read_; }
  // Whether the batch's messages are read and still current by the header; `header` as Unchanged.
  bool BatchCurrent(std::string& header) { return batch_read_ && Unchanged(batch_mark_, header); }
  // After BatchCurrent said no, inside the read transaction the batch is then read from: whether
  // the messages kept may still be served (stale ones are forgotten); FALSE when unknown.
  bool UpdateBatch(std::string header);
  MessageRecord& BatchMessage(int64_t key) { return batch_messages_[key]; }
  void MarkBatchRead() { batch_read_ = true; }
  // Hands out `key`'s message, forgotten here; FALSE when it was not read.
  bool TakeBatchMessage(int64_t key, MessageRecord& out);
  void ForgetBatchMessage(int64_t key) { batch_messages_.erase(key); }
  void ForgetBatch();

  // Rows of a contents table read forward beyond those asked, and folders' message counts, each
  // served only while no commit at all (this connection's included) came since the header read
  // before the statement that found them, and never inside a transaction.
  //
  // Before a forward read of `limit` (> 0) rows after row `after`: TRUE when kept rows serve it
  // (`batch` and `rows` then hold them). Otherwise `read` is the number of rows to read, more than
  // asked when this read continues one that no commit followed, and `header` the header to hand
  // to KeepRows.
  bool ServeRows(int64_t folder, const std::vector<ULONG>& ids, int64_t after, int64_t limit, std::vector<IdKey>& batch,
                 std::vector<PropMap>& rows, int64_t& read, std::string& header);
  // After the statement read up to `read` rows after `after` into `batch` and `rows`: those
  // beyond `limit` are kept for the next read, and taken out.
  void KeepRows(int64_t folder, const std::vector<ULONG>& ids, int64_t after, int64_t read, int64_t limit,
                std::vector<IdKey>& batch, std::vector<PropMap>& rows, std::string header);
  bool FindCount(int64_t folder, int64_t& count, std::string& header);
  void KeepCount(int64_t folder, int64_t count, std::string header);

  // Around this connection's outermost commit of a write transaction.
  CommitStart BeforeCommit();
  void AfterCommit(const CommitStart& start);

 private:
  int64_t PagesWritten() const;
  // The header, or empty (no rows or counts served) while a transaction is open.
  std::string HeaderOutsideTransaction();
  bool InWalMode();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* version_ = nullptr;      // PRAGMA data_version, kept prepared
  volatile void* wal_index_ = nullptr;  // SQLite's mapping of the WAL index, while the connection lives
  std::unordered_map<int64_t, FolderRecord> folders_;
  Mark folders_mark_;
  int64_t batch_folder_ = 0;
  std::vector<IdKey> batch_;
  std::unordered_map<int64_t, MessageRecord> batch_messages_;  // by key, not yet handed out
  bool batch_read_ = false;
  Mark batch_mark_;

  struct RowsAhead {
    int64_t folder = 0;
    std::vector<ULONG> ids;
    int64_t after = -1;  // the row a read continuing this one starts after
    std::vector<IdKey> batch;
    std::vector<PropMap> rows;
    size_t next = 0;      // the first kept row not yet served
    int64_t read = 0;     // rows the last statement asked for
    bool to_end = false;  // that statement reached the folder's end
    std::string wal;      // the header before that statement
  };
  RowsAhead ahead_;
  std::unordered_map<int64_t, int64_t> counts_;
  std::string counts_wal_;
};

}  // namespace platform
