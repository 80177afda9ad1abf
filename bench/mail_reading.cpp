// Benchmark of a pass over a folder as the engine reads it: 100,000 ordinary messages delivered
// into the Inbox (each kind at every place of a batch), then every message filled through the
// core library's folder and message objects (subject, sender, times, recipients, flags) in
// batches of 100, against reading the same columns with plain SQLite from the store file (at
// the store's own durability, though it only reads): the floor in one joined statement
// (bench/JoinedRead.h), the old floor, shown beside it for a round, in keyset batches of 100
// with a statement per message; each floor on a connection of its own, opened cold. Prints each
// and the ratios, on the clock and in CPU time, and checks that every reading read every message
// and the same values, and that the library's values are those the generated mail's own headers
// call for.
//   mail_reading [MESSAGES] [--break-check]   (default 100000; --break-check: ours leaves out a message)
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/JoinedRead.h"
#include "bench/MailFacts.h"
#include "bench/ResultCheck.h"
#include "bench/Stopwatch.h"
#include "bench/StoreDurability.h"
#include "corelib/CMapiSession.h"
#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/MachineRoot.h"
#include "tests/platform/mapi/MailFixture.cpp"

namespace {


const ULONG kColumns[] = {PR_SUBJECT,     PR_MESSAGE_DELIVERY_TIME, PR_SENDER_NAME, PR_SENDER_EMAIL_ADDRESS,
                          PR_CLIENT_SUBMIT_TIME, PR_DISPLAY_TO,     PR_DISPLAY_CC,  PR_MESSAGE_FLAGS};

// Both sides digest a text only when it is there and a time in whole seconds, as the library
// holds it.
void AddText(zbbench::ValueDigest& digest, ULONG tag, const CString& text) {
  if (!text.IsEmpty()) digest.Add(PROP_ID(tag), std::string_view(LPCTSTR(text), size_t(text.GetLength())));
}
// The ordinary message (zbtest::OrdinaryMessage) the folder holds at place i: (i + 123457)
// cubed modulo the prime 1000037, one of its own for each place below 1000037 (cubing is one to
// one modulo a prime that is 2 more than a multiple of 3), so that no kind of ordinary mail (a
// reply, a copy, a sender) repeats with a period that lines up with the library's batches of
// 100, and no two messages are the same mail (which the delivery would skip).
int OrdinaryNumber(int i) {
  constexpr uint64_t kPrime = 1000037;
  const uint64_t x = (uint64_t(i) + 123457) % kPrime;
  return int(x * x % kPrime * x % kPrime);
}

int64_t FileTimeSeconds(int64_t fileTime) { return fileTime / 10000000LL - 11644473600LL; }

// What the library gave of one message, against what the mail's headers say: a hash of its
// subject and sender's name and address, its times in seconds and whether it was read.
struct Seen {
  size_t texts = 0;
  int64_t submitted = 0, delivered = 0;
  bool read = false;
};
size_t TextsHash(std::string_view subject, std::string_view name, std::string_view address) {
  std::string all;
  all.append(subject).append(1, '\x1f').append(name).append(1, '\x1f').append(address);
  return std::hash<std::string>()(all);
}

// The pass through the core library: each batch of the contents table filled into messages.
// `leaveOutOne` (--break-check) drops the first message from what it reads.
size_t LibraryPass(CMapiFolder& folder, zbbench::ValueDigest& digest, std::vector<Seen>& seen, bool leaveOutOne) {
  CDWordArray extra;
  for (ULONG tag : kColumns)
    if (tag != PR_SUBJECT && tag != PR_MESSAGE_DELIVERY_TIME) extra.Add(tag);
  CMapiTable table;
  size_t read = 0;
  for (;;) {
    int total = 0;
    if (!folder.ReadMessages(table, &total, 100, &extra, TRUE)) {
      std::fprintf(stderr, "%s\n", LPCTSTR(folder.GetStatusText()));
      std::exit(1);
    }
    const int n = folder.GetMessageCount();
    if (n == 0) break;
    for (int i = 0; i < n; ++i) {
      if (leaveOutOne) {
        leaveOutOne = false;
        continue;
      }
      const CMapiMessage* m = folder.GetMessage(i);
      CString to, cc;
      table.GetRow(i)->GetString(PR_DISPLAY_TO, to);
      table.GetRow(i)->GetString(PR_DISPLAY_CC, cc);
      AddText(digest, PR_SUBJECT, m->m_strSubject);
      AddText(digest, PR_SENDER_NAME, m->m_strSenderName);
      AddText(digest, PR_SENDER_EMAIL_ADDRESS, m->m_strSenderAddress);
      AddText(digest, PR_DISPLAY_TO, to);
      AddText(digest, PR_DISPLAY_CC, cc);
      digest.Add(PROP_ID(PR_MESSAGE_DELIVERY_TIME), int64_t(m->m_DeliveryTime.GetTime()));
      digest.Add(PROP_ID(PR_CLIENT_SUBMIT_TIME), int64_t(m->m_SubmitTime.GetTime()));
      digest.Add(PROP_ID(PR_MESSAGE_FLAGS), int64_t(m->m_nFlags));
      seen.push_back({TextsHash(LPCTSTR(m->m_strSubject), LPCTSTR(m->m_strSenderName), LPCTSTR(m->m_strSenderAddress)),
                      int64_t(m->m_SubmitTime.GetTime()), int64_t(m->m_DeliveryTime.GetTime()),
                      (m->m_nFlags & MSGFLAG_READ) != 0});
      ++read;
    }
  }
  return read;
}

// Digests one column of the plain readings as the library's pass does.
void AddPlain(zbbench::ValueDigest& digest, ULONG pid, sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) == SQLITE_NULL) return;
  if (sqlite3_column_type(row, column) != SQLITE_INTEGER) {
    const std::string_view text = zbbench::TextColumn(row, column);
    if (!text.empty()) digest.Add(pid, text);
  } else if (pid == PROP_ID(PR_MESSAGE_DELIVERY_TIME) || pid == PROP_ID(PR_CLIENT_SUBMIT_TIME)) {
    digest.Add(pid, FileTimeSeconds(sqlite3_column_int64(row, column)));
  } else {
    digest.Add(pid, int64_t(sqlite3_column_int64(row, column)));
  }
}

// The floor: every message's columns in one joined statement.
size_t JoinedPass(sqlite3* db, int64_t folder, zbbench::ValueDigest& digest) {
  const std::vector<ULONG> columns(std::begin(kColumns), std::end(kColumns));
  size_t read = 0;
  zbbench::JoinedRead(db, folder, columns, [&](sqlite3_stmt* row) {
    for (size_t c = 0; c < columns.size(); ++c) AddPlain(digest, PROP_ID(columns[c]), row, int(c + 1));
    ++read;
  });
  return read;
}

// The old floor: keyset pages of 100 message rows, then each message's columns in one statement.
size_t PlainPass(sqlite3* db, int64_t folder, zbbench::ValueDigest& digest) {
  sqlite3_stmt *page = nullptr, *cols = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM messages WHERE folder=? AND id>? ORDER BY id LIMIT 100", -1, &page, nullptr);
  std::string in;
  for (ULONG tag : kColumns) in += (in.empty() ? "" : ",") + std::to_string(PROP_ID(tag));
  const std::string sql = "SELECT pid, value FROM mprops WHERE msg=? AND pid IN (" + in + ")";
  sqlite3_prepare_v2(db, sql.c_str(), -1, &cols, nullptr);
  int64_t last = 0;
  size_t read = 0;
  for (;;) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_bind_int64(page, 1, folder);
    sqlite3_bind_int64(page, 2, last);
    std::vector<int64_t> ids;
    while (sqlite3_step(page) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(page, 0));
    sqlite3_reset(page);
    for (int64_t id : ids) {
      sqlite3_bind_int64(cols, 1, id);
      while (sqlite3_step(cols) == SQLITE_ROW) AddPlain(digest, ULONG(sqlite3_column_int(cols, 0)), cols, 1);
      sqlite3_reset(cols);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (ids.empty()) break;
    read += ids.size();
    last = ids.back();
  }
  sqlite3_finalize(page);
  sqlite3_finalize(cols);
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  const bool breakCheck = zbbench::TakeBreakCheck(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;  // at most 1000037 (OrdinaryNumber)
  char tmpl[] = "/tmp/zbbench-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir || n <= 0 || n > 1000037) return 1;
  platform::MachineRoot::Use(dir);
  platform::Profiles::Create("Bench", "Bench User", "bench@example.com", true);
  platform::ProfileInfo info;
  platform::Profiles::Load("Bench", info);
  const std::filesystem::path mbox = std::filesystem::path(dir) / "ordinary.mbox";
  {
    std::ofstream out(mbox, std::ios::binary);
    for (int i = 0; i < n; ++i)
      out << "From sender@example.com Sat Jan  1 00:00:00 2005\n" << zbtest::OrdinaryMessage(OrdinaryNumber(i)) << "\n";
  }
  std::unique_ptr<platform::MailDelivery> target;
  std::string error;
  platform::DeliveryResult delivered;
  if (FAILED(platform::MailDelivery::OpenTarget("Bench", "", "", target, &error)) ||
      FAILED(target->DeliverPath(mbox, delivered)) || delivered.delivered != n) {
    std::fprintf(stderr, "could not fill the folder: %s\n", error.c_str());
    return 1;
  }
  const int64_t folder = target->Folder();
  target.reset();

  g_mime_init();
  MAPIInitialize(nullptr);
  CMapiSession session;
  if (!session.LogonProfile("Bench") || !session.EnumStores()) {
    std::fprintf(stderr, "%s\n", LPCTSTR(session.GetStatusText()));
    return 1;
  }
  CMsgStore* store = session.GetDefaultStore();
  CMapiFolder* inbox = store != nullptr && store->LoadFolders(FALSE, TRUE) ? store->FindSubfolderByName("Inbox") : nullptr;
  if (inbox == nullptr) {
    std::fprintf(stderr, "The Inbox could not be opened.\n");
    return 1;
  }

  zbbench::ValueDigest ours_digest, joined_digest, plain_digest;
  std::vector<Seen> seen;
  seen.reserve(size_t(n));
  const zbbench::Stopwatch watch;
  const size_t ours = LibraryPass(*inbox, ours_digest, seen, breakCheck);
  const zbbench::Timing ours_t = watch.Elapsed();

  // Each floor on a connection of its own, opened cold.
  const std::filesystem::path storeFile = platform::Profiles::StoreFile(info.stores[0].path);
  std::string durability;
  size_t joined = 0, plain = 0;
  const zbbench::Timing joined_t = zbbench::TimedOnOwnConnection(
      storeFile, [&](sqlite3* db) { joined = JoinedPass(db, folder, joined_digest); }, &durability);
  const zbbench::Timing plain_t =
      zbbench::TimedOnOwnConnection(storeFile, [&](sqlite3* db) { plain = PlainPass(db, folder, plain_digest); });

  std::printf("(plain SQLite at %s; s: on the clock, cpu: CPU seconds of the process)\n", durability.c_str());
  std::printf("%-62s %9s %9s %6s %9s %9s %6s\n", "work", "ours s", "SQLite s", "ratio", "ours cpu", "SQLite cpu", "ratio");
  for (const auto& [floor, t] : {std::pair{"joined floor", joined_t}, std::pair{"old floor", plain_t}}) {
    const std::string work = std::string("fill every message of a folder (batches of 100), ") + floor;
    std::printf("%-62s %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f\n", work.c_str(), ours_t.seconds, t.seconds,
                ours_t.seconds / t.seconds, ours_t.cpu, t.cpu, ours_t.cpu / t.cpu);
  }
  std::printf("(messages filled: %zu through the library, %zu joined, %zu old; %.0f, %.0f and %.0f per CPU second)\n",
              ours, joined, plain, ours / ours_t.cpu, joined / joined_t.cpu, plain / plain_t.cpu);
  session.Logoff();
  MAPIUninitialize();
  std::error_code ec;
  if (!std::getenv("ZB_KEEP_BENCH_ROOT")) std::filesystem::remove_all(dir, ec);
  zbbench::ResultChecks checks;
  checks.Expect(ours == size_t(n), "%zu of the %d messages filled through the library", ours, n);
  checks.Expect(joined == size_t(n), "%zu of the %d messages read by the joined floor", joined, n);
  checks.Expect(plain == size_t(n), "%zu of the %d messages read by the old floor", plain, n);
  checks.Expect(ours_digest.Value() == joined_digest.Value(),
                "the values filled through the library differ from those the joined floor read");
  checks.Expect(plain_digest.Value() == joined_digest.Value(),
                "the values the old floor read differ from those the joined floor read");
  // Place k of the mbox is the k-th message the library filled.
  int wrong = 0, first = -1;
  for (size_t k = 0; k < seen.size(); ++k) {
    const zbbench::MailFacts facts = zbbench::FactsOfText(zbtest::OrdinaryMessage(OrdinaryNumber(int(k))));
    const Seen& s = seen[k];
    if (s.texts != TextsHash(facts.subject, facts.senderName, facts.senderAddress) || s.submitted != facts.submitted ||
        s.delivered != facts.delivered || s.read != facts.read) {
      if (first < 0) first = int(k);
      ++wrong;
    }
  }
  checks.Expect(wrong == 0,
                "%d messages filled through the library differ from their mail's headers (subject, sender, times, "
                "read), the first at place %d",
                wrong, first + 1);
  return checks.ExitCode();
}
