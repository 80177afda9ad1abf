// The records a message store reads and writes (entry IDs, folders, messages with their
// recipients and attachments, change log records), their byte forms, and property values in
// SQLite columns.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/mapi/PropValue.h"

namespace platform {

// Entry IDs of the stand-in, 40 bytes: 4 flag bytes, the store's 16-byte UID, the kind (2 bytes),
// a variant (2 bytes, ignored when opening), the folder number (8 bytes) and the object key
// (8 bytes). A message's key is unique in its store and changes when it moves, so within a
// folder the last 8 bytes identify a message.
enum class EntryKind : uint16_t { kStore = 1, kFolder = 2, kMessage = 3 };

struct EntryId {
  std::string store_uid;  // 16 bytes
  EntryKind kind = EntryKind::kStore;
  uint16_t variant = 0;
  int64_t folder = 0;
  int64_t key = 0;

  std::string Encode() const;
  static std::optional<EntryId> Decode(const void* bytes, size_t size);
};
constexpr size_t kEntryIdSize = 40;
// The 40 bytes of an entry ID, written in place: every row of a contents table has one.
std::string EncodeEntryId(const std::string& uid, EntryKind kind, uint16_t variant, int64_t folder, int64_t key);

struct MessageRecord;

struct AttachRecord {
  LONG num = 0;
  PropMap props;                              // PR_ATTACH_DATA_BIN among them
  std::shared_ptr<MessageRecord> embedded;    // ATTACH_EMBEDDED_MSG
};

// A message as an open IMessage holds it until SaveChanges.
struct MessageRecord {
  int64_t id = 0;      // row number; 0 until first saved (and for embedded messages)
  int64_t folder = 0;
  int64_t key = 0;     // entry ID key
  PropMap props;
  bool recipients_loaded = false;
  bool attachments_loaded = false;
  // Read with the properties when the message was opened (not yet loaded: a save leaves them).
  bool recipients_read = false;
  std::vector<PropMap> recipients;            // each with PR_ROWID
  std::vector<AttachRecord> attachments;
  ULONG next_rowid = 0;
  LONG next_attach = 0;
};
void EncodeMessage(const MessageRecord& m, std::string& out);
bool DecodeMessage(const std::string& in, size_t& pos, MessageRecord& m);

struct FolderRecord {
  int64_t id = 0;
  int64_t parent = 0;
  PropMap props;  // PR_DISPLAY_NAME, PR_CONTAINER_CLASS, PR_FOLDER_TYPE and whatever was set
};

// One record of a store's change log.
struct ChangeRecord {
  int64_t seq = 0;
  ULONG event = 0;     // fnev* value
  ULONG obj_type = 0;  // MAPI_FOLDER, MAPI_MESSAGE
  std::string eid, parent, old_eid, old_parent;
  std::string detail;  // new mail: message flags (4 bytes) and class; bulk records: message keys
};

// Binds a property value into a statement parameter and reads one back from a column. Without
// `copy` the statement uses the value's own bytes, which must stay until it is reset.
void BindPropValue(sqlite3_stmt* st, int index, const Prop& p, bool copy = true);
void ReadPropValue(sqlite3_stmt* st, int col, Prop& p);

}  // namespace platform
