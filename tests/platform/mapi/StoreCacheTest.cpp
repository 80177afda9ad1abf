// What a store connection keeps of its reads is served only while it is what the file holds:
// another connection's commit, even one landing at once after a commit of this connection,
// makes the next read a fresh one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/mapi/MapiCore.h"
#include "platform/mapi/StoreCache.h"
#include "platform/mapi/StoreDb.h"
#include "support/TestRoot.h"

using platform::StoreCache;

namespace {

sqlite3* OpenFile(const std::filesystem::path& path, const char* journal) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  const std::string mode = std::string("PRAGMA synchronous=NORMAL; PRAGMA journal_mode=") + journal;
  EXPECT_EQ(sqlite3_exec(db, mode.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  return db;
}

void Exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

// Two connections to one file: `ours` with the cache, `other` as another program writes.
class StoreCacheTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const auto path = root_.Path() / "cache.db";
    ours_ = OpenFile(path, GetParam());
    Exec(ours_, "CREATE TABLE t(x)");
    other_ = OpenFile(path, GetParam());
    cache_.Attach(ours_);
  }
  void TearDown() override {
    cache_.Detach();
    sqlite3_close(other_);
    sqlite3_close(ours_);
  }
  // Keeps folder 7 and the batch's message with key 70, both found current now.
  void KeepBoth() {
    ASSERT_TRUE(cache_.CheckFolders());
    platform::FolderRecord f;
    f.id = 7;
    cache_.KeepFolder(f);
    cache_.StartBatch(3, {{70, 70}});
    std::string header;
    Exec(ours_, "BEGIN");
    ASSERT_TRUE(cache_.UpdateBatch(header = cache_.WalIndexHeader()));
    cache_.BatchMessage(70).id = 70;
    cache_.MarkBatchRead();
    Exec(ours_, "COMMIT");
  }
  bool FolderServed() { return cache_.CheckFolders() && cache_.FindFolder(7) != nullptr; }
  bool BatchServed() {
    std::string header;
    if (!cache_.BatchCurrent(header)) {
      Exec(ours_, "BEGIN");
      const bool known = cache_.UpdateBatch(std::move(header));
      Exec(ours_, "COMMIT");
      if (!known) return false;
    }
    platform::MessageRecord m;
    return cache_.TakeBatchMessage(70, m);
  }

  zbtest::ScopedTestRoot root_;
  sqlite3* ours_ = nullptr;
  sqlite3* other_ = nullptr;
  StoreCache cache_;
};

TEST_P(StoreCacheTest, KeptReadsAreServedUntilAnotherConnectionCommits) {
  KeepBoth();
  EXPECT_TRUE(FolderServed());
  Exec(other_, "BEGIN IMMEDIATE; COMMIT");  // wrote nothing
  EXPECT_TRUE(FolderServed());
  Exec(ours_, "INSERT INTO t VALUES(1)");  // this connection's own commit
  EXPECT_TRUE(FolderServed());
  EXPECT_TRUE(BatchServed());
  KeepBoth();
  Exec(other_, "INSERT INTO t VALUES(2)");
  EXPECT_FALSE(FolderServed());
  EXPECT_FALSE(BatchServed());
}

// Another connection's commit forced into the moment between a commit of this connection and
// the look at the header that follows it, for a transaction that wrote and one that did not.
TEST_P(StoreCacheTest, ACommitRightAfterOursIsNeverTakenForOurs) {
  struct Case {
    const char* ours;  // the transaction's statements
    bool other_commits;
  };
  const Case cases[] = {{"", false},
                        {"", true},
                        {"DELETE FROM t WHERE x=-1", true},  // a write that changes nothing
                        {"INSERT INTO t VALUES(3)", false},
                        {"INSERT INTO t VALUES(4)", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("ours: '") + c.ours + "', another commit: " + (c.other_commits ? "yes" : "no"));
    KeepBoth();
    Exec(ours_, "BEGIN IMMEDIATE");
    if (*c.ours) Exec(ours_, c.ours);
    const StoreCache::CommitStart start = cache_.BeforeCommit();
    Exec(ours_, "COMMIT");
    if (c.other_commits) Exec(other_, "INSERT INTO t VALUES(9)");
    cache_.AfterCommit(start);
    EXPECT_EQ(FolderServed(), !c.other_commits);
    EXPECT_EQ(BatchServed(), !c.other_commits);
  }
}

// Rows read ahead of a contents table and folders' counts are served only to a read that
// continues undisturbed: any commit, this connection's own included (a pass moving what it read),
// an open transaction, or a read from elsewhere makes the read a statement again.
TEST_P(StoreCacheTest, RowsReadAheadAndCountsServeOnlyAnUndisturbedWalk) {
  const bool wal = std::string(GetParam()) == "WAL";
  using Rows = std::vector<platform::PropMap>;
  using Batch = std::vector<StoreCache::IdKey>;
  const std::vector<ULONG> columns = {PROP_ID(PR_SUBJECT)};
  // What a statement reading `n` rows after row `after` of a folder of 100 gives.
  auto Statement = [](int64_t after, int64_t n, Batch& batch, Rows& rows) {
    batch.clear();
    rows.clear();
    for (int64_t id = after + 1; id <= std::min<int64_t>(after + n, 100); ++id) {
      batch.emplace_back(id, id * 10);
      rows.emplace_back()[PROP_ID(PR_SUBJECT)] = platform::Prop::String(PR_SUBJECT, "row " + std::to_string(id));
    }
  };
  // One read of 10 rows after `after`, as the store makes it; whether kept rows served it.
  auto Read = [&](int64_t folder, const std::vector<ULONG>& ids, int64_t after, Batch& batch, Rows& rows) {
    int64_t read = 0;
    std::string header;
    if (cache_.ServeRows(folder, ids, after, 10, batch, rows, read, header)) return true;
    Statement(after, read, batch, rows);
    cache_.KeepRows(folder, ids, after, read, 10, batch, rows, std::move(header));
    return false;
  };
  struct Case {
    const char* what;
    std::function<void()> between;
    int64_t folder;  // of the next read
    int64_t after;   // the row the next read starts after; -1: where the walk is
    bool rows_served, count_served;  // in WAL mode
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, 3, -1, true, true},
      {"another connection's empty transaction", [&] { Exec(other_, "BEGIN IMMEDIATE; COMMIT"); }, 3, -1, true, true},
      {"another connection's commit", [&] { Exec(other_, "INSERT INTO t VALUES(1)"); }, 3, -1, false, false},
      {"this connection's commit", [&] { Exec(ours_, "INSERT INTO t VALUES(2)"); }, 3, -1, false, false},
      {"an open transaction", [&] { Exec(ours_, "BEGIN"); }, 3, -1, false, false},
      {"a read of another folder", [] {}, 4, -1, false, false},
      {"a read elsewhere in the folder", [] {}, 3, 50, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Batch batch;
    Rows rows;
    // A walk from the start: its second statement reads twice what it asks, so the third read
    // is served from what that statement read ahead. Folder 3's count is kept meanwhile.
    EXPECT_FALSE(Read(3, columns, 0, batch, rows));
    EXPECT_FALSE(Read(3, columns, 10, batch, rows));
    ASSERT_EQ(batch.size(), 10u);
    EXPECT_EQ(batch.back().first, 20);
    int64_t count = 0;
    std::string header;
    cache_.FindCount(3, count, header);
    cache_.KeepCount(3, 100, header);
    c.between();
    const int64_t after = c.after < 0 ? 20 : c.after;
    EXPECT_EQ(Read(c.folder, columns, after, batch, rows), wal && c.rows_served);
    ASSERT_EQ(batch.size(), 10u);
    EXPECT_EQ(batch.front().first, after + 1);
    EXPECT_EQ(rows.front()[PROP_ID(PR_SUBJECT)].s, "row " + std::to_string(after + 1));
    count = 0;
    EXPECT_EQ(cache_.FindCount(c.folder, count, header), wal && c.count_served);
    EXPECT_EQ(count, wal && c.count_served ? 100 : 0);
    if (sqlite3_get_autocommit(ours_) == 0) Exec(ours_, "COMMIT");
  }

  // An undisturbed walk reads more at each statement, up to a bound, and its end is served too.
  Batch batch;
  Rows rows;
  int statements = 0, rows_read = 0;
  for (int64_t after = 0;;) {
    statements += !Read(3, columns, after, batch, rows);
    if (batch.empty()) break;
    rows_read += static_cast<int>(batch.size());
    after = batch.back().first;
  }
  EXPECT_EQ(rows_read, 100);
  EXPECT_EQ(statements, wal ? 4 : 11);  // rows 10, 20, 40, then 80 that reach the end
}

INSTANTIATE_TEST_SUITE_P(Journals, StoreCacheTest, ::testing::Values("WAL", "DELETE"));

// The header is taken only in the layout it was written for: a copy torn by a commit, another
// layout version, a wrong checksum or an index not yet set up each mean a fresh read.
TEST(StoreCacheHeaderTest, OnlyAKnownWholeHeaderIsTaken) {
  zbtest::ScopedTestRoot root;
  const auto path = root.Path() / "header.db";
  sqlite3* db = OpenFile(path, "WAL");
  Exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1)");
  unsigned char live[96];
  {
    std::ifstream shm(path.string() + "-shm", std::ios::binary);
    ASSERT_TRUE(shm.read(reinterpret_cast<char*>(live), sizeof live));
  }
  StoreCache cache;
  cache.Attach(db);
  const std::string header = cache.WalIndexHeader();
  ASSERT_EQ(header.size(), 48u);
  EXPECT_EQ(0, std::memcmp(header.data(), live, 48));
  EXPECT_TRUE(StoreCache::IsKnownHeader(live));
  struct Damage {
    const char* what;
    size_t at;
    unsigned char flip;  // bits changed
    bool both_copies;
  };
  const Damage damages[] = {{"torn", 56, 0xFF, false},        {"layout version", 0, 0x01, true},
                            {"checksum", 44, 0x5A, true},     {"a counted field", 16, 0x77, true},
                            {"not initialised", 12, 0x01, true}};
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    unsigned char copy[96];
    std::memcpy(copy, live, sizeof copy);
    copy[d.at] ^= d.flip;
    if (d.both_copies) copy[48 + d.at] = copy[d.at];
    EXPECT_FALSE(StoreCache::IsKnownHeader(copy));
  }
  cache.Detach();
  sqlite3_close(db);
}

// The store itself, raced: another connection renames a folder again and again while the store
// makes transactions that write nothing and transactions that write, and reads the folder back
// after each. No read may give a name older than one whose commit had ended before it began.
TEST(StoreCacheRaceTest, NoFolderReadMissesACommitEndedBeforeIt) {
  zbtest::ScopedTestRoot root;
  const auto path = root.Path() / "raced.pst";
  auto db = platform::StoreDb::Open(path, true, "Raced");
  ASSERT_NE(db, nullptr);
  int64_t folder = 0;
  ASSERT_EQ(db->CreateFolder(platform::kIpmSubtree, "name 0", "", false, folder), S_OK);
  platform::MessageRecord m;
  m.folder = folder;
  ASSERT_EQ(db->SaveMessage(m), S_OK);

  std::atomic<int> renamed{0};
  std::atomic<bool> stop{false};
  std::thread renamer([&] {
    sqlite3* other = OpenFile(path, "WAL");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "UPDATE folders SET props=? WHERE id=?", -1, &st, nullptr), SQLITE_OK);
    for (int n = 1; !stop.load(); ++n) {
      platform::PropMap props;
      props[PROP_ID(PR_DISPLAY_NAME)] = platform::Prop::String(PR_DISPLAY_NAME, "name " + std::to_string(n));
      std::string blob;
      platform::EncodeProps(props, blob);
      sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 2, folder);
      ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
      sqlite3_reset(st);
      renamed.store(n);
      // Paced, so that a rename lands now between two of the store's commits, now right after one.
      std::this_thread::sleep_for(std::chrono::microseconds(n % 50));
    }
    sqlite3_finalize(st);
    sqlite3_close(other);
  });
  int stale = 0, reads = 0;
  std::string failed;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int k = 0; failed.empty() && std::chrono::steady_clock::now() < until; ++k) {
    const int committed = renamed.load();
    // Every other transaction writes nothing.
    const HRESULT hr = k % 2 == 0 ? db->DeleteMessageIds(folder, {})
                                  : db->UpdateMessageProp(m.id, platform::Prop::Long(PR_MESSAGE_FLAGS, k));
    platform::FolderRecord f;
    if (FAILED(hr) || FAILED(db->GetFolder(folder, f))) {
      failed = db->LastError();
      break;
    }
    const int seen = std::stoi(f.props[PROP_ID(PR_DISPLAY_NAME)].s.substr(5));
    stale += seen < committed;
    ++reads;
  }
  stop.store(true);
  renamer.join();
  EXPECT_EQ(failed, "");
  EXPECT_EQ(stale, 0) << "of " << reads << " reads";
  EXPECT_GT(renamed.load(), 100);
}

}  // namespace
