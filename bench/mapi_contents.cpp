// Benchmark of the MAPI stand-in against plain SQLite on the same store database: a folder of
// 100,000 messages read through a contents table in batches of 100, and 10,000 of them moved in
// one CopyMessages. Prints each figure beside the plain-SQLite figure and their ratio; the plain
// statements run at the store's own durability. Checks that both read every message and the same
// values, and that both moves left every message in the folder it was moved to.
//   mapi_contents [MESSAGES] [--break-check]   (default 100000, a tenth of them moved;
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
#include <vector>

#include "bench/ResultCheck.h"
#include "bench/StoreDurability.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "platform/mapi/PropValue.h"
#include "platform/win/MachineRoot.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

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

// The same reading with plain statements: keyset batches of 100, two columns per row.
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
  std::mt19937_64 gen(7);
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
  const int kMessages = argc > 1 ? std::atoi(argv[1]) : 100000, kMoved = std::max(1, kMessages / 10);
  if (kMessages <= 0) {
    std::fprintf(stderr, "usage: mapi_contents [MESSAGES] [--break-check]\n");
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
  int64_t big_id = 0, plain_id = 0, target_id = 0, plain_target_id = 0;
  LPMAPIFOLDER big = MakeFolder(root, "Big", &big_id);
  LPMAPIFOLDER plain = MakeFolder(root, "Plain", &plain_id);
  LPMAPIFOLDER target = MakeFolder(root, "Target", &target_id);
  LPMAPIFOLDER plain_target = MakeFolder(root, "PlainTarget", &plain_target_id);

  sqlite3* db = nullptr;
  sqlite3_open(platform::Profiles::StoreFile(info.stores[0].path).c_str(), &db);
  sqlite3_busy_timeout(db, 30000);
  const std::string durability = zbbench::UseStoreDurability(db, platform::Profiles::StoreFile(info.stores[0].path));
  std::printf("Filling two folders with %d messages each...\n", kMessages);
  Fill(db, big_id, kMessages);
  Fill(db, plain_id, kMessages);

  // Reading through the contents table.
  auto start = Clock::now();
  LPMAPITABLE table = nullptr;
  big->GetContentsTable(0, &table);
  SizedSPropTagArray(3, cols) = {3, {PR_ENTRYID, PR_SUBJECT, PR_MESSAGE_DELIVERY_TIME}};
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  size_t read = 0;
  zbbench::ValueDigest mapi_digest, plain_digest;
  std::vector<std::string> first_ids;
  for (;;) {
    LPSRowSet batch = nullptr;
    table->QueryRows(100, 0, &batch);
    const ULONG n = batch->cRows;
    for (ULONG r = 0; r < n; ++r) {
      const SPropValue* props = batch->aRow[r].lpProps;
      const SBinary& eid = props[0].Value.bin;
      const auto* key = reinterpret_cast<const char*>(eid.lpb);
      if (first_ids.size() < static_cast<size_t>(kMoved)) first_ids.emplace_back(key, eid.cb);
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
  const double mapi_read = Seconds(start);
  start = Clock::now();
  const size_t plain_read = PlainRead(db, plain_id, plain_digest);
  const double sql_read = Seconds(start);

  // One CopyMessages of 10,000 messages.
  std::vector<SBinary> bins;
  for (auto& id : first_ids) bins.push_back({static_cast<ULONG>(id.size()), reinterpret_cast<LPBYTE>(id.data())});
  if (breakCheck && !bins.empty()) bins.pop_back();
  ENTRYLIST list{static_cast<ULONG>(bins.size()), bins.data()};
  start = Clock::now();
  HRESULT hr = big->CopyMessages(&list, nullptr, target, 0, nullptr, MESSAGE_MOVE);
  const double mapi_move = Seconds(start);
  std::vector<int64_t> keys;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT ekey FROM messages WHERE folder=? ORDER BY id LIMIT ?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, plain_id);
    sqlite3_bind_int(st, 2, kMoved);
    while (sqlite3_step(st) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
  start = Clock::now();
  PlainMove(db, keys, plain_target_id);
  const double sql_move = Seconds(start);

  std::printf("(plain SQLite at %s)\n", durability.c_str());
  std::printf("%-44s %10s %12s %7s\n", "work", "MAPI (s)", "SQLite (s)", "ratio");
  const std::string read_work = "read " + Thousands(kMessages) + " messages in batches of 100";
  const std::string move_work = "move " + Thousands(kMoved) + " messages in one CopyMessages";
  std::printf("%-44s %10.3f %12.3f %7.2f\n", read_work.c_str(), mapi_read, sql_read, mapi_read / sql_read);
  std::printf("%-44s %10.3f %12.3f %7.2f\n", move_work.c_str(), mapi_move, sql_move, mapi_move / sql_move);
  std::printf("(rows read: %zu through MAPI, %zu plain; move result 0x%08x)\n", read, plain_read,
              static_cast<unsigned>(hr));

  zbbench::ResultChecks checks;
  checks.Expect(read == size_t(kMessages), "%zu of the %d messages read through MAPI", read, kMessages);
  checks.Expect(plain_read == size_t(kMessages), "%zu of the %d messages read plain", plain_read, kMessages);
  checks.Expect(mapi_digest.Value() == plain_digest.Value(),
                "the values read through MAPI differ from those read plain");
  checks.Expect(SUCCEEDED(hr), "the move returned 0x%08x", static_cast<unsigned>(hr));
  const struct {
    const char* what;
    int64_t folder, expected;
  } counts[] = {{"moved through MAPI", target_id, kMoved},
                {"left by the move through MAPI", big_id, kMessages - kMoved},
                {"moved plain", plain_target_id, kMoved},
                {"left by the plain move", plain_id, kMessages - kMoved}};
  for (const auto& c : counts) {
    const int64_t found = zbbench::MessagesIn(db, c.folder);
    checks.Expect(found == c.expected, "%lld messages %s, %lld expected", static_cast<long long>(found), c.what,
                  static_cast<long long>(c.expected));
  }

  sqlite3_close(db);
  for (IUnknown* o : std::initializer_list<IUnknown*>{big, plain, target, plain_target, root, store, session}) o->Release();
  MAPIUninitialize();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return checks.ExitCode();
}
