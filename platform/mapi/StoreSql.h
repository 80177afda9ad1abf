// What the parts of a message store's SQLite side share: statement scopes, property maps in
// blobs, folder name keys, repeated statement texts and the default folders.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/mapi/PropValue.h"

namespace platform {

// Resets a cached statement when the scope ends, whatever path it takes.
struct StmtScope {
  sqlite3_stmt* st;
  ~StmtScope() {
    if (st) {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  }
};

// A folder's name as its siblings are compared by: ASCII letters upper-cased.
std::string UpperName(std::string s);
std::string EncodeMap(const PropMap& m);
PropMap DecodeMap(sqlite3_stmt* st, int col);
std::string RandomBytes(size_t n);

// Statement texts that repeat one item up to kMaxInList times (the texts stay, so their prepared
// statements are cached by address like every other): [n] is `head`, then `item` n times
// separated by commas, then `tail`.
constexpr size_t kMaxInList = 32;
std::vector<std::string>* RepeatedTexts(const char* head, const char* item, const char* tail);
// Up to kMaxInList columns of messages: `head` (numbered parameters), then the table
// w(pid) of n column numbers as the next parameters, then `tail`. The columns are joined as rows
// of values rather than tested with "pid IN (...)", which builds a temporary table at every run.
std::vector<std::string>* ColumnListTexts(const char* head, const char* tail);

// Default folders of a new store: role, name, container class.
struct DefaultFolderName {
  const char* role;
  const char* name;
  const char* container_class;
};
inline constexpr DefaultFolderName kDefaultFolders[] = {
    {"deleted", "Deleted Items", "IPF.Note"}, {"inbox", "Inbox", "IPF.Note"},
    {"outbox", "Outbox", "IPF.Note"},         {"sent", "Sent Items", "IPF.Note"},
    {"drafts", "Drafts", "IPF.Note"},         {"calendar", "Calendar", "IPF.Appointment"},
    {"contacts", "Contacts", "IPF.Contact"},  {"journal", "Journal", "IPF.Journal"},
    {"notes", "Notes", "IPF.StickyNote"},     {"tasks", "Tasks", "IPF.Task"},
};

}  // namespace platform
