// The reads a store connection keeps and the tests that tell whether they are still current.
#include "platform/mapi/StoreCache.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

// The WAL index header (SQLite's "wal-index header", 48 bytes, kept twice at the start of the
// shared index): the layout version at byte 0, a counter that every commit raises at byte 8, the
// "initialised" flag at byte 12, and at byte 40 a checksum of the first 40 bytes in the machine's
// own byte order.
constexpr size_t kHeader = 48;
constexpr uint32_t kKnownLayout = 3007000;

uint32_t Word(const unsigned char* p, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, p + at, sizeof v);
  return v;
}

bool ChecksumHolds(const unsigned char* h) {
  uint32_t s1 = 0, s2 = 0;
  for (size_t at = 0; at < 40; at += 8) {
    s1 += Word(h, at) + s2;
    s2 += Word(h, at + 4) + s1;
  }
  return s1 == Word(h, 40) && s2 == Word(h, 44);
}

uint32_t ChangeCounter(const std::string& header) {
  return Word(reinterpret_cast<const unsigned char*>(header.data()), 8);
}

}  // namespace

bool StoreCache::IsKnownHeader(const unsigned char* copies) {
  const unsigned char* first = copies;
  return std::memcmp(first, copies + kHeader, kHeader) == 0 && Word(first, 0) == kKnownLayout && first[12] == 1 &&
         ChecksumHolds(first);
}

std::string StoreCache::WalIndexHeader() {
  if (wal_index_ == nullptr) {
    // Mapped only in WAL mode, where SQLite keeps the index and unmaps it at the close: a mapping
    // made for a file in another mode would be nobody's to end.
    if (db_ == nullptr || !InWalMode()) return std::string();
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr || file->pMethods->iVersion < 2 ||
        file->pMethods->xShmMap == nullptr)
      return std::string();
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK || region == nullptr) return std::string();
    wal_index_ = region;
  }
  // A commit writes the second copy first: read first copy first, the two agree only when no
  // commit was writing them meanwhile. Read into the stack, as a pass asks at every message.
  const volatile unsigned char* shared = static_cast<const volatile unsigned char*>(wal_index_);
  unsigned char copies[2 * kHeader];
  for (size_t k = 0; k < kHeader; ++k) copies[k] = shared[k];
  std::atomic_thread_fence(std::memory_order_acquire);
  for (size_t k = kHeader; k < 2 * kHeader; ++k) copies[k] = shared[k];
  if (!IsKnownHeader(copies)) return std::string();
  return std::string(reinterpret_cast<const char*>(copies), kHeader);
}

void StoreCache::Detach() {
  sqlite3_finalize(version_);
  version_ = nullptr;
  wal_index_ = nullptr;
  db_ = nullptr;
}

bool StoreCache::InWalMode() {
  sqlite3_stmt* st = nullptr;
  bool wal = false;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* mode = sqlite3_column_text(st, 0);
    wal = mode != nullptr && std::strcmp(reinterpret_cast<const char*>(mode), "wal") == 0;
  }
  sqlite3_finalize(st);
  return wal;
}

bool StoreCache::Unchanged(const Mark& mark, std::string& header) {
  header = WalIndexHeader();
  return !header.empty() && header == mark.wal;
}

StoreCache::Freshness StoreCache::Update(Mark& mark, std::string header) {
  // A read snapshot taken before the header was read may be older than the header says: the
  // header then vouches for nothing, and the next check reads the version again.
  if (db_ != nullptr && sqlite3_txn_state(db_, "main") == SQLITE_TXN_READ) header.clear();
  int64_t version = -1;
  if (version_ == nullptr && db_ != nullptr)
    sqlite3_prepare_v3(db_, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &version_, nullptr);
  if (version_ != nullptr && sqlite3_step(version_) == SQLITE_ROW) version = sqlite3_column_int64(version_, 0);
  if (version_ != nullptr) sqlite3_reset(version_);
  if (version < 0) {
    mark = Mark();
    return Freshness::kUnknown;
  }
  const bool stale = version != mark.version;
  mark.wal = std::move(header);
  mark.version = version;
  return stale ? Freshness::kStale : Freshness::kCurrent;
}

bool StoreCache::CheckFolders() {
  std::string header;
  if (Unchanged(folders_mark_, header)) return true;
  const Freshness f = Update(folders_mark_, std::move(header));
  if (f != Freshness::kCurrent) folders_.clear();
  return f != Freshness::kUnknown;
}

const FolderRecord* StoreCache::FindFolder(int64_t id) const {
  auto kept = folders_.find(id);
  return kept == folders_.end() ? nullptr : &kept->second;
}

void StoreCache::ForgetFolders() {
  folders_.clear();
  folders_mark_.wal.clear();
}

void StoreCache::StartBatch(int64_t folder, const std::vector<IdKey>& batch) {
  ForgetBatch();
  batch_folder_ = folder;
  batch_ = batch;
}

bool StoreCache::InBatch(int64_t key) const {
  return std::any_of(batch_.begin(), batch_.end(), [key](const IdKey& b) { return b.second == key; });
}

std::pair<int64_t, int64_t> StoreCache::BatchRows() const {
  const auto [low, high] = std::minmax_element(batch_.begin(), batch_.end());
  return {low->first, high->first};
}

bool StoreCache::UpdateBatch(std::string header) {
  const Freshness f = Update(batch_mark_, std::move(header));
  if (f != Freshness::kCurrent) {
    batch_messages_.clear();
    batch_read_ = false;
  }
  return f != Freshness::kUnknown;
}

bool StoreCache::TakeBatchMessage(int64_t key, MessageRecord& out) {
  auto found = batch_messages_.find(key);
  if (found == batch_messages_.end() || found->second.id == 0) return false;
  out = std::move(found->second);
  batch_messages_.erase(found);
  return true;
}

void StoreCache::ForgetBatch() {
  batch_messages_.clear();
  batch_read_ = false;
}

std::string StoreCache::HeaderOutsideTransaction() {
  // Inside a transaction the connection may see its own writes, which move no header, or a
  // snapshot older than the header.
  return db_ != nullptr && sqlite3_get_autocommit(db_) ? WalIndexHeader() : std::string();
}

bool StoreCache::ServeRows(int64_t folder, const std::vector<ULONG>& ids, int64_t after, int64_t limit,
                           std::vector<IdKey>& batch, std::vector<PropMap>& rows, int64_t& read, std::string& header) {
  read = limit;
  header = HeaderOutsideTransaction();
  const bool continues = !header.empty() && header == ahead_.wal && ahead_.folder == folder && ahead_.after == after &&
                         ahead_.ids == ids;
  if (!continues) {
    ahead_ = RowsAhead();
    return false;
  }
  const size_t left = ahead_.rows.size() - ahead_.next;
  if (left < static_cast<size_t>(limit) && !ahead_.to_end) {
    // Twice the rows of the last statement, up to a bound: a walk that commits between its reads
    // (a pass moving what it read) never gets here and reads no more than it asks.
    constexpr int64_t kMostAhead = 256;
    read = std::max(limit, std::min(2 * ahead_.read, kMostAhead));
    return false;
  }
  const size_t n = std::min(left, static_cast<size_t>(limit));
  batch.assign(ahead_.batch.begin() + ahead_.next, ahead_.batch.begin() + ahead_.next + n);
  rows.assign(std::make_move_iterator(ahead_.rows.begin() + ahead_.next),
              std::make_move_iterator(ahead_.rows.begin() + ahead_.next + n));
  ahead_.next += n;
  if (n > 0) ahead_.after = batch.back().first;
  return true;
}

void StoreCache::KeepRows(int64_t folder, const std::vector<ULONG>& ids, int64_t after, int64_t read, int64_t limit,
                          std::vector<IdKey>& batch, std::vector<PropMap>& rows, std::string header) {
  ahead_ = RowsAhead();
  if (header.empty()) return;
  ahead_.folder = folder;
  ahead_.ids = ids;
  ahead_.read = read;
  ahead_.to_end = static_cast<int64_t>(batch.size()) < read;
  ahead_.wal = std::move(header);
  if (static_cast<int64_t>(batch.size()) > limit) {
    ahead_.batch.assign(batch.begin() + limit, batch.end());
    ahead_.rows.assign(std::make_move_iterator(rows.begin() + limit), std::make_move_iterator(rows.end()));
    batch.resize(static_cast<size_t>(limit));
    rows.resize(static_cast<size_t>(limit));
  }
  ahead_.after = batch.empty() ? after : batch.back().first;
}

bool StoreCache::FindCount(int64_t folder, int64_t& count, std::string& header) {
  header = HeaderOutsideTransaction();
  if (header.empty() || header != counts_wal_) {
    counts_.clear();
    counts_wal_.clear();
    return false;
  }
  auto kept = counts_.find(folder);
  if (kept == counts_.end()) return false;
  count = kept->second;
  return true;
}

void StoreCache::KeepCount(int64_t folder, int64_t count, std::string header) {
  if (header.empty()) return;
  if (header != counts_wal_) {
    counts_.clear();
    counts_wal_ = std::move(header);
  }
  counts_[folder] = count;
}

int64_t StoreCache::PagesWritten() const {
  int current = 0, highest = 0;
  if (sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0) != SQLITE_OK) return -1;
  return current;
}

StoreCache::CommitStart StoreCache::BeforeCommit() {
  CommitStart start;
  if (folders_mark_.wal.empty() && !batch_read_) return start;  // nothing kept to follow the commit with
  start.wal = WalIndexHeader();
  start.writes = PagesWritten();
  return start;
}

void StoreCache::AfterCommit(const CommitStart& start) {
  // `start` was read under this transaction's write lock, so no other commit came between it
  // and this one. A commit that wrote pages raised the header's counter by one; a header one
  // further is then this commit's alone, and what was current at `start` (and survived this
  // transaction's writes) is current now. A commit that wrote nothing left the header as it was:
  // a header one further is another connection's, and nothing is followed.
  if (start.wal.empty() || start.writes < 0) return;
  const int64_t writes = PagesWritten();
  if (writes <= start.writes) return;
  const std::string after = WalIndexHeader();
  if (after.empty() || ChangeCounter(after) != ChangeCounter(start.wal) + 1) return;
  if (folders_mark_.wal == start.wal) folders_mark_.wal = after;
  if (batch_read_ && batch_mark_.wal == start.wal) batch_mark_.wal = after;
}

}  // namespace platform
