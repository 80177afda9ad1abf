// The strongest floors' reading of a folder: its messages in row order with the columns asked,
// each column a look-up by message and property ID joined to the folder's index, in one
// statement and one read transaction. Against a statement per message and column it costs a
// fifth to a half less; against a joined statement per batch of 100, some 10% less.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/MapiCore.h"

namespace zbbench {

// `visit` gets the statement on each row: the row number in column 0, the values in columns 1
// and on (NULL where a message lacks one), then the columns of the message's own row named in
// `rowColumns` ("m.ekey"). A failing statement ends the benchmark.
template <typename Visit>
void JoinedRead(sqlite3* db, int64_t folder, const std::vector<ULONG>& columns, Visit visit,
                std::string_view rowColumns = {}) {
  std::string sql = "SELECT m.id", joins;
  for (size_t k = 0; k < columns.size(); ++k) {
    const std::string p = "p" + std::to_string(k);
    sql += ", " + p + ".value";
    joins += " LEFT JOIN mprops " + p + " ON " + p + ".msg=m.id AND " + p + ".pid=" + std::to_string(PROP_ID(columns[k]));
  }
  if (!rowColumns.empty()) sql += ", " + std::string(rowColumns);
  sql += " FROM messages m" + joins + " WHERE m.folder=? ORDER BY m.id";
  sqlite3_stmt* read = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &read, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(read, 1, folder);
    rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(read)) == SQLITE_ROW) {
      visit(read);
      rc = SQLITE_OK;
    }
    sqlite3_finalize(read);
    if (rc == SQLITE_DONE) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// A text column of the row `visit` gets; empty when NULL.
inline std::string_view TextColumn(sqlite3_stmt* row, int column) {
  const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return std::string_view(value ? value : "", size_t(sqlite3_column_bytes(row, column)));
}

}  // namespace zbbench
