// Benchmark of three mail management tools on one large folder, each run through its windows as
// a user would, against the floor of plain SQLite doing the same job on the store file at the
// store's own durability: the duplicate finder (sender, subject and time sent, with one planted
// copy in every 200 messages), the domain and sender scan (every sender and domain of received
// mail) and the folder examination (messages and their sizes). The floor reads the folder in one
// statement, each column the tool needs a look-up joined to the folder's index (the examination's
// floor adds them up in that statement); the old floor, shown beside it for a round, reads
// batches of 100 with a statement per message and column. For each folder size it prints the
// time of each, the ratios, the CPU time per message and the growth of peak memory, and checks
// that the tools and the floors found what was planted: which messages each pair joins, which
// senders and domains were listed (one message in 64 has a sender of its own, so that the list
// shows whether the scan saw it), how many messages and their total size (1 to 8 KB each).
//
//   tools_scan [SIZE...] [--repeat N] [--zone ZONE] [--only duplicates|senders|examine] [--every-sender-new]
//              [--break-check]
//
// Sizes default to 10000 and 100000 (1000000 runs in a few minutes). Each run is repeated
// (default 3 times, ours and the floors one after the other, in turns first and last) and the
// fastest of each is shown, since the machine may be shared; memory is that of the last run.
// --zone sets the simulated machine's time zone (default UTC) to see the cost of
// daylight-saving corrections. The mail comes from 997 senders in 101 domains besides those of
// a single message; --every-sender-new gives each message a sender of its
// own, so that the scan's result is as large as the folder. --break-check hides every message of
// the first sender from the tools (not from the floor), so that each tool's check fails.
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <tuple>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/JoinedRead.h"
#include "bench/ResultCheck.h"
#include "bench/StoreDurability.h"
#include "dialogs/tools/CDomainScanDlg.h"
#include "dialogs/tools/CDuplicateCheckDlg.h"
#include "dialogs/tools/CExamineDlg.h"
#include "dialogs/tools/ToolSupport.h"
#include "engine/CConfigZB.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "platform/mapi/PropValue.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinRichEdit.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// CPU time of the whole process (every thread): unlike the time on the clock, others' work on
// a shared machine does not inflate it.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

const int64_t kFileTimeBase = 133500000000000000LL;  // early 2024

// A memory figure of this process in kilobytes: "VmHWM:" the peak since the last reset,
// "VmRSS:" the present.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}
long PeakKb() { return StatusKb("VmHWM:"); }
long ResidentKb() { return StatusKb("VmRSS:"); }
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// A mix of a message's number, for what must not repeat with a period that could line up with
// the batches a tool reads in.
uint32_t Mix(int n) { return (uint32_t(n) * 2654435761u) >> 7; }

// 997 correspondents in 101 domains, as a mailbox has, and one message in 64 (picked by a mix of
// its number) from a correspondent of its own, so that the scan's list shows whether it saw
// that message; with gEverySenderNew each message has a sender of its own (the scan's result
// then as large as the folder).
bool gEverySenderNew = false;
std::string Sender(int k) {
  const int domain = gEverySenderNew ? k % 101 : (k % 997) % 101;
  if (!gEverySenderNew && Mix(k) % 64 == 0)
    return "once" + std::to_string(k) + "@dom" + std::to_string(domain) + ".example";
  return "user" + std::to_string(k % 997) + "@dom" + std::to_string(domain) + ".example";
}

// Message n's size: 1 to 8 KB, by a mix of its number, so that the examination's total shows a
// message left out and another counted twice.
int64_t SizeOf(int n) { return 1024 * int64_t(1 + Mix(n) % 8); }

// `count` received messages; one in 200 (the last ones) repeats the sender, subject and time
// of an earlier one. Returns the number of copies.
int Fill(sqlite3* db, int64_t folder, int count, int64_t keyBase) {
  const int copies = count / 200;
  Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
  sqlite3_stmt *msg = nullptr, *prop = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO messages(folder, ekey) VALUES(?, ?)", -1, &msg, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO mprops(msg, pid, tag, value) VALUES(?, ?, ?, ?)", -1, &prop, nullptr);
  for (int n = 0; n < count; ++n) {
    const int k = n < count - copies ? n : (n - (count - copies)) * 37;  // a copy of message k
    sqlite3_bind_int64(msg, 1, folder);
    sqlite3_bind_int64(msg, 2, ((keyBase + int64_t(n)) << 8) | 0x55);
    Check(sqlite3_step(msg), db);
    sqlite3_reset(msg);
    const int64_t id = sqlite3_last_insert_rowid(db);
    const std::string subject = "Message number " + std::to_string(k), sender = Sender(k);
    const std::string body = "Hello,\r\n\r\nthis is message " + std::to_string(k) + std::string(200, '.') + "\r\n";
    auto put = [&](ULONG tag, auto bind) {
      sqlite3_bind_int64(prop, 1, id);
      sqlite3_bind_int64(prop, 2, PROP_ID(tag));
      sqlite3_bind_int64(prop, 3, tag);
      bind();
      Check(sqlite3_step(prop), db);
      sqlite3_reset(prop);
    };
    auto text = [&](ULONG tag, const std::string& value) {
      put(tag, [&] { sqlite3_bind_text(prop, 4, value.c_str(), -1, SQLITE_TRANSIENT); });
    };
    auto number = [&](ULONG tag, int64_t value) { put(tag, [&] { sqlite3_bind_int64(prop, 4, value); }); };
    // Texts in Unicode and the rest as delivery writes them.
    auto unicode = [&](ULONG tag, const std::string& value) { text(CHANGE_PROP_TYPE(tag, PT_UNICODE), value); };
    const std::string name = "User " + std::to_string(k % 997);
    unicode(PR_SUBJECT, subject);
    unicode(PR_SENDER_NAME, name);
    unicode(PR_SENDER_EMAIL_ADDRESS, sender);
    text(PR_SENDER_ADDRTYPE, "SMTP");
    unicode(PR_SENT_REPRESENTING_NAME, name);
    unicode(PR_SENT_REPRESENTING_EMAIL_ADDRESS, sender);
    unicode(PR_DISPLAY_TO, "Bench User");
    text(PR_MESSAGE_CLASS, "IPM.Note");
    unicode(PR_BODY, body);
    number(PR_CLIENT_SUBMIT_TIME, kFileTimeBase + int64_t(k) * 10000000LL);
    number(PR_MESSAGE_DELIVERY_TIME, kFileTimeBase + int64_t(n) * 10000000LL);
    number(PR_MESSAGE_FLAGS, 1);
    number(PR_MESSAGE_SIZE, SizeOf(n));
  }
  sqlite3_finalize(msg);
  sqlite3_finalize(prop);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  return copies;
}

// The old floor's reading: the named columns of every message of the folder in keyset batches
// of 100, each batch in one read transaction, a statement per message and column; each
// message's values go to visit.
template <class TVisit>
void PlainRead(sqlite3* db, int64_t folder, const std::vector<ULONG>& tags, TVisit visit) {
  sqlite3_stmt *page = nullptr, *col = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM messages WHERE folder=? AND id>? ORDER BY id LIMIT 100", -1, &page, nullptr);
  sqlite3_prepare_v2(db, "SELECT value FROM mprops WHERE msg=? AND pid=?", -1, &col, nullptr);
  int64_t last = 0;
  std::vector<std::string> values(tags.size());
  for (;;) {
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_bind_int64(page, 1, folder);
    sqlite3_bind_int64(page, 2, last);
    std::vector<int64_t> batch;
    while (sqlite3_step(page) == SQLITE_ROW) batch.push_back(sqlite3_column_int64(page, 0));
    sqlite3_reset(page);
    for (int64_t id : batch) {
      for (size_t t = 0; t < tags.size(); ++t) {
        sqlite3_bind_int64(col, 1, id);
        sqlite3_bind_int64(col, 2, PROP_ID(tags[t]));
        values[t].clear();
        if (sqlite3_step(col) == SQLITE_ROW)
          values[t].assign(reinterpret_cast<const char*>(sqlite3_column_text(col, 0)), size_t(sqlite3_column_bytes(col, 0)));
        sqlite3_reset(col);
      }
      visit(id, values);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    if (batch.empty()) break;
    last = batch.back();
  }
  sqlite3_finalize(page);
  sqlite3_finalize(col);
}

// The number n (in the order of the fill) of the message a finder's "folder$message" text names:
// the message's key stands in its entry ID at byte 32, as Fill made it; -1 when unreadable.
int64_t MessageNumber(const std::string& text, int64_t keyBase) {
  const size_t dollar = text.find('$');
  if (dollar == std::string::npos || text.size() < dollar + 1 + 80) return -1;
  uint64_t key = 0;
  for (int b = 7; b >= 0; --b) {
    const std::string byte = text.substr(dollar + 1 + 64 + size_t(b) * 2, 2);
    key = (key << 8) | std::stoul(byte, nullptr, 16);
  }
  if ((key & 0xFF) != 0x55) return -1;
  return int64_t(key >> 8) - keyBase;
}

// The texts of a list's items in the first column, in lower case.
std::unordered_set<std::string> ListTexts(HWND dialog, int list) {
  std::unordered_set<std::string> texts;
  const int count = int(::SendDlgItemMessageA(dialog, list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[512] = "";
    LVITEMA item{};
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendDlgItemMessageA(dialog, list, LVM_GETITEMTEXTA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    std::string lower = text;
    for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
    texts.insert(lower);
  }
  return texts;
}

// The folder's message count as the store keeps it, for a floor that sizes its table once.
int64_t FolderCount(sqlite3* db, int64_t folder) {
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT messages FROM folder_counts WHERE folder=?", -1, &st, nullptr), db);
  sqlite3_bind_int64(st, 1, folder);
  const int64_t count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_finalize(st);
  return count;
}

// Plays the user: starts the tool's scan, notes when its result window comes up and closes
// the windows again.
// One measured run: its time on the clock, its CPU time and the growth of peak memory over the
// resident size before it.
struct Run {
  double seconds = 0, cpu = 0;
  long kb = 0;
};

class BenchDriver : public platform::DesktopDriver {
 public:
  BenchDriver(int setup, int result) : m_setup(setup), m_result(result) { platform::Desktop::SetDriver(this); }
  ~BenchDriver() override { platform::Desktop::SetDriver(nullptr); }
  void OnModalIdle(HWND top) override {
    platform::DesktopWindow window;
    if (!platform::Desktop::Describe(top, &window)) return;
    if (window.messageBox) {
      boxes.push_back(window.boxText);
      for (const auto& c : window.controls)
        if (c.className == "BUTTON") {
          platform::Desktop::Click(top, c.id);
          return;
        }
    } else if (window.templateId == m_setup && !started) {
      started = true;
      start = Clock::now();
      cpuStart = CpuSeconds();
      platform::Desktop::Click(top, IDOK);
    } else if (window.templateId == m_result) {
      if (seconds == 0) {
        seconds = Seconds(start);
        cpuSeconds = CpuSeconds() - cpuStart;
      }
      peakKb = PeakKb();
      if (onResult) onResult(top);
      platform::Desktop::Click(top, IDCANCEL);
    } else if (window.templateId == m_setup) {
      platform::Desktop::Click(top, IDCANCEL);
    }
  }
  // Shows the tool's window through its run, prints the message boxes met, and gives the run's figures.
  template <class TDialog>
  void RunModal(TDialog& dlg, Run& run) {
    dlg.DoModal();
    for (auto& b : boxes) std::printf("box: %s\n", b.c_str());
    run.seconds = seconds;
    run.cpu = cpuSeconds;
    run.kb = peakKb;
  }
  bool started = false;
  Clock::time_point start;
  double seconds = 0, cpuStart = 0, cpuSeconds = 0;
  long peakKb = 0;
  std::function<void(HWND)> onResult;
  std::vector<std::string> boxes;

 private:
  int m_setup, m_result;
};

// Memory freed by earlier runs goes back to the system first, so that each run's growth is its own.
template <class TWork>
Run Measure(TWork work) {
  malloc_trim(0);
  ResetPeak();
  const long base = ResidentKb();
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds();
  Run run;
  work(run);  // sets run.seconds, run.cpu and run.kb itself when it measures in a window
  if (run.seconds == 0) {
    run.seconds = Seconds(start);
    run.cpu = CpuSeconds() - cpuStart;
  }
  if (run.kb == 0) run.kb = PeakKb() - base;
  else run.kb -= base;
  return run;
}

struct Figures {
  Run ours, floor, oldFloor;
};

// Runs the three `repeat` times, the order turned round on every other run (ours, the floor,
// the old floor; then the old floor, the floor, ours), so that neither side always meets the
// caches the other left; the fastest times of each, the memory of the last run (the first
// pays for filling the caches of the store's connection and of the floor's unevenly).
template <class TOurs, class TFloor, class TOldFloor>
Figures Compare(int repeat, TOurs ours, TFloor floor, TOldFloor oldFloor) {
  Figures f;
  for (int r = 0; r < repeat; ++r) {
    Run o, p, q;
    if (r % 2 == 0) {
      o = Measure(ours);
      p = Measure(floor);
      q = Measure(oldFloor);
    } else {
      q = Measure(oldFloor);
      p = Measure(floor);
      o = Measure(ours);
    }
    for (auto [best, run] : {std::pair{&f.ours, &o}, std::pair{&f.floor, &p}, std::pair{&f.oldFloor, &q}}) {
      if (r == 0) *best = *run;
      best->seconds = std::min(best->seconds, run->seconds);
      best->cpu = std::min(best->cpu, run->cpu);
      best->kb = run->kb;
    }
  }
  return f;
}

// Memory ratios below a floor of 1 MB say little: the floor then counts as 1 MB.
void Report(const char* work, int size, const Figures& f) {
  const long floorForRatio = f.floor.kb < 1024 ? 1024 : f.floor.kb;
  std::printf("%-24s %9d %9.0f %9.0f %6.2f %9.2f %9.2f %6.2f %9.2f %6.2f %9ld %9ld %6.2f\n", work, size,
              f.ours.seconds * 1000, f.floor.seconds * 1000, f.ours.seconds / f.floor.seconds, f.ours.cpu * 1e6 / size,
              f.floor.cpu * 1e6 / size, f.ours.cpu / f.floor.cpu, f.oldFloor.cpu * 1e6 / size,
              f.ours.cpu / f.oldFloor.cpu, f.ours.kb, f.floor.kb, double(f.ours.kb) / double(floorForRatio));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool breakCheck = zbbench::TakeBreakCheck(argc, argv);
  std::vector<int> sizes;
  int repeat = 3;
  std::string zone = "UTC", only;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--repeat" && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--zone" && i + 1 < argc) zone = argv[++i];
    else if (arg == "--only" && i + 1 < argc) only = argv[++i];
    else if (arg == "--every-sender-new") gEverySenderNew = true;
    else if (std::atoi(arg.c_str()) > 0) sizes.push_back(std::atoi(arg.c_str()));
    else {
      std::fprintf(stderr,
                   "usage: tools_scan [SIZE...] [--repeat N] [--zone ZONE] [--only duplicates|senders|examine] "
                   "[--every-sender-new] [--break-check]\n");
      return 2;
    }
  }
  if (sizes.empty()) sizes = {10000, 100000};
  const bool duplicates = only.empty() || only == "duplicates", senders = only.empty() || only == "senders",
             examine = only.empty() || only == "examine";

  char tmpl[] = "/tmp/zbbench-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) return 1;
  platform::MachineRoot::Use(dir);
  platform::MachineRoot::SetSetting("TimeZone", zone);
  platform::MachineRoot::ApplyTimeZone();
  platform::EnsureRichEditClasses();
  platform::Profiles::Create("Bench", "Bench User", "bench@example.com", true);
  platform::ProfileInfo info;
  platform::Profiles::Load("Bench", info);
  MAPIInitialize(nullptr);
  CConfigZB config;
  config.m_strProfileName = "Bench";
  config.m_General.EmailAddresses.Add("bench@example.com");
  if (!config.m_Session.LogonProfile("Bench") || !config.m_Session.EnumStores()) return 1;
  CMsgStore* store = config.m_Session.GetDefaultStore();
  if (!store || !store->LoadFolders(FALSE, TRUE)) return 1;

  // The floor reads through a connection of its own at the durability the store itself uses.
  sqlite3* db = nullptr;
  sqlite3_open(platform::Profiles::StoreFile(info.stores[0].path).c_str(), &db);
  sqlite3_busy_timeout(db, 30000);
  const std::string durability = zbbench::UseStoreDurability(db, platform::Profiles::StoreFile(info.stores[0].path));
  std::printf("floor: plain SQLite on the store file, %s; time zone %s; %s; fastest of %d runs, memory of the "
              "last;\ntimes on the clock in ms, CPU time (all threads) per message in us, growth of peak memory in KB\n",
              durability.c_str(), zone.c_str(),
              gEverySenderNew ? "every message from a sender of its own" : "997 senders in 101 domains, 1 message in 64 from one of its own", repeat);
  std::printf("%-24s %9s %9s %9s %6s %9s %9s %6s %9s %6s %9s %9s %6s\n", "work", "messages", "ours ms", "floor ms",
              "ratio", "ours CPU", "floor CPU", "ratio", "old CPU", "ratio", "ours KB", "floor KB", "ratio");
  zbbench::ResultChecks checks;
  int64_t keyBase = 1;
  for (int size : sizes) {
    CMapiFolder* big = nullptr;
    const CString name = "Big " + CString(std::to_string(size).c_str());
    if (!store->CreateSubfolder(name, &big, FALSE, nullptr, TRUE) || !big) return 1;
    int64_t folderId = 0;
    std::memcpy(&folderId, big->m_EntryID.GetData() + 24, 8);  // the folder number of the entry ID
    const int64_t sizeKeyBase = keyBase;
    const int copies = Fill(db, folderId, size, keyBase);
    keyBase += size;
    Check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db);
    // The floor's connection starts as cold as the store's: the pages the filling left in its
    // cache go back.
    sqlite3_db_release_memory(db);

    // --break-check: the first sender's mail (a planted pair among it) is moved aside while a
    // tool runs, and back before the floor reads.
    int64_t asideId = 0;
    if (breakCheck) {
      CMapiFolder* aside = nullptr;
      if (!store->CreateSubfolder(name + " aside", &aside, FALSE, nullptr, TRUE) || !aside) return 1;
      std::memcpy(&asideId, aside->m_EntryID.GetData() + 24, 8);
    }
    auto moveFirstSender = [&](int64_t from, int64_t to) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db,
                         "UPDATE messages SET folder=?2 WHERE folder=?1 AND id IN "
                         "(SELECT msg FROM mprops WHERE pid=?3 AND value=?4)",
                         -1, &st, nullptr);
      sqlite3_bind_int64(st, 1, from);
      sqlite3_bind_int64(st, 2, to);
      sqlite3_bind_int64(st, 3, PROP_ID(PR_SENDER_EMAIL_ADDRESS));
      sqlite3_bind_text(st, 4, Sender(0).c_str(), -1, SQLITE_TRANSIENT);
      Check(sqlite3_step(st), db);
      sqlite3_finalize(st);
    };
    auto tool = [&](auto ours) {
      return [&, ours](Run& run) {
        if (breakCheck) moveFirstSender(folderId, asideId);
        ours(run);
        if (breakCheck) moveFirstSender(asideId, folderId);
      };
    };

    if (duplicates) {
      INT_PTR pairs = 0;
      std::vector<std::string> pairTexts;  // "folder$message%folder$message" in hex, as the finder gives them
      size_t plainPairs = 0;
      auto ours = [&](Run& run) {
        CDuplicateCheckDlg dlg(nullptr);
        dlg.m_pConfig = &config;
        dlg.SetupControls();
        dlg.m_bRecipient = 0;  // the generated mail has no recipient table to compare
        CMapiFolder chosen;
        chosen.CopyIdentity(*big);
        config.m_Session.OpenFolder(&chosen, nullptr);
        chosen.ReadProperties();
        dlg.m_pViewer->m_Folders.RemoveAll();
        dlg.m_pViewer->m_Folders.Add(std::move(chosen));
        BenchDriver driver(159, 160);
        driver.onResult = [&](HWND) {
          pairs = dlg.m_pViewer->m_Pairs.GetSize();
          pairTexts.clear();
          for (INT_PTR p = 0; p < pairs; ++p) pairTexts.emplace_back(LPCTSTR(dlg.m_pViewer->m_Pairs[p]));
        };
        driver.RunModal(dlg, run);
      };
      // The floor keeps each key with the message that had it first, as a finder must.
      auto floor = [&](Run&) {
        std::unordered_map<std::string, int64_t> seen;
        plainPairs = 0;
        PlainRead(db, folderId, {PR_SUBJECT, PR_CLIENT_SUBMIT_TIME, PR_SENDER_EMAIL_ADDRESS},
                  [&](int64_t id, const std::vector<std::string>& v) {
                    std::string key = v[0] + '\x1f' + v[1] + '\x1f' + v[2];
                    auto [at, added] = seen.emplace(std::move(key), id);
                    if (!added && at->second != 0) {
                      ++plainPairs;
                      at->second = 0;
                    }
                  });
      };
      // The strongest floor: the key of the three columns (the sender in upper case, as the
      // finder compares it) as it comes from the joined reading, the first message of each key
      // kept; a message lacking one of them has no key.
      size_t strongPairs = 0;
      auto strongest = [&](Run&) {
        std::unordered_map<std::string, int64_t> seen;
        seen.reserve(size_t(FolderCount(db, folderId)));
        strongPairs = 0;
        std::string key;
        zbbench::JoinedRead(db, folderId, {PR_SUBJECT, PR_CLIENT_SUBMIT_TIME, PR_SENDER_EMAIL_ADDRESS},
                   [&](sqlite3_stmt* st) {
                     const auto* subject = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
                     const auto* sender = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
                     if (!subject || !*subject || !sender || !*sender || sqlite3_column_type(st, 2) == SQLITE_NULL)
                       return;
                     const int64_t sent = sqlite3_column_int64(st, 2);
                     key.assign(subject, size_t(sqlite3_column_bytes(st, 1)));
                     key += '\x1f';
                     key.append(reinterpret_cast<const char*>(&sent), sizeof sent);
                     for (const char* c = sender; *c; ++c) key += char(toupper(static_cast<unsigned char>(*c)));
                     auto [at, added] = seen.try_emplace(key, sqlite3_column_int64(st, 0));
                     if (!added && at->second != 0) {
                       ++strongPairs;
                       at->second = 0;
                     }
                   });
      };
      Report("duplicate finder", size, Compare(repeat, tool(ours), strongest, floor));
      checks.Expect(copies > 0, "duplicate finder at %d: below 200 messages no pair is planted to be found", size);
      checks.Expect(pairs == copies, "duplicate finder at %d: %ld pairs found, %d planted", size, long(pairs), copies);
      // Which messages the finder paired: each planted copy with its original, once.
      std::set<std::pair<int64_t, int64_t>> planted, found;
      for (int n = size - copies; n < size; ++n) planted.emplace((n - (size - copies)) * 37, n);
      int unreadable = 0;
      for (const std::string& pair : pairTexts) {
        const int64_t a = MessageNumber(pair.substr(0, pair.find('%')), sizeKeyBase),
                      b = MessageNumber(pair.substr(pair.find('%') + 1), sizeKeyBase);
        if (a < 0 || b < 0) ++unreadable;
        else found.emplace(std::min(a, b), std::max(a, b));
      }
      std::vector<std::pair<int64_t, int64_t>> wrong, missed;
      std::set_difference(found.begin(), found.end(), planted.begin(), planted.end(), std::back_inserter(wrong));
      std::set_difference(planted.begin(), planted.end(), found.begin(), found.end(), std::back_inserter(missed));
      checks.Expect(unreadable == 0 && wrong.empty() && missed.empty() && found.size() == pairTexts.size(),
                    "duplicate finder at %d: %zu pairs not planted (first: messages %lld and %lld), %zu planted "
                    "pairs not found (first: messages %lld and %lld), %d not read, %zu found twice",
                    size, wrong.size(), wrong.empty() ? -1LL : (long long)wrong[0].first,
                    wrong.empty() ? -1LL : (long long)wrong[0].second, missed.size(),
                    missed.empty() ? -1LL : (long long)missed[0].first, missed.empty() ? -1LL : (long long)missed[0].second,
                    unreadable, pairTexts.size() - found.size() - size_t(unreadable));
      checks.Expect(plainPairs == size_t(copies), "duplicate floor at %d: %zu pairs found, %d planted", size,
                    plainPairs, copies);
      checks.Expect(strongPairs == size_t(copies), "duplicate strongest floor at %d: %zu pairs found, %d planted", size,
                    strongPairs, copies);
    }

    if (senders) {
      INT_PTR senderCount = 0, domainCount = 0;
      std::unordered_set<std::string> shownSenders, shownDomains;
      size_t plainSenderCount = 0, plainDomainCount = 0;
      auto ours = [&](Run& run) {
        CDomainScanDlg dlg(nullptr);
        dlg.m_pConfig = &config;
        BindFolderControls(&dlg, &dlg.m_bIncludeSubfolders);
        CMapiFolder chosen;
        chosen.CopyIdentity(*big);
        config.m_Session.OpenFolder(&chosen, nullptr);
        dlg.m_Folders.Add(std::move(chosen));
        BenchDriver driver(245, 244);
        driver.onResult = [&](HWND results) {
          domainCount = INT_PTR(::SendDlgItemMessageA(results, 1279, LVM_GETITEMCOUNT, 0, 0));
          senderCount = INT_PTR(::SendDlgItemMessageA(results, 1280, LVM_GETITEMCOUNT, 0, 0));
          shownDomains = ListTexts(results, 1279);
          shownSenders = ListTexts(results, 1280);
        };
        driver.RunModal(dlg, run);
      };
      // The sets live in the run, as the results window lives in ours.
      auto floor = [&](Run&) {
        std::unordered_set<std::string> plainSenders, plainDomains;
        PlainRead(db, folderId, {PR_SENDER_EMAIL_ADDRESS}, [&](int64_t, const std::vector<std::string>& v) {
          std::string address = v[0];
          for (char& c : address) c = char(tolower(c));
          size_t at = address.find('@');
          if (at == std::string::npos) return;
          plainDomains.insert(address.substr(at));
          plainSenders.insert(address);
        });
        plainSenderCount = plainSenders.size();
        plainDomainCount = plainDomains.size();
      };
      // The strongest floor: each address lower-cased as it comes from the joined reading; a
      // domain is added only with a sender not met before. (The mail has none from the user,
      // whose recipients the scan would count instead.)
      size_t strongSenderCount = 0, strongDomainCount = 0;
      auto strongest = [&](Run&) {
        std::unordered_set<std::string> strongSenders, strongDomains;
        std::string address;
        zbbench::JoinedRead(db, folderId, {PR_SENDER_EMAIL_ADDRESS}, [&](sqlite3_stmt* st) {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
          if (!text) return;
          address.assign(text, size_t(sqlite3_column_bytes(st, 1)));
          for (char& c : address) c = char(tolower(static_cast<unsigned char>(c)));
          const size_t at = address.find('@');
          if (at != std::string::npos && strongSenders.insert(address).second) strongDomains.emplace(address, at);
        });
        strongSenderCount = strongSenders.size();
        strongDomainCount = strongDomains.size();
      };
      Report("domain and sender scan", size, Compare(repeat, tool(ours), strongest, floor));
      // The copies repeat earlier messages' senders.
      std::unordered_set<std::string> plantedSenders, plantedDomains;
      for (int k = 0; k < size - copies; ++k) {
        const std::string sender = Sender(k);
        plantedDomains.insert(sender.substr(sender.find('@')));
        plantedSenders.insert(sender);
      }
      checks.Expect(senderCount == INT_PTR(plainSenderCount) && domainCount == INT_PTR(plainDomainCount),
                    "domain scan at %d: %ld senders and %ld domains, the floor %zu and %zu", size, long(senderCount),
                    long(domainCount), plainSenderCount, plainDomainCount);
      checks.Expect(plainSenderCount == plantedSenders.size() && plainDomainCount == plantedDomains.size(),
                    "domain scan floor at %d: %zu senders and %zu domains, %zu and %zu planted", size, plainSenderCount,
                    plainDomainCount, plantedSenders.size(), plantedDomains.size());
      checks.Expect(strongSenderCount == plainSenderCount && strongDomainCount == plainDomainCount,
                    "domain scan strongest floor at %d: %zu senders and %zu domains, the floor %zu and %zu", size,
                    strongSenderCount, strongDomainCount, plainSenderCount, plainDomainCount);
      // Which senders and domains the scan listed: every one planted (among them the
      // correspondents of a single message each), and no other. A domain with or without its "@".
      auto bare = [](std::unordered_set<std::string> domains) {
        std::unordered_set<std::string> out;
        for (const std::string& d : domains) out.insert(d.substr(d.rfind('@') + 1));
        return out;
      };
      for (const auto& [what, shown, planted] :
           {std::tuple{"senders", shownSenders, plantedSenders}, std::tuple{"domains", bare(shownDomains), bare(plantedDomains)}}) {
        std::string missing, extra;
        size_t missed = 0;
        for (const std::string& p : planted)
          if (!shown.count(p) && missed++ == 0) missing = p;
        for (const std::string& t : shown)
          if (!planted.count(t) && extra.empty()) extra = t;
        checks.Expect(missed == 0 && extra.empty(),
                      "domain scan at %d: %zu planted %s not listed (first: %s), listed but not planted: %s", size,
                      missed, what, missing.c_str(), extra.c_str());
      }
    }

    if (examine) {
      std::string shownCount, shownKb;
      int64_t plainCount = 0, plainBytes = 0;
      auto ours = [&](Run& run) {
        CExamineDlg dlg(nullptr);
        dlg.m_pConfig = &config;
        BindFolderControls(&dlg, &dlg.m_bIncludeSubfolders);
        dlg.m_Folder.CopyIdentity(*big);
        config.m_Session.OpenFolder(&dlg.m_Folder, nullptr);
        BenchDriver driver(161, 185);
        driver.onResult = [&](HWND summary) {
          shownCount = platform::Desktop::ControlText(summary, 1181);
          shownKb = platform::Desktop::ControlText(summary, 1179);
        };
        driver.RunModal(dlg, run);
      };
      // The mail has no attachments, so neither side opens a message.
      auto floor = [&](Run&) {
        plainCount = plainBytes = 0;
        PlainRead(db, folderId, {PR_HASATTACH, PR_MESSAGE_SIZE}, [&](int64_t, const std::vector<std::string>& v) {
          ++plainCount;
          plainBytes += std::atoll(v[1].c_str());
        });
      };
      // The strongest floor: one aggregate statement over the joined reading counts the
      // messages, sums their sizes and counts those flagged with attachments (none of this mail,
      // whose attachments the examination would read besides).
      int64_t strongCount = 0, strongBytes = 0, strongWithAttachments = 0;
      auto strongest = [&](Run&) {
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(db,
                                 ("SELECT COUNT(*), TOTAL(s.value), COUNT(NULLIF(a.value, 0)) FROM messages m "
                                  "LEFT JOIN mprops a ON a.msg=m.id AND a.pid=" +
                                  std::to_string(PROP_ID(PR_HASATTACH)) +
                                  " LEFT JOIN mprops s ON s.msg=m.id AND s.pid=" +
                                  std::to_string(PROP_ID(PR_MESSAGE_SIZE)) + " WHERE m.folder=?")
                                     .c_str(),
                                 -1, &st, nullptr),
              db);
        sqlite3_bind_int64(st, 1, folderId);
        Check(sqlite3_step(st), db);
        strongCount = sqlite3_column_int64(st, 0);
        strongBytes = int64_t(sqlite3_column_double(st, 1));
        strongWithAttachments = sqlite3_column_int64(st, 2);
        sqlite3_finalize(st);
      };
      Report("folder examination", size, Compare(repeat, tool(ours), strongest, floor));
      checks.Expect(strongCount == plainCount && strongBytes == plainBytes && strongWithAttachments == 0,
                    "examination strongest floor at %d: %lld messages of %lld bytes, %lld with attachments", size,
                    (long long)strongCount, (long long)strongBytes, (long long)strongWithAttachments);
      checks.Expect(shownCount == std::to_string(plainCount) && shownKb == std::to_string(plainBytes / 1024) + " KB",
                    "examination at %d: %s messages of %s, the floor %lld of %lld KB", size, shownCount.c_str(),
                    shownKb.c_str(), (long long)plainCount, (long long)(plainBytes / 1024));
      int64_t plantedBytes = 0;
      for (int n = 0; n < size; ++n) plantedBytes += SizeOf(n);
      checks.Expect(plainCount == size && plainBytes == plantedBytes,
                    "examination floor at %d: %lld messages of %lld bytes, %d of %lld bytes planted", size,
                    (long long)plainCount, (long long)plainBytes, size, (long long)plantedBytes);
    }
  }

  sqlite3_close(db);
  config.m_Session.Logoff();
  MAPIUninitialize();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return checks.ExitCode();
}
