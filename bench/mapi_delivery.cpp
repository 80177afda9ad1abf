// Benchmark of mail delivery into a fresh profile's store: mboxes of 10,000 and 100,000 ordinary
// messages and one of 10,000 messages of every kind the delivery tests use (attachments, RTF,
// other charsets, broken MIME), each delivered into a folder of its own. Two floors run in the
// same process on the same mbox:
//   GMime: GMime alone parsing every message of the mbox (the ratio is ours against it);
//   SQLite: the rows of the delivery (messages, properties, recipients, attachments, change
//     log) written by plain SQLite into a new file with the store's schema, at the store's own
//     journal mode and synchronous setting, one prepared statement per row and a transaction
//     per 1,000 messages. What the mail's headers say (subject, sender, times, read state) it
//     writes as GMime read them from the mbox (bench/MailFacts.h); the rest of the rows it
//     takes from the store, as the delivery wrote them.
// Times are CPU times (user and system, getrusage): other work on the machine moves wall times
// far more. Prints the CPU time per message of ours and of each floor, the ratio to GMime and
// to the sum of both floors, and the resident memory the delivery reached.
// Each run delivers into a new profile's store. With REPEAT each size runs that many times and
// the least CPU time of each side is shown (the run least disturbed by the machine's other work).
// Each run checks that ours delivered every message of the mbox into the store, that GMime parsed
// as many, that the SQLite floor wrote as many, and that each message in the store holds what
// its mail's own headers call for: subject, sender's name and address, the times sent and
// received and the read state of "Status: R" mail (the varied mbox has such mail).
//   mapi_delivery [SCALE [REPEAT]] [--break-check]
//     sizes times SCALE (default 1; a fraction for a short run), REPEAT runs (default 1);
//     --break-check: ours is given the mbox without its last message
#include <fcntl.h>
#include <malloc.h>
#include <gmime/gmime.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/JoinedRead.h"
#include "bench/MailFacts.h"
#include "bench/ResultCheck.h"
#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/MachineRoot.h"
#include "tests/platform/mapi/MailFixture.cpp"

namespace {

namespace fs = std::filesystem;

// CPU seconds (user and system) of this process so far.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Resident memory now, in MB.
double ResidentMb() {
  std::ifstream status("/proc/self/statm");
  long pages = 0, resident = 0;
  status >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void Check(bool ok, sqlite3* db, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "no database");
  std::exit(1);
}

// The GMime floor: every message of the mbox parsed and released, nothing else. CPU seconds.
double ParseOnly(const fs::path& mbox, int& parsed) {
  const double start = CpuSeconds();
  const int fd = ::open(mbox.c_str(), O_RDONLY);
  GMimeStream* stream = g_mime_stream_fs_new(fd);
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
  parsed = 0;
  while (!g_mime_parser_eos(parser)) {
    GMimeMessage* m = g_mime_parser_construct_message(parser, nullptr);
    if (!m) break;
    ++parsed;
    g_object_unref(m);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return CpuSeconds() - start;
}

struct Run {
  int64_t folder = 0;
  int delivered = 0;   // as the delivery reports it
  int64_t stored = 0;  // as the store's folder holds them
  double cpu = 0, peak_mb = 0;
  int64_t first_id = 0, last_id = 0;    // message rows the delivery wrote
  int64_t first_seq = 0, last_seq = 0;  // and its records of the change log
};

int64_t One(sqlite3* db, const char* sql, int64_t param = 0) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, param);
  Check(sqlite3_step(st) == SQLITE_ROW, db, sql);
  const int64_t v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return v;
}

// Delivers the mbox into the Inbox of the profile's store.
Run Deliver(const std::string& profile, const fs::path& mbox) {
  std::unique_ptr<platform::MailDelivery> target;
  std::string error;
  Run run;
  if (FAILED(platform::MailDelivery::OpenTarget(profile, "", "", target, &error))) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  target->SetProgress([&](uint64_t, uint64_t, int) { run.peak_mb = std::max(run.peak_mb, ResidentMb()); });
  platform::DeliveryResult result;
  sqlite3* db = target->Db()->Handle();
  run.first_seq = One(db, "SELECT COALESCE(MAX(seq), 0) + 1 FROM changes");
  const double cpu = CpuSeconds();
  if (FAILED(target->DeliverPath(mbox, result))) std::exit(1);
  run.cpu = CpuSeconds() - cpu;
  run.delivered = result.delivered;
  run.folder = target->Folder();
  run.stored = One(db, "SELECT COUNT(*) FROM messages WHERE folder=?", target->Folder());
  run.last_seq = One(db, "SELECT MAX(seq) FROM changes");
  run.first_id = One(db, "SELECT MIN(id) FROM messages WHERE folder=?", target->Folder());
  run.last_id = One(db, "SELECT MAX(id) FROM messages WHERE folder=?", target->Folder());
  return run;
}

// A text PRAGMA's value on a connection.
std::string Pragma(sqlite3* db, const char* name) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &st, nullptr);
  std::string out = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
  sqlite3_finalize(st);
  return out;
}

// The rows of one table whose message column lies in [from, to], each as its values.
using Rows = std::vector<std::vector<sqlite3_value*>>;
void ReadRows(sqlite3* db, const std::string& select, int64_t from, int64_t to, Rows& out) {
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr) == SQLITE_OK, db, "read back");
  sqlite3_bind_int64(st, 1, from);
  sqlite3_bind_int64(st, 2, to);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<sqlite3_value*> row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
    out.push_back(std::move(row));
  }
  sqlite3_finalize(st);
}

void FreeRows(Rows& rows) {
  for (auto& r : rows)
    for (sqlite3_value* v : r) sqlite3_value_free(v);
  rows.clear();
}

// What the headers of every message of an mbox say, in the mbox's order.
std::vector<zbbench::MailFacts> FactsOfMbox(const fs::path& mbox) {
  std::vector<zbbench::MailFacts> facts;
  const int fd = ::open(mbox.c_str(), O_RDONLY);
  GMimeStream* stream = g_mime_stream_fs_new(fd);
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
  while (!g_mime_parser_eos(parser)) {
    GMimeMessage* m = g_mime_parser_construct_message(parser, nullptr);
    if (!m) break;
    facts.push_back(zbbench::FactsOf(m));
    g_object_unref(m);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return facts;
}

// The properties the floor writes from the mail's headers, not from the store.
const ULONG kFromHeaders[] = {CHANGE_PROP_TYPE(PR_SUBJECT, PT_UNICODE),
                              CHANGE_PROP_TYPE(PR_SENDER_NAME, PT_UNICODE),
                              CHANGE_PROP_TYPE(PR_SENDER_EMAIL_ADDRESS, PT_UNICODE),
                              PR_CLIENT_SUBMIT_TIME,
                              PR_MESSAGE_DELIVERY_TIME,
                              PR_MESSAGE_FLAGS};
int64_t UnixToFileTime(int64_t seconds) { return (seconds + 11644473600LL) * 10000000LL; }

// Checks each message of the delivery's folder, in the order of the mbox, against what its
// headers say: subject, sender's name and address, times (to the second), read state.
void CheckAgainstHeaders(zbbench::ResultChecks& checks, const std::string& what, sqlite3* store, const Run& run,
                         const std::vector<zbbench::MailFacts>& facts) {
  size_t k = 0;
  int wrong = 0;
  std::string first;
  const std::vector<ULONG> columns(std::begin(kFromHeaders), std::end(kFromHeaders));
  zbbench::JoinedRead(store, run.folder, columns, [&](sqlite3_stmt* row) {
    const size_t at = k++;
    if (at >= facts.size()) return;
    const zbbench::MailFacts& f = facts[at];
    const char* differs = nullptr;
    if (zbbench::TextColumn(row, 1) != f.subject) differs = "subject";
    else if (zbbench::TextColumn(row, 2) != f.senderName) differs = "sender's name";
    else if (zbbench::TextColumn(row, 3) != f.senderAddress) differs = "sender's address";
    else if (zbbench::FileTimeToUnix(sqlite3_column_int64(row, 4)) != f.submitted) differs = "time sent";
    else if (zbbench::FileTimeToUnix(sqlite3_column_int64(row, 5)) != f.delivered) differs = "time received";
    else if (((sqlite3_column_int64(row, 6) & MSGFLAG_READ) != 0) != f.read) differs = f.read ? "read state (read mail unread)" : "read state (unread mail read)";
    if (differs && wrong++ == 0) first = "message " + std::to_string(at + 1) + " (\"" + f.subject + "\"): " + differs;
  });
  checks.Expect(k == facts.size(), "%s: %zu messages in the store's folder to check against %zu in the mbox",
                what.c_str(), k, facts.size());
  checks.Expect(wrong == 0, "%s: %d delivered messages differ from their mail's headers, the first %s", what.c_str(),
                wrong, first.c_str());
}

// A property row (message, property ID, tag, value) of the floor: a property the headers give
// takes its value from them, the read state into the flags the delivery wrote.
void FromHeaders(sqlite3_stmt* insert, const std::vector<sqlite3_value*>& row, const Run& run,
                 const std::vector<zbbench::MailFacts>& facts) {
  const size_t k = size_t(sqlite3_value_int64(row[0]) - run.first_id);
  if (k >= facts.size()) return;
  const zbbench::MailFacts& f = facts[k];
  auto text = [&](const std::string& value) { sqlite3_bind_text(insert, 4, value.data(), int(value.size()), SQLITE_STATIC); };
  switch (ULONG(sqlite3_value_int64(row[1]))) {
    case PROP_ID(PR_SUBJECT): text(f.subject); break;
    case PROP_ID(PR_SENDER_NAME): text(f.senderName); break;
    case PROP_ID(PR_SENDER_EMAIL_ADDRESS): text(f.senderAddress); break;
    case PROP_ID(PR_CLIENT_SUBMIT_TIME): sqlite3_bind_int64(insert, 4, UnixToFileTime(f.submitted)); break;
    case PROP_ID(PR_MESSAGE_DELIVERY_TIME): sqlite3_bind_int64(insert, 4, UnixToFileTime(f.delivered)); break;
    case PROP_ID(PR_MESSAGE_FLAGS):
      sqlite3_bind_int64(insert, 4, (sqlite3_value_int64(row[3]) & ~int64_t(MSGFLAG_READ)) | (f.read ? MSGFLAG_READ : 0));
      break;
    default: break;
  }
}

// The SQLite floor: the delivery's rows written by plain SQLite into `file`, at the store's own
// durability, a transaction per 1,000 messages; message k's properties from its headers from
// `facts`, the others as the store holds them. CPU seconds of the writing only; `written`: the
// message rows it wrote.
double SqliteFloor(sqlite3* store, const fs::path& file, const Run& run, const std::vector<zbbench::MailFacts>& facts,
                   std::string& durability, int64_t& written) {
  struct Table {
    const char* select;  // its rows of the batch's range ?1..?2
    const char* insert;
  };
  const Table tables[] = {
      {"SELECT id, folder, ekey FROM messages WHERE id BETWEEN ? AND ? ORDER BY id",
       "INSERT INTO messages(id, folder, ekey) VALUES(?, ?, ?)"},
      {"SELECT msg, pid, tag, value FROM mprops WHERE msg BETWEEN ? AND ? ORDER BY msg",
       "INSERT INTO mprops(msg, pid, tag, value) VALUES(?, ?, ?, ?)"},
      {"SELECT msg, rownum, props FROM recipients WHERE msg BETWEEN ? AND ? ORDER BY msg",
       "INSERT INTO recipients(msg, rownum, props) VALUES(?, ?, ?)"},
      {"SELECT msg, num, props, embedded FROM attachments WHERE msg BETWEEN ? AND ? ORDER BY msg",
       "INSERT INTO attachments(msg, num, props, embedded) VALUES(?, ?, ?, ?)"},
      // By sequence number: the records the delivery wrote with this batch's messages.
      {"SELECT event, objtype, eid, parent, old_eid, old_parent, detail FROM changes WHERE seq BETWEEN ? AND ?",
       "INSERT INTO changes(event, objtype, eid, parent, old_eid, old_parent, detail) VALUES(?, ?, ?, ?, ?, ?, ?)"},
  };
  fs::remove(file);
  sqlite3* db = nullptr;
  Check(sqlite3_open(file.c_str(), &db) == SQLITE_OK, db, "open the floor's file");
  const char* kSync[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
  durability = "journal_mode=" + Pragma(store, "journal_mode") + ", synchronous=" +
               kSync[std::clamp(std::atoi(Pragma(store, "synchronous").c_str()), 0, 3)];
  const std::string journal = "PRAGMA journal_mode=" + Pragma(store, "journal_mode");
  const std::string sync = "PRAGMA synchronous=" + Pragma(store, "synchronous");
  Check(sqlite3_exec(db, journal.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, db, "journal mode");
  Check(sqlite3_exec(db, sync.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, db, "synchronous");
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(store, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      Check(sqlite3_exec(db, reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), nullptr, nullptr, nullptr) ==
                SQLITE_OK,
            db, "schema");
    sqlite3_finalize(st);
  }
  std::vector<sqlite3_stmt*> inserts;
  for (const Table& t : tables) {
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, t.insert, -1, &st, nullptr) == SQLITE_OK, db, "prepare");
    inserts.push_back(st);
  }
  double cpu = 0;
  written = 0;
  constexpr int64_t kBatch = 1000;
  for (int64_t from = run.first_id; from <= run.last_id; from += kBatch) {
    const int64_t to = std::min(run.last_id, from + kBatch - 1);
    // The change log holds the same number of records for every message.
    const int64_t per = (run.last_seq - run.first_seq + 1) / (run.last_id - run.first_id + 1);
    std::vector<Rows> rows(std::size(tables));
    for (size_t t = 0; t + 1 < std::size(tables); ++t) ReadRows(store, tables[t].select, from, to, rows[t]);
    ReadRows(store, tables[std::size(tables) - 1].select, run.first_seq + (from - run.first_id) * per,
             run.first_seq + (to - run.first_id + 1) * per - 1, rows[std::size(tables) - 1]);
    const double start = CpuSeconds();
    Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK, db, "begin");
    for (size_t t = 0; t < std::size(tables); ++t) {
      for (const auto& row : rows[t]) {
        for (size_t c = 0; c < row.size(); ++c) sqlite3_bind_value(inserts[t], static_cast<int>(c + 1), row[c]);
        if (t == 1) FromHeaders(inserts[t], row, run, facts);
        Check(sqlite3_step(inserts[t]) == SQLITE_DONE, db, "insert");
        sqlite3_reset(inserts[t]);
      }
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, db, "commit");
    cpu += CpuSeconds() - start;
    written += int64_t(rows[0].size());
    for (auto& r : rows) FreeRows(r);
  }
  for (sqlite3_stmt* st : inserts) sqlite3_finalize(st);
  sqlite3_close(db);
  fs::remove(file);
  fs::remove(file.string() + "-wal");
  fs::remove(file.string() + "-shm");
  return cpu;
}

void WriteMbox(const fs::path& file, bool varied, int messages) {
  std::ofstream out(file, std::ios::binary);
  if (varied)
    out << zbtest::FixtureMbox(messages);
  else
    zbtest::WriteOrdinaryMbox(out, messages);
}

}  // namespace

// The least disturbed of several runs: each figure is the smallest seen.
struct Figures {
  double ours = 1e30, gmime = 1e30, sqlite = 1e30, peak_mb = 0;
};

int main(int argc, char** argv) {
  const bool breakCheck = zbbench::TakeBreakCheck(argc, argv);
  const double scale = argc > 1 ? std::atof(argv[1]) : 1;
  const int repeat = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  if (!(scale > 0)) {
    std::fprintf(stderr, "usage: mapi_delivery [SCALE [REPEAT]] [--break-check]\n");
    return 2;
  }
  auto scaled = [&](int messages) { return std::max(1, int(messages * scale + 0.5)); };
  char tmpl[] = "/tmp/zbbench-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) return 1;
  platform::MachineRoot::Use(dir);
  g_mime_init();
  zbbench::ResultChecks checks;

  struct Size {
    int messages;
    bool varied;
  };
  const Size sizes[] = {{scaled(10000), false}, {scaled(100000), false}, {scaled(10000), true}};
  std::string durability;
  std::printf("%-26s %9s %9s %7s %9s %7s %9s\n", "mbox", "ours us", "GMime us", "ratio", "SQLite us", "ratio2",
              "memory MB");
  int number = 0;
  for (const Size& size : sizes) {
    const fs::path mbox = fs::path(dir) / "input.mbox", shortMbox = fs::path(dir) / "short.mbox";
    WriteMbox(mbox, size.varied, size.messages);
    if (breakCheck) WriteMbox(shortMbox, size.varied, size.messages - 1);
    const std::string what = std::to_string(size.messages) + (size.varied ? " varied" : " ordinary") + " messages";
    Figures best;
    for (int r = 0; r < repeat; ++r) {
      // Every run into a store of its own, as large as the mbox makes it.
      const std::string profile = "Bench" + std::to_string(++number);
      platform::Profiles::Create(profile, "Bench User", "bench@example.com", true);
      const Run run = Deliver(profile, breakCheck ? shortMbox : mbox);
      int parsed = 0;
      const double gmime = ParseOnly(mbox, parsed);
      std::unique_ptr<platform::MailDelivery> inbox;
      platform::MailDelivery::OpenTarget(profile, "", "", inbox, nullptr);
      int64_t written = 0;
      const std::vector<zbbench::MailFacts> facts = FactsOfMbox(mbox);
      const double sqlite =
          SqliteFloor(inbox->Db()->Handle(), fs::path(dir) / "floor.db", run, facts, durability, written);
      CheckAgainstHeaders(checks, what, inbox->Db()->Handle(), run, facts);
      ::malloc_trim(0);  // the floor's rows held in memory do not count as the next delivery's
      best = {std::min(best.ours, run.cpu), std::min(best.gmime, gmime), std::min(best.sqlite, sqlite),
              std::max(best.peak_mb, run.peak_mb)};
      checks.Expect(run.delivered == size.messages, "%s: %d delivered", what.c_str(), run.delivered);
      checks.Expect(run.stored == size.messages, "%s: %lld in the store's folder", what.c_str(),
                    static_cast<long long>(run.stored));
      checks.Expect(parsed == size.messages, "%s: %d parsed by GMime", what.c_str(), parsed);
      checks.Expect(written == run.stored, "%s: %lld written by the SQLite floor of the %lld delivered", what.c_str(),
                    static_cast<long long>(written), static_cast<long long>(run.stored));
    }
    const double n = size.messages;
    std::printf("%-26s %9.1f %9.1f %7.2f %9.1f %7.2f %9.1f\n", what.c_str(), best.ours / n * 1e6,
                best.gmime / n * 1e6, best.ours / best.gmime, best.sqlite / n * 1e6, best.ours / (best.gmime + best.sqlite),
                best.peak_mb);
    std::fflush(stdout);
    fs::remove(mbox);
    fs::remove(shortMbox);
  }
  std::printf("us: CPU microseconds per message (the least of %d runs); ratio: ours / GMime;\n"
              "ratio2: ours / (GMime + SQLite). The SQLite floor runs at the store's own durability: %s.\n",
              repeat, durability.c_str());

  std::error_code ec;
  if (!std::getenv("ZB_KEEP_BENCH_ROOT")) fs::remove_all(dir, ec);
  return checks.ExitCode();
}
