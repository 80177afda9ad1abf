// Benchmark of a pass over a folder as the engine reads it: 100,000 ordinary messages delivered
// into the Inbox, then every message filled through the core library's folder and message
// objects (subject, sender, times, recipients, flags) in batches of 100, against reading the
// same columns with plain SQLite statements from the store file (at the store's own durability,
// though it only reads). Prints both and the ratio, and checks that both read every message and
// the same values.
//   mail_reading [MESSAGES] [--break-check]   (default 100000; --break-check: ours leaves out a message)
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/ResultCheck.h"
#include "bench/StoreDurability.h"
#include "corelib/CMapiSession.h"
#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/MachineRoot.h"
#include "tests/platform/mapi/MailFixture.cpp"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const ULONG kColumns[] = {PR_SUBJECT,     PR_MESSAGE_DELIVERY_TIME, PR_SENDER_NAME, PR_SENDER_EMAIL_ADDRESS,
                          PR_CLIENT_SUBMIT_TIME, PR_DISPLAY_TO,     PR_DISPLAY_CC,  PR_MESSAGE_FLAGS};

// Both sides digest a text only when it is there and a time in whole seconds, as the library
// holds it.
void AddText(zbbench::ValueDigest& digest, ULONG tag, const CString& text) {
  if (!text.IsEmpty()) digest.Add(PROP_ID(tag), std::string_view(LPCTSTR(text), size_t(text.GetLength())));
}
int64_t FileTimeSeconds(int64_t fileTime) { return fileTime / 10000000LL - 11644473600LL; }

// The pass through the core library: each batch of the contents table filled into messages.
// `leaveOutOne` (--break-check) drops the first message from what it reads.
size_t LibraryPass(CMapiFolder& folder, zbbench::ValueDigest& digest, bool leaveOutOne) {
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
      ++read;
    }
  }
  return read;
}

// The floor: keyset pages of 100 message rows, then each message's columns in one statement.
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
      while (sqlite3_step(cols) == SQLITE_ROW) {
        const auto pid = ULONG(sqlite3_column_int(cols, 0));
        if (sqlite3_column_type(cols, 1) != SQLITE_INTEGER) {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(cols, 1));
          const auto bytes = size_t(sqlite3_column_bytes(cols, 1));
          if (bytes > 0) digest.Add(pid, std::string_view(text, bytes));
        } else if (pid == PROP_ID(PR_MESSAGE_DELIVERY_TIME) || pid == PROP_ID(PR_CLIENT_SUBMIT_TIME)) {
          digest.Add(pid, FileTimeSeconds(sqlite3_column_int64(cols, 1)));
        } else {
          digest.Add(pid, int64_t(sqlite3_column_int64(cols, 1)));
        }
      }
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
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  char tmpl[] = "/tmp/zbbench-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir || n <= 0) return 1;
  platform::MachineRoot::Use(dir);
  platform::Profiles::Create("Bench", "Bench User", "bench@example.com", true);
  platform::ProfileInfo info;
  platform::Profiles::Load("Bench", info);
  const std::filesystem::path mbox = std::filesystem::path(dir) / "ordinary.mbox";
  {
    std::ofstream out(mbox, std::ios::binary);
    zbtest::WriteOrdinaryMbox(out, n);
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

  zbbench::ValueDigest ours_digest, plain_digest;
  auto start = Clock::now();
  const size_t ours = LibraryPass(*inbox, ours_digest, breakCheck);
  const double ours_s = Seconds(start);

  sqlite3* db = nullptr;
  sqlite3_open(platform::Profiles::StoreFile(info.stores[0].path).c_str(), &db);
  const std::string durability = zbbench::UseStoreDurability(db, platform::Profiles::StoreFile(info.stores[0].path));
  start = Clock::now();
  const size_t plain = PlainPass(db, folder, plain_digest);
  const double plain_s = Seconds(start);
  sqlite3_close(db);

  std::printf("(plain SQLite at %s)\n", durability.c_str());
  std::printf("%-58s %10s %12s %7s\n", "work", "ours (s)", "SQLite (s)", "ratio");
  std::printf("%-58s %10.3f %12.3f %7.2f\n", "fill every message of a folder (batches of 100)", ours_s, plain_s,
              ours_s / plain_s);
  std::printf("(messages filled: %zu through the library, %zu plain; %.0f and %.0f per second)\n", ours, plain,
              ours / ours_s, plain / plain_s);
  session.Logoff();
  MAPIUninitialize();
  std::error_code ec;
  if (!std::getenv("ZB_KEEP_BENCH_ROOT")) std::filesystem::remove_all(dir, ec);
  zbbench::ResultChecks checks;
  checks.Expect(ours == size_t(n), "%zu of the %d messages filled through the library", ours, n);
  checks.Expect(plain == size_t(n), "%zu of the %d messages read plain", plain, n);
  checks.Expect(ours_digest.Value() == plain_digest.Value(),
                "the values filled through the library differ from those read plain");
  return checks.ExitCode();
}
