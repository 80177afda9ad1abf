// Benchmark of two mail management tools on a folder of 100,000 messages, each run through its
// windows as a user would, against the floor of reading the same columns with plain SQLite
// from the store file: the duplicate finder (sender, subject and time sent, with 500 planted
// pairs) and the domain and sender scan (every sender and domain of received mail). Prints
// messages per second and the growth of peak memory of each, with the ratios, and checks that
// the tools found exactly the planted pairs and the senders and domains counted here.
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dialogs/tools/CDomainScanDlg.h"
#include "dialogs/tools/CDuplicateCheckDlg.h"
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

const int kMessages = 100000;
const int kPairs = 500;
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

std::string Sender(int k) { return "user" + std::to_string(k % 997) + "@dom" + std::to_string(k % 101) + ".example"; }

// 100,000 received messages; the last kPairs repeat the sender, subject and time of earlier ones.
void Fill(sqlite3* db, int64_t folder) {
  Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
  sqlite3_stmt *msg = nullptr, *prop = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO messages(folder, ekey) VALUES(?, ?)", -1, &msg, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO mprops(msg, pid, tag, value) VALUES(?, ?, ?, ?)", -1, &prop, nullptr);
  for (int n = 0; n < kMessages; ++n) {
    const int k = n < kMessages - kPairs ? n : (n - (kMessages - kPairs)) * 37;  // a copy of message k
    sqlite3_bind_int64(msg, 1, folder);
    sqlite3_bind_int64(msg, 2, (int64_t(n) << 8) | 0x55);
    Check(sqlite3_step(msg), db);
    sqlite3_reset(msg);
    const int64_t id = sqlite3_last_insert_rowid(db);
    const std::string subject = "Message number " + std::to_string(k), sender = Sender(k);
    auto put = [&](ULONG tag, auto bind) {
      sqlite3_bind_int64(prop, 1, id);
      sqlite3_bind_int64(prop, 2, PROP_ID(tag));
      sqlite3_bind_int64(prop, 3, tag);
      bind();
      Check(sqlite3_step(prop), db);
      sqlite3_reset(prop);
    };
    put(PR_SUBJECT, [&] { sqlite3_bind_text(prop, 4, subject.c_str(), -1, SQLITE_TRANSIENT); });
    put(PR_SENDER_EMAIL_ADDRESS, [&] { sqlite3_bind_text(prop, 4, sender.c_str(), -1, SQLITE_TRANSIENT); });
    put(PR_SENDER_ADDRTYPE, [&] { sqlite3_bind_text(prop, 4, "SMTP", -1, SQLITE_STATIC); });
    put(PR_CLIENT_SUBMIT_TIME, [&] { sqlite3_bind_int64(prop, 4, kFileTimeBase + int64_t(k) * 10000000LL); });
    put(PR_MESSAGE_DELIVERY_TIME, [&] { sqlite3_bind_int64(prop, 4, kFileTimeBase + int64_t(n) * 10000000LL); });
    put(PR_MESSAGE_FLAGS, [&] { sqlite3_bind_int64(prop, 4, 1); });
  }
  sqlite3_finalize(msg);
  sqlite3_finalize(prop);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// Reads the named columns of every message of the folder in keyset batches of 100 and hands
// each message's values to visit.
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

// Plays the user: starts the tool's scan, notes when its result window comes up and closes
// the windows again.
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
      platform::Desktop::Click(top, IDOK);
    } else if (window.templateId == m_result) {
      if (seconds == 0) seconds = Seconds(start);
      peakKb = PeakKb();
      if (onResult) onResult(top);
      platform::Desktop::Click(top, IDCANCEL);
    } else if (window.templateId == m_setup) {
      platform::Desktop::Click(top, IDCANCEL);
    }
  }
  bool started = false;
  Clock::time_point start;
  double seconds = 0;
  long peakKb = 0;
  std::function<void(HWND)> onResult;
  std::vector<std::string> boxes;

 private:
  int m_setup, m_result;
};

// Memory ratios below a floor of 1 MB say little: the floor then shows as 1 MB.
void Report(const char* work, double ours, double floor, long oursKb, long floorKb) {
  const long floorForRatio = floorKb < 1024 ? 1024 : floorKb;
  std::printf("%-28s %12.0f %12.0f %7.2f %10ld %10ld %7.2f\n", work, kMessages / ours, kMessages / floor, ours / floor,
              oursKb, floorKb, double(oursKb) / double(floorForRatio));
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/zbbench-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) return 1;
  platform::MachineRoot::Use(dir);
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
  CMapiFolder* big = nullptr;
  store->CreateSubfolder("Big", &big, FALSE, nullptr, TRUE);
  int64_t folderId = 0;
  std::memcpy(&folderId, big->m_EntryID.GetData() + 24, 8);  // the folder number of the entry ID

  sqlite3* db = nullptr;
  sqlite3_open(platform::Profiles::StoreFile(info.stores[0].path).c_str(), &db);
  sqlite3_busy_timeout(db, 30000);
  std::printf("Filling a folder with %d messages (%d of them copies)...\n", kMessages, kPairs);
  Fill(db, folderId);
  int failures = 0;

  // ---- Duplicate finder: checksum buckets of subject and time, then the full key ----------
  ResetPeak();
  long base = ResidentKb();
  auto start = Clock::now();
  size_t plainPairs = 0;
  {
    std::unordered_map<std::string, int> seen;
    PlainRead(db, folderId, {PR_SUBJECT, PR_CLIENT_SUBMIT_TIME, PR_SENDER_EMAIL_ADDRESS},
              [&](int64_t, const std::vector<std::string>& v) {
                std::string key = v[0] + '\x1f' + v[1] + '\x1f' + v[2];
                if (++seen[key] == 2) ++plainPairs;
              });
  }
  const double floorDup = Seconds(start);
  const long floorDupKb = PeakKb() - base;

  ResetPeak();
  base = ResidentKb();
  INT_PTR pairs = 0;
  {
    CDuplicateCheckDlg dlg(nullptr);
    dlg.m_pConfig = &config;
    dlg.SetupControls();
    dlg.m_bRecipient = 0;  // the generated mail has no recipient table to compare
    CMapiFolder chosen;
    chosen.CopyIdentity(*big);
    config.m_Session.OpenFolder(&chosen, nullptr);
    chosen.ReadProperties();
    dlg.m_pViewer->m_Folders.Add(std::move(chosen));
    BenchDriver driver(159, 160);
    driver.onResult = [&](HWND) { pairs = dlg.m_pViewer->m_Pairs.GetSize(); };
    dlg.DoModal();
    for (auto& b : driver.boxes) std::printf("box: %s\n", b.c_str());
    std::printf("%-28s %12s %12s %7s %10s %10s %7s\n", "work", "ours msg/s", "SQLite msg/s", "ratio", "ours KB",
                "SQLite KB", "ratio");
    Report("duplicate finder", driver.seconds, floorDup, driver.peakKb - base, floorDupKb);
  }
  if (pairs != kPairs || plainPairs != size_t(kPairs)) {
    std::printf("duplicate pairs: %ld found, %zu by plain reading, %d planted\n", long(pairs), plainPairs, kPairs);
    ++failures;
  }

  // ---- Domain and sender scan -------------------------------------------------------------
  ResetPeak();
  base = ResidentKb();
  start = Clock::now();
  std::unordered_set<std::string> plainSenders, plainDomains;
  PlainRead(db, folderId, {PR_SENDER_EMAIL_ADDRESS}, [&](int64_t, const std::vector<std::string>& v) {
    std::string address = v[0];
    for (char& c : address) c = char(tolower(c));
    size_t at = address.find('@');
    if (at == std::string::npos) return;
    plainDomains.insert(address.substr(at));
    plainSenders.insert(address);
  });
  const double floorScan = Seconds(start);
  const long floorScanKb = PeakKb() - base;

  ResetPeak();
  base = ResidentKb();
  INT_PTR senders = 0, domains = 0;
  {
    CDomainScanDlg dlg(nullptr);
    dlg.m_pConfig = &config;
    BindFolderControls(&dlg, &dlg.m_bIncludeSubfolders);
    CMapiFolder chosen;
    chosen.CopyIdentity(*big);
    config.m_Session.OpenFolder(&chosen, nullptr);
    dlg.m_Folders.Add(std::move(chosen));
    BenchDriver driver(245, 244);
    driver.onResult = [&](HWND results) {
      domains = INT_PTR(::SendDlgItemMessageA(results, 1279, LVM_GETITEMCOUNT, 0, 0));
      senders = INT_PTR(::SendDlgItemMessageA(results, 1280, LVM_GETITEMCOUNT, 0, 0));
    };
    dlg.DoModal();
    for (auto& b : driver.boxes) std::printf("box: %s\n", b.c_str());
    Report("domain and sender scan", driver.seconds, floorScan, driver.peakKb - base, floorScanKb);
  }
  if (senders != INT_PTR(plainSenders.size()) || domains != INT_PTR(plainDomains.size())) {
    std::printf("domain scan: %ld senders and %ld domains, counted here %zu and %zu\n", long(senders), long(domains),
                plainSenders.size(), plainDomains.size());
    ++failures;
  }

  sqlite3_close(db);
  config.m_Session.Logoff();
  MAPIUninitialize();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return failures == 0 ? 0 : 1;
}
