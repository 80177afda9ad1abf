// Helpers the parts of a message store's SQLite side share.
#include "platform/mapi/StoreSql.h"

#include <unistd.h>

#include <random>

namespace platform {

// Bytes outside a-z pass unchanged, including those of multi-byte UTF-8 characters, and the locale
// plays no part.
std::string UpperName(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string EncodeMap(const PropMap& m) {
  std::string out;
  EncodeProps(m, out);
  return out;
}

PropMap DecodeMap(sqlite3_stmt* st, int col) {
  PropMap m;
  const void* data = sqlite3_column_blob(st, col);
  std::string bytes = data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(st, col)) : "";
  size_t pos = 0;
  DecodeProps(bytes, pos, m);
  return m;
}

std::string RandomBytes(size_t n) {
  // Each thread seeds its own generator at its first call, so no lock is needed.
  static thread_local std::mt19937_64 gen{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
  std::string out;
  while (out.size() < n) {
    uint64_t v = gen();
    // Each draw yields up to eight bytes: for n = 10 the second gives two and the rest of it is
    // dropped.
    for (int k = 0; k < 8 && out.size() < n; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  return out;
}

std::vector<std::string>* RepeatedTexts(const char* head, const char* item, const char* tail) {
  // One slot extra, so that the index is the item count; slot 0 stays an empty string.
  auto* texts = new std::vector<std::string>(kMaxInList + 1);
  for (size_t n = 1; n <= kMaxInList; ++n) {
    std::string& t = (*texts)[n];
    t = head;
    for (size_t k = 0; k < n; ++k) t += (k ? "," : "") + std::string(item);
    t += tail;
  }
  return texts;
}

std::vector<std::string>* ColumnListTexts(const char* head, const char* tail) {
  // For two columns this yields `head`, then "w(pid) AS (VALUES(?),(?)) ", then `tail`. The
  // temporary strings live until the call returns, and RepeatedTexts copies their characters.
  return RepeatedTexts((std::string(head) + "w(pid) AS (VALUES").c_str(), "(?)", (std::string(") ") + tail).c_str());
}

}  // namespace platform
