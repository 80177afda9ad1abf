// Benchmark of the MAPI stand-in against plain SQLite on the same store database: a folder of
// 100,000 messages read through a contents table in batches of 100, and a tenth of them moved in
// one CopyMessages, twice. The reading's floor reads the same columns of a folder filled alike
// in one joined statement (bench/JoinedRead.h); the old floor, shown beside it for a round,
// reads keyset batches of 100 with a statement per message and column; each floor on a
// connection of its own, opened cold. Whichever side moves second finds its cache dropped by
// the other's commit, so the move runs in both orders (ours first, then the floor first, each on
// the next tenth) and the ratio of the sums, in which each side moved once first and once
// second, is the one that does not depend on order. Each figure on the clock and in CPU time;
// the plain statements run at the store's own durability. Checks that every reading read every message with the same values, and that
// after the moves every message is in the folder its move sent it to (or left it in), once,
// by its subject.
//   mapi_contents [MESSAGES] [--break-check]   (default 100000, at least 20;
//                                               --break-check: ours moves one message less)
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/JoinedRead.h"
#include "bench/ResultCheck.h"
#include "bench/Stopwatch.h"
#include "bench/StoreDurability.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "platform/mapi/PropValue.h"
#include "platform/win/MachineRoot.h"

namespace {


LPMAPIFOLDER MakeFolder(LPMAPIFOLDER parent, const char* name, int64_t* id) {
  LPMAPIFOLDER f = nullptr;
  std::string n = name;
  parent->CreateFolder(FOLDER_GENERIC, n.data(), nullptr, nullptr, OPEN_IF_EXISTS, &f);
  SizedSPropTagArray(1, tags) = {1, {PR_ENTRYID}};
  ULONG c = 0;
  LPSPropValue v = nullptr;
  f->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &c, &v);
  std::memcpy(id, v[0].Value.bin.lpb + 24, 8);  // the folder number of the entry ID
  MAPIFreeBuffer(v);
  return f;
}

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// Fills a folder with messages (subject, delivery time, flags) in one transaction.
void Fill(sqlite3* db, int64_t folder, int count) {
  std::mt19937_64 gen(static_cast<uint64_t>(folder) * 7919);
  Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
  sqlite3_stmt *msg = nullptr, *prop = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO messages(folder, ekey) VALUES(?, ?)", -1, &msg, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO mprops(msg, pid, tag, value) VALUES(?, ?, ?, ?)", -1, &prop, nullptr);
  for (int k = 0; k < count; ++k) {
    sqlite3_bind_int64(msg, 1, folder);
    sqlite3_bind_int64(msg, 2, static_cast<int64_t>(gen() >> 1) | 1);
    Check(sqlite3_step(msg), db);
    sqlite3_reset(msg);
    const int64_t id = sqlite3_last_insert_rowid(db);
    const std::string subject = "Message number " + std::to_string(k);
    auto put = [&](ULONG tag, auto bind) {
      sqlite3_bind_int64(prop, 1, id);
      sqlite3_bind_int64(prop, 2, PROP_ID(tag));
      sqlite3_bind_int64(prop, 3, tag);
      bind();
      Check(sqlite3_step(prop), db);
      sqlite3_reset(prop);
    };
    put(PR_SUBJECT, [&] { sqlite3_bind_text(prop, 4, subject.c_str(), -1, SQLITE_TRANSIENT); });
    put(PR_MESSAGE_DELIVERY_TIME, [&] { sqlite3_bind_int64(prop, 4, 127000000000000000LL + k * 10000000LL); });
    put(PR_MESSAGE_FLAGS, [&] { sqlite3_bind_int64(prop, 4, 1); });
  }
  sqlite3_finalize(msg);
  sqlite3_finalize(prop);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// The low bit of the message's key in its entry ID, which both readings digest.
int64_t KeyBit(const char* entryId, size_t size) { return size >= 40 ? entryId[32] & 1 : -1; }

// The floor's reading: the folder in one joined statement, the key with the columns.
size_t JoinedFloorRead(sqlite3* db, int64_t folder, zbbench::ValueDigest& digest) {
  size_t rows = 0;
  zbbench::JoinedRead(
      db, folder, {PR_SUBJECT, PR_MESSAGE_DELIVERY_TIME},
      [&](sqlite3_stmt* row) {
        char entry_id[40] = {};
        const int64_t ekey = sqlite3_column_int64(row, 3);
        std::memcpy(entry_id + 32, &ekey, 8);
        digest.Add(PROP_ID(PR_ENTRYID), KeyBit(entry_id, sizeof entry_id));
        if (sqlite3_column_type(row, 1) != SQLITE_NULL) digest.Add(PROP_ID(PR_SUBJECT), zbbench::TextColumn(row, 1));
        if (sqlite3_column_type(row, 2) != SQLITE_NULL)
          digest.Add(PROP_ID(PR_MESSAGE_DELIVERY_TIME), int64_t(sqlite3_column_int64(row, 2)));
        ++rows;
      },
      "m.ekey");
  return rows;
}

// The old floor's reading: keyset batches of 100, a statement per message and column.
size_t PlainRead(sqlite3* db, int64_t folder, zbbench::ValueDigest& digest) {
  sqlite3_stmt *page = nullptr, *col = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, ekey FROM messages WHERE folder=? AND id>? ORDER BY id LIMIT 100", -1, &page, nullptr);
  sqlite3_prepare_v2(db, "SELECT tag, value FROM mprops WHERE msg=? AND pid=?", -1, &col, nullptr);
  int64_t last = 0;
  size_t rows = 0;
  for (;;) {
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_bind_int64(page, 1, folder);
    sqlite3_bind_int64(page, 2, last);
    std::vector<std::pair<int64_t, int64_t>> batch;
    while (sqlite3_step(page) == SQLITE_ROW) batch.emplace_back(sqlite3_column_int64(page, 0), sqlite3_column_int64(page, 1));
    sqlite3_reset(page);
    for (const auto& [id, ekey] : batch) {
      char entry_id[40] = {};
      std::memcpy(entry_id + 32, &ekey, 8);
      digest.Add(PROP_ID(PR_ENTRYID), KeyBit(entry_id, sizeof entry_id));
      for (ULONG pid : {PROP_ID(PR_SUBJECT), PROP_ID(PR_MESSAGE_DELIVERY_TIME)}) {
        sqlite3_bind_int64(col, 1, id);
        sqlite3_bind_int64(col, 2, pid);
        if (sqlite3_step(col) == SQLITE_ROW) {
          if (pid == PROP_ID(PR_SUBJECT))
            digest.Add(pid, std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(col, 1)),
                                             size_t(sqlite3_column_bytes(col, 1))));
          else
            digest.Add(pid, int64_t(sqlite3_column_int64(col, 1)));
        }
        sqlite3_reset(col);
      }
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    rows += batch.size();
    if (batch.empty()) break;
    last = batch.back().first;
  }
  sqlite3_finalize(page);
  sqlite3_finalize(col);
  return rows;
}

// The same move with plain statements: find each message by its key, give it the new folder
// and a new key, all in one transaction.
void PlainMove(sqlite3* db, const std::vector<int64_t>& keys, int64_t to) {
  sqlite3_stmt *find = nullptr, *upd = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, folder FROM messages WHERE ekey=?", -1, &find, nullptr);
  sqlite3_prepare_v2(db, "UPDATE messages SET folder=?, ekey=? WHERE id=?", -1, &upd, nullptr);
  std::mt19937_64 gen(static_cast<uint64_t>(to) * 104729);  // new keys of their own for each target
  Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
  for (int64_t key : keys) {
    sqlite3_bind_int64(find, 1, key);
    Check(sqlite3_step(find), db);
    const int64_t id = sqlite3_column_int64(find, 0);
    sqlite3_reset(find);
    sqlite3_bind_int64(upd, 1, to);
    sqlite3_bind_int64(upd, 2, static_cast<int64_t>(gen() >> 1) | 1);
    sqlite3_bind_int64(upd, 3, id);
    Check(sqlite3_step(upd), db);
    sqlite3_reset(upd);
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_finalize(find);
  sqlite3_finalize(upd);
}

// 100000 as "100,000", as the table's rows say it.
std::string Thousands(int n) {
  std::string digits = std::to_string(n);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
  return digits;
}

}  // namespace

int main(int argc, char** argv) {
  const bool breakCheck = zbbench::TakeBreakCheck(argc, argv);
  const int kMessages = argc > 1 ? std::atoi(argv[1]) : 100000, kMoved = kMessages / 10;
  if (kMessages < 20) {
    std::fprintf(stderr, "usage: mapi_contents [MESSAGES] [--break-check]   (MESSAGES at least 20)\n");
    return 2;
  }
  char tmpl[] = "/tmp/zbbench-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) return 1;
  platform::MachineRoot::Use(dir);
  platform::Profiles::Create("Bench", "Bench User", "bench@example.com", true);
  platform::ProfileInfo info;
  platform::Profiles::Load("Bench", info);
  MAPIInitialize(nullptr);
  LPMAPISESSION session = nullptr;
  char name[] = "Bench";
  MAPILogonEx(0, name, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION, &session);
  LPMAPITABLE stores = nullptr;
  session->GetMsgStoresTable(0, &stores);
  LPSRowSet rows = nullptr;
  stores->QueryRows(1, 0, &rows);
  LPMDB store = nullptr;
  const SBinary& seid = rows->aRow[0].lpProps[4].Value.bin;
  session->OpenMsgStore(0, seid.cb, reinterpret_cast<LPENTRYID>(seid.lpb), nullptr, MDB_WRITE, &store);
  FreeProws(rows);
  stores->Release();
  LPUNKNOWN unk = nullptr;
  ULONG type = 0;
  store->OpenEntry(0, nullptr, nullptr, MAPI_MODIFY, &type, &unk);
  auto* root = static_cast<LPMAPIFOLDER>(unk);
  int64_t big_id = 0, plain_id = 0, target_id[2] = {}, plain_target_id[2] = {};
  LPMAPIFOLDER big = MakeFolder(root, "Big", &big_id);
  LPMAPIFOLDER plain = MakeFolder(root, "Plain", &plain_id);
  LPMAPIFOLDER target[2] = {MakeFolder(root, "Target", &target_id[0]), MakeFolder(root, "Target 2", &target_id[1])};
  LPMAPIFOLDER plain_target[2] = {MakeFolder(root, "PlainTarget", &plain_target_id[0]),
                                  MakeFolder(root, "PlainTarget 2", &plain_target_id[1])};

  const std::filesystem::path storeFile = platform::Profiles::StoreFile(info.stores[0].path);
  sqlite3* db = nullptr;
  sqlite3_open(storeFile.c_str(), &db);
  sqlite3_busy_timeout(db, 30000);
  const std::string durability = zbbench::UseStoreDurability(db, storeFile);
  std::printf("Filling two folders with %d messages each...\n", kMessages);
  Fill(db, big_id, kMessages);
  Fill(db, plain_id, kMessages);
  // The moving floor's connection starts as cold as the store's.
  sqlite3_db_release_memory(db);

  // Reading through the contents table.
  const zbbench::Stopwatch readWatch;
  LPMAPITABLE table = nullptr;
  big->GetContentsTable(0, &table);
  SizedSPropTagArray(3, cols) = {3, {PR_ENTRYID, PR_SUBJECT, PR_MESSAGE_DELIVERY_TIME}};
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  size_t read = 0;
  zbbench::ValueDigest mapi_digest, joined_digest, plain_digest;
  std::vector<std::string> first_ids;  // those of the two moves, in the table's order
  for (;;) {
    LPSRowSet batch = nullptr;
    table->QueryRows(100, 0, &batch);
    const ULONG n = batch->cRows;
    for (ULONG r = 0; r < n; ++r) {
      const SPropValue* props = batch->aRow[r].lpProps;
      const SBinary& eid = props[0].Value.bin;
      const auto* key = reinterpret_cast<const char*>(eid.lpb);
      if (first_ids.size() < static_cast<size_t>(2 * kMoved)) first_ids.emplace_back(key, eid.cb);
      mapi_digest.Add(PROP_ID(PR_ENTRYID), KeyBit(key, eid.cb));
      if (props[1].ulPropTag == PR_SUBJECT)
        mapi_digest.Add(PROP_ID(PR_SUBJECT), std::string_view(props[1].Value.lpszA));
      if (props[2].ulPropTag == PR_MESSAGE_DELIVERY_TIME) {
        const FILETIME& ft = props[2].Value.ft;
        mapi_digest.Add(PROP_ID(PR_MESSAGE_DELIVERY_TIME),
                        int64_t(uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime));
      }
    }
    read += n;
    FreeProws(batch);
    if (n == 0) break;
  }
  table->Release();
  const zbbench::Timing mapi_read = readWatch.Elapsed();
  // Each floor on a connection of its own, opened cold, at the store's durability.
  size_t joined_read = 0, plain_read = 0;
  const zbbench::Timing sql_read = zbbench::TimedOnOwnConnection(
      storeFile, [&](sqlite3* reader) { joined_read = JoinedFloorRead(reader, plain_id, joined_digest); });
  const zbbench::Timing old_sql_read = zbbench::TimedOnOwnConnection(
      storeFile, [&](sqlite3* reader) { plain_read = PlainRead(reader, plain_id, plain_digest); });

  // Two moves of a tenth each in one CopyMessages: ours first, then the floor first.
  HRESULT hr[2] = {};
  zbbench::Timing mapi_move[2], sql_move[2];
  for (int round = 0; round < 2; ++round) {
    std::vector<SBinary> bins;
    for (size_t k = size_t(round * kMoved); k < size_t((round + 1) * kMoved) && k < first_ids.size(); ++k)
      bins.push_back({static_cast<ULONG>(first_ids[k].size()), reinterpret_cast<LPBYTE>(first_ids[k].data())});
    if (breakCheck && !bins.empty()) bins.pop_back();
    ENTRYLIST list{static_cast<ULONG>(bins.size()), bins.data()};
    std::vector<int64_t> keys;
    {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT ekey FROM messages WHERE folder=? ORDER BY id LIMIT ?", -1, &st, nullptr);
      sqlite3_bind_int64(st, 1, plain_id);
      sqlite3_bind_int(st, 2, kMoved);
      while (sqlite3_step(st) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(st, 0));
      sqlite3_finalize(st);
    }
    auto ours = [&] {
      const zbbench::Stopwatch watch;
      hr[round] = big->CopyMessages(&list, nullptr, target[round], 0, nullptr, MESSAGE_MOVE);
      mapi_move[round] = watch.Elapsed();
    };
    auto floor = [&] {
      const zbbench::Stopwatch watch;
      PlainMove(db, keys, plain_target_id[round]);
      sql_move[round] = watch.Elapsed();
    };
    if (round == 0) {
      ours();
      floor();
    } else {
      floor();
      ours();
    }
  }

  std::printf("(plain SQLite at %s; s: on the clock, cpu: CPU seconds of the process)\n", durability.c_str());
  std::printf("%-54s %9s %9s %6s %9s %9s %6s\n", "work", "MAPI s", "SQLite s", "ratio", "MAPI cpu", "SQLite cpu",
              "ratio");
  const std::string read_work = "read " + Thousands(kMessages) + " messages in batches of 100";
  const std::string move_work = "move " + Thousands(kMoved) + " messages in one CopyMessages";
  auto line = [](const std::string& work, const zbbench::Timing& ours, const zbbench::Timing& floor) {
    std::printf("%-54s %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f\n", work.c_str(), ours.seconds, floor.seconds,
                ours.seconds / floor.seconds, ours.cpu, floor.cpu, ours.cpu / floor.cpu);
  };
  line(read_work + ", joined floor", mapi_read, sql_read);
  line(read_work + ", old floor", mapi_read, old_sql_read);
  line(move_work + ", ours first", mapi_move[0], sql_move[0]);
  line(move_work + ", floor first", mapi_move[1], sql_move[1]);
  line(move_work + ", both orders", mapi_move[0] + mapi_move[1], sql_move[0] + sql_move[1]);
  std::printf("(rows read: %zu through MAPI, %zu joined, %zu old; move results 0x%08x, 0x%08x)\n", read, joined_read,
              plain_read, static_cast<unsigned>(hr[0]), static_cast<unsigned>(hr[1]));

  zbbench::ResultChecks checks;
  checks.Expect(read == size_t(kMessages), "%zu of the %d messages read through MAPI", read, kMessages);
  checks.Expect(joined_read == size_t(kMessages), "%zu of the %d messages read by the joined floor", joined_read,
                kMessages);
  checks.Expect(plain_read == size_t(kMessages), "%zu of the %d messages read by the old floor", plain_read, kMessages);
  checks.Expect(mapi_digest.Value() == joined_digest.Value(),
                "the values read through MAPI differ from those the joined floor read");
  checks.Expect(plain_digest.Value() == joined_digest.Value(),
                "the values the old floor read differ from those the joined floor read");
  for (int round = 0; round < 2; ++round)
    checks.Expect(SUCCEEDED(hr[round]), "move %d returned 0x%08x", round + 1, static_cast<unsigned>(hr[round]));
  // Message k (its subject "Message number k", the k-th of the fill) moved by the first move,
  // by the second, or left where it was. Ours is looked for in every folder but the floor's;
  // the plain statements write only the floor's.
  for (const auto& [what, source, targets, others] :
       {std::tuple{"the moves through MAPI", big_id, target_id, plain_target_id},
        std::tuple{"the plain moves", plain_id, plain_target_id, target_id}}) {
    std::vector<std::pair<std::string, int64_t>> expected;
    for (int k = 0; k < kMessages; ++k)
      expected.emplace_back("Message number " + std::to_string(k),
                            k < kMoved ? targets[0] : k < 2 * kMoved ? targets[1] : source);
    zbbench::Whereabouts found = source == big_id
        ? zbbench::WhereEach(db, PR_SUBJECT, {plain_id, others[0], others[1]})
        : zbbench::WhereEach(db, PR_SUBJECT, {plain_id, targets[0], targets[1]}, true);
    zbbench::ExpectEachInPlace(checks, std::string("after ") + what, expected, found);
  }

  sqlite3_close(db);
  for (IUnknown* o : std::initializer_list<IUnknown*>{big, plain, target[0], target[1], plain_target[0],
                                                       plain_target[1], root, store, session})
    o->Release();
  MAPIUninitialize();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return checks.ExitCode();
}
