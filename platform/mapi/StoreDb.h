// One message store as one SQLite database (WAL, shared safely by several processes):
// folders, messages with their properties, recipients and attachments, and a change log that
// other processes can follow. Every change is one transaction, so a crash never loses or
// duplicates a message.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mapi/StoreCache.h"
#include "platform/mapi/StoreRecords.h"

namespace platform {

// Folder numbers of a new store.
enum : int64_t { kRootFolder = 1, kIpmSubtree = 2 };

class StoreDb {
 public:
  // The store at `path`, shared by everything of this process that opens it. Creates it with
  // its default folders when `create` is set and it does not exist. nullptr when it cannot be
  // opened (`error` says why).
  static std::shared_ptr<StoreDb> Open(const std::filesystem::path& path, bool create,
                                       const std::string& display_name, std::string* error = nullptr);
  ~StoreDb();
  // Whether anything of this process still holds the store at `path` open.
  static bool IsOpen(const std::filesystem::path& path);

  const std::string& Uid() const { return uid_; }
  // Gives the store a new identity (a file copied from another store); its entry IDs change.
  HRESULT Rekey();
  const std::filesystem::path& Path() const { return path_; }
  std::string EntryIdOf(EntryKind kind, int64_t folder, int64_t key) const;
  std::string StoreEntryId() const { return EntryIdOf(EntryKind::kStore, 0, 0); }
  std::string FolderEntryId(int64_t folder) const { return EntryIdOf(EntryKind::kFolder, folder, folder); }
  // Decodes an entry ID of this store; nullopt for another store's or a malformed one.
  std::optional<EntryId> Parse(const void* bytes, size_t size) const;

  // Every call below locks the store; a failing SQLite call returns MAPI_E_CALL_FAILED or
  // MAPI_E_DISK_ERROR with the SQLite text in LastError(). A user of Handle() locks it too: the
  // connection is opened without SQLite's own locking.
  std::recursive_mutex& Mutex() { return mu_; }
  std::string LastError() const { return last_error_; }

  // Store properties (display name, default folder numbers, anything set on the store).
  HRESULT GetStoreProps(PropMap& out);
  HRESULT SetStoreProps(const PropMap& changes, const std::vector<ULONG>& deletes);
  int64_t DefaultFolder(const char* role);  // "inbox", "outbox", "sent", "deleted", ...

  // Folders.
  HRESULT GetFolder(int64_t id, FolderRecord& out);  // MAPI_E_NOT_FOUND when it is gone
  HRESULT ListChildren(int64_t parent, std::vector<FolderRecord>& out);
  HRESULT CreateFolder(int64_t parent, const std::string& name, const std::string& comment, bool open_if_exists,
                       int64_t& out);  // MAPI_E_COLLISION when a child has the name in any case
  HRESULT SetFolderProps(int64_t id, const PropMap& changes, const std::vector<ULONG>& deletes);
  HRESULT DeleteFolder(int64_t parent, int64_t id, ULONG flags);
  HRESULT CountMessages(int64_t folder, int64_t& total, int64_t& unread);

  // Messages.
  HRESULT FindMessage(int64_t key, int64_t& id, int64_t& folder);
  HRESULT LoadMessage(int64_t id, MessageRecord& out);  // properties only
  // The same by entry ID key, with the recipients read from the same snapshot.
  HRESULT LoadMessageByKey(int64_t key, MessageRecord& out);
  HRESULT LoadRecipients(MessageRecord& m);
  HRESULT LoadAttachments(MessageRecord& m);
  HRESULT SaveMessage(MessageRecord& m);  // inserts when m.id == 0
  HRESULT MessageExists(int64_t id, int64_t folder, bool& exists);
  // Whether `folder` holds a message with this PR_INTERNET_MESSAGE_ID and PR_MESSAGE_SIZE.
  HRESULT HasMessageWithId(int64_t folder, const std::string& message_id, int64_t size, bool& found);
  // The entry ID key of a message still in `folder`; MAPI_E_NOT_FOUND when it left.
  HRESULT MessageKey(int64_t id, int64_t folder, int64_t& key);
  // S_OK when the folder is there, else MAPI_E_OBJECT_DELETED (inside the caller's transaction,
  // which writes into it).
  HRESULT FolderExists(int64_t folder);
  // Writes one property of a saved message at once (the read flag).
  HRESULT UpdateMessageProp(int64_t id, const Prop& p);
  // (row number, entry ID key) of a folder's messages after `after_id`, or at and before
  // `before_or_at` going backwards, in row order (live keyset reading).
  using IdKey = std::pair<int64_t, int64_t>;
  HRESULT NextMessages(int64_t folder, int64_t after_id, int64_t limit, std::vector<IdKey>& out);
  HRESULT PrevMessages(int64_t folder, int64_t before_or_at, int64_t limit, std::vector<IdKey>& out);
  // The folder's messages, kept with every write (one lookup); those up to a row number, counted.
  HRESULT FolderMessageCount(int64_t folder, int64_t& out);
  HRESULT CountMessagesUpTo(int64_t folder, int64_t up_to_id, int64_t& out);
  HRESULT AllMessageIds(int64_t folder, std::vector<int64_t>& out);
  // The asked properties of one message (by property ID); missing ones are left out.
  HRESULT ReadMessageColumns(int64_t id, const std::vector<ULONG>& ids, PropMap& out);
  // The next messages as NextMessages(folder, after_id, limit) gives them, with their columns
  // `ids` (by property ID), in one statement: rows[k] receives batch[k]'s. MAPI_E_TOO_COMPLEX
  // when the columns do not fit one statement (the caller then reads message by message).
  HRESULT ReadNextRows(int64_t folder, int64_t after_id, int64_t limit, const std::vector<ULONG>& ids,
                       std::vector<IdKey>& batch, std::vector<PropMap>& rows);
  HRESULT ReadAllMessageProps(int64_t id, PropMap& out);

  // Moves or copies messages (entry IDs of this store, all in `from`) into `to` of this store.
  HRESULT MoveCopyWithin(int64_t from, const std::vector<std::string>& eids, int64_t to, bool move);
  // Resolves entry IDs of messages in `from` to their row numbers and entry ID keys
  // (MAPI_E_NOT_FOUND when one is not there).
  HRESULT ResolveMessages(int64_t from, const std::vector<std::string>& eids, std::vector<int64_t>& ids,
                          std::vector<int64_t>* keys = nullptr);
  // Whole messages for a copy into another store, and their insertion there.
  HRESULT ExportMessages(const std::vector<int64_t>& ids, std::vector<MessageRecord>& out);
  // `log` false: the caller logs the change itself (a copy within the store).
  HRESULT ImportMessages(int64_t to, std::vector<MessageRecord>& msgs, bool log = true);
  HRESULT DeleteMessageIds(int64_t from, const std::vector<int64_t>& ids);

  // Saves a new message as delivered mail: the change log records it as new mail too.
  HRESULT SaveNewMail(MessageRecord& m);

  // The change log: the sequence number of its last record, and the records after `after`.
  // Records of several messages (moves, copies, deletions) carry no entry ID; their detail holds
  // the message keys (old key and new key per message for moves and copies).
  HRESULT LastChange(int64_t& seq);
  // Keeps the last `keep` records of the change log, at least one (followers further behind
  // miss the rest).
  void TrimChangeLog(int64_t keep);
  HRESULT ReadChanges(int64_t after, int64_t limit, std::vector<ChangeRecord>& out);

  // A move of whole messages into another store, safe against a crash at any point and against
  // other programs changing the source meanwhile. In the source, one transaction reads the
  // messages (entry IDs of messages in `from`) and records an intent naming them and the target;
  // the copies and a record naming them are committed in the target; then, under the source's
  // write lock, the originals still in `from` as they were read leave it with the intent. A
  // message another program moved, deleted or changed (a read flag, a save) since it was read
  // keeps that program's doing: a changed one stays in `from`, its copy leaves the target (the
  // intent then first records which copies must go), and the move gives
  // MAPI_W_PARTIAL_COMPLETION. MAPI_E_NOT_FOUND, with nothing moved, when a message is not in
  // `from` when the move begins (or is named twice). A move found unfinished (its process
  // gone) is finished or undone by Recover.
  static HRESULT MoveToStore(const std::shared_ptr<StoreDb>& src, int64_t from, const std::vector<std::string>& eids,
                             const std::shared_ptr<StoreDb>& dst, int64_t to);
  // Finishes or undoes the moves between stores that a process left unfinished (it ended in
  // the middle), from either side, each as its record stands once its lock is held (another
  // process may be recovering it too). Moves still running are left alone.
  void Recover();

  // Appends one record to the change log (inside the caller's transaction when one is open).
  void LogChange(ULONG event, ULONG obj_type, const std::string& eid, const std::string& parent,
                 const std::string& old_eid, const std::string& old_parent, const std::string& detail = "");

  // Transactions (BEGIN IMMEDIATE, or a deferred read), usually through a StoreTxn guard.
  // A Begin inside an open transaction only joins it: its Commit commits nothing, the outermost
  // Commit commits all. A Rollback at any depth undoes the whole outer transaction and ends it;
  // the outer level's later Commit then finds none and returns S_OK with nothing committed, so
  // a caller whose inner step failed must return that failure at once (every caller does).
  HRESULT Begin(bool write = true);
  HRESULT Commit();
  void Rollback();

  // The raw connection, for the benchmark's plain-SQLite comparison (under Mutex()).
  sqlite3* Handle() { return db_; }

 private:
  StoreDb() = default;
  HRESULT Init(const std::filesystem::path& path, bool create, const std::string& display_name);
  sqlite3_stmt* Stmt(const char* sql);
  HRESULT Fail(const char* what);
  HRESULT Exec(const char* sql);
  // SaveMessage, and for SaveNewMail the new-mail record of the change log with it.
  HRESULT SaveLogged(MessageRecord& m, bool new_mail);
  // Appends records to the change log in one statement (as LogChange).
  void LogChanges(const std::vector<ChangeRecord>& records);
  // How a message's property rows are written: into a message that has none yet, in place of
  // all it has, or over those of the same property IDs (the others stay).
  enum class PropWrite { kNew, kReplaceAll, kMerge };
  HRESULT WriteProps(int64_t msg, const PropMap& props, PropWrite how);
  // Runs `sql`, a DELETE of one message's rows in a table with the message's row number as its
  // one parameter; E_FAIL leaves SQLite's error for Fail to report.
  HRESULT DeleteMessageRows(const char* sql, int64_t msg);
  // `replace_all`: the message's rows are deleted first (unset for a new message, which has none).
  HRESULT WriteRecipients(const MessageRecord& m, bool replace_all);
  HRESULT WriteAttachments(const MessageRecord& m, bool replace_all);
  int64_t NewKey();
  void ForgetMoveIn(const std::string& token);
  // Deletes a move's intent in this store (the source); false when the statement failed.
  bool ForgetMoveOut(const std::string& token);
  // Finishes or undoes the move `token` from this store (the source), as Recover does, and
  // nothing else: a store's recovery of the moves into it calls this of the source.
  void RecoverMoveOut(const std::string& token);
  // A move between stores as its intent in the source records it (see MoveToStore).
  struct PendingMove;
  // SQLite's number that changes whenever another connection commits to the store (-1 when
  // it cannot be read).
  int64_t DataVersion();
  // The intent of the move `token` as it stands; `found` false when there is none.
  HRESULT ReadMoveOut(const std::string& token, PendingMove& move, bool& found);
  // The last steps of a move whose copies are committed in `dst`: the originals still in the
  // source folder leave it; the copies of those gone meanwhile leave `dst`; the records go.
  static HRESULT FinishMove(StoreDb& src, StoreDb& dst, PendingMove& move);
  // Deletes messages by row number from whichever folder holds them (none that is gone).
  HRESULT DeleteMessagesAnywhere(const std::vector<int64_t>& ids);
  // The messages of the last batch a contents table read, read whole at the first open of one
  // of them: a pass opens the messages of its batch one by one. `key`'s record is handed out
  // (and forgotten) when the batch is still as read; false sends the open to the store.
  bool TakeFromBatch(int64_t key, MessageRecord& out);
  // Creates the tables of a new store, or brings an older store's to this version's.
  HRESULT PrepareSchema();
  HRESULT AddMoveColumns();
  // An older store's change log, numbered through SQLite's sequence table, into one without it,
  // in a transaction of its own before the others of the opening.
  HRESULT MoveOlderChangeLog();

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  std::string uid_;
  std::recursive_mutex mu_;
  std::unordered_map<const char*, sqlite3_stmt*> stmts_;
  std::string last_error_;
  int txn_depth_ = 0;
  bool txn_write_ = false;  // whether the outermost transaction open is a write
  int64_t next_key_ = 0;    // the next entry ID key of the current run; 0 before the first
  int64_t run_end_ = 0;     // where the current run of keys ends
  StoreCache cache_;              // folders and the batch read ahead, while current
  bool batch_moving_ = false;    // a move within the store, which forgets only what it moves
};

}  // namespace platform
