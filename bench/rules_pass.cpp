// Benchmark of one Management Rules pass over a large Inbox against plain SQLite on the same
// store file. Three rules (a sender domain, words in the subject, an old sender by its own age)
// move 30% of the Inbox; the floor reads the same messages in batches and moves each match with
// one UPDATE in a transaction of its own. Run for 10,000 and 100,000 messages; prints messages
// per second, the ratio to the floor and the peak memory after each size.
// Then one monthly filing pass over a recorded folder, every message moved into the sub-folder of
// its delivery month; its floor reads batches of 10 by plain statements, creates each month's
// folder once through the store and moves each message with one UPDATE in a transaction of its
// own. Run for 2,000 and 10,000 messages. "rules_pass N" runs the rules pass for N messages,
// "rules_pass N monthly" the monthly pass.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corelib/CRegistryKey.h"
#include "engine/CConfigZB.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/MachineRoot.h"
#include "rules/CKLVRule.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

int64_t FileTimeDaysAgo(int days) {
  return (int64_t(std::time(nullptr)) - int64_t(days) * 86400 + 11644473600LL) * 10000000LL;
}

// Message k of the mailbox: one in ten from the list domain, one in ten an invoice, one in ten
// from an old correspondent three years back; the rest from elsewhere, all at least 10 days old.
struct Mail {
  std::string sender;
  std::string subject;
  int days;
};
Mail MailNumber(int k) {
  switch (k % 10) {
    case 0: return {"news" + std::to_string(k % 97) + "@lists.test", "Digest " + std::to_string(k), 10 + k % 300};
    case 1: return {"shop@store" + std::to_string(k % 13) + ".test", "Your invoice " + std::to_string(k), 10 + k % 300};
    case 2: return {"old.friend@example.org", "Catching up " + std::to_string(k), 1100 + k % 300};
    default: return {"person" + std::to_string(k % 1000) + "@other.test", "Message " + std::to_string(k), 10 + k % 300};
  }
}

// Fills a folder (by its number in the store) in one transaction.
void Fill(sqlite3* db, int64_t folder, int count, int64_t keyBase) {
  Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
  sqlite3_stmt *msg = nullptr, *prop = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO messages(folder, ekey) VALUES(?, ?)", -1, &msg, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO mprops(msg, pid, tag, value) VALUES(?, ?, ?, ?)", -1, &prop, nullptr);
  for (int k = 0; k < count; ++k) {
    Mail mail = MailNumber(k);
    sqlite3_bind_int64(msg, 1, folder);
    sqlite3_bind_int64(msg, 2, keyBase + k * 2 + 1);
    Check(sqlite3_step(msg), db);
    sqlite3_reset(msg);
    const int64_t id = sqlite3_last_insert_rowid(db);
    auto text = [&](ULONG tag, const std::string& value) {
      sqlite3_bind_int64(prop, 1, id);
      sqlite3_bind_int64(prop, 2, PROP_ID(tag));
      sqlite3_bind_int64(prop, 3, tag);
      sqlite3_bind_text(prop, 4, value.c_str(), -1, SQLITE_TRANSIENT);
      Check(sqlite3_step(prop), db);
      sqlite3_reset(prop);
    };
    auto number = [&](ULONG tag, int64_t value) {
      sqlite3_bind_int64(prop, 1, id);
      sqlite3_bind_int64(prop, 2, PROP_ID(tag));
      sqlite3_bind_int64(prop, 3, tag);
      sqlite3_bind_int64(prop, 4, value);
      Check(sqlite3_step(prop), db);
      sqlite3_reset(prop);
    };
    text(PR_SUBJECT, mail.subject);
    text(PR_SENDER_NAME, mail.sender);
    text(PR_SENDER_EMAIL_ADDRESS, mail.sender);
    text(PR_SENDER_ADDRTYPE, "SMTP");
    text(PR_MESSAGE_CLASS, "IPM.Note");
    number(PR_MESSAGE_DELIVERY_TIME, FileTimeDaysAgo(mail.days));
    number(PR_MESSAGE_FLAGS, 1);
    number(PR_MESSAGE_SIZE, 2048);
  }
  sqlite3_finalize(msg);
  sqlite3_finalize(prop);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

int64_t FolderNumber(const CMapiFolder& folder) {
  int64_t id = 0;
  std::memcpy(&id, folder.m_EntryID.GetData() + 24, 8);
  return id;
}

// Moves one message into a folder, under a new entry key, in a transaction of its own.
void MoveAlone(sqlite3* db, sqlite3_stmt* update, int64_t id, int64_t folder, int64_t key) {
  Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
  sqlite3_bind_int64(update, 1, folder);
  sqlite3_bind_int64(update, 2, key);
  sqlite3_bind_int64(update, 3, id);
  Check(sqlite3_step(update), db);
  sqlite3_reset(update);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// The floor: batches of 100 read by plain statements, the three tests made in place, each
// match moved by one UPDATE in its own transaction.
int PlainPass(sqlite3* db, int64_t folder, const int64_t targets[3]) {
  sqlite3_stmt *page = nullptr, *col = nullptr, *upd = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM messages WHERE folder=? AND id>? ORDER BY id LIMIT 100", -1, &page, nullptr);
  sqlite3_prepare_v2(db, "SELECT value FROM mprops WHERE msg=? AND pid=?", -1, &col, nullptr);
  sqlite3_prepare_v2(db, "UPDATE messages SET folder=?, ekey=? WHERE id=?", -1, &upd, nullptr);
  const int64_t now = FileTimeDaysAgo(0), day = 864000000000LL;
  int64_t last = 0, key = int64_t(1) << 40;
  int moved = 0;
  for (;;) {
    std::vector<int64_t> batch;
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_bind_int64(page, 1, folder);
    sqlite3_bind_int64(page, 2, last);
    while (sqlite3_step(page) == SQLITE_ROW) batch.push_back(sqlite3_column_int64(page, 0));
    sqlite3_reset(page);
    std::vector<std::pair<int64_t, int>> matches;
    for (int64_t id : batch) {
      std::string sender, subject;
      int64_t delivered = 0;
      auto read = [&](ULONG tag) {
        sqlite3_bind_int64(col, 1, id);
        sqlite3_bind_int64(col, 2, PROP_ID(tag));
        bool row = sqlite3_step(col) == SQLITE_ROW;
        return row;
      };
      if (read(PR_SENDER_EMAIL_ADDRESS)) sender = reinterpret_cast<const char*>(sqlite3_column_text(col, 0));
      sqlite3_reset(col);
      if (read(PR_SUBJECT)) subject = reinterpret_cast<const char*>(sqlite3_column_text(col, 0));
      sqlite3_reset(col);
      if (read(PR_MESSAGE_DELIVERY_TIME)) delivered = sqlite3_column_int64(col, 0);
      sqlite3_reset(col);
      int64_t age = (now - delivered) / day;
      if (age >= 7 && sender.size() > 11 && sender.compare(sender.size() - 11, 11, "@lists.test") == 0)
        matches.emplace_back(id, 0);
      else if (age >= 7 && subject.find("invoice") != std::string::npos)
        matches.emplace_back(id, 1);
      else if (age >= 1000 && sender.find("example") != std::string::npos)
        matches.emplace_back(id, 2);
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    for (const auto& [id, rule] : matches) {
      MoveAlone(db, upd, id, targets[rule], key += 2);
      ++moved;
    }
    if (batch.empty()) break;
    last = batch.back();
  }
  sqlite3_finalize(page);
  sqlite3_finalize(col);
  sqlite3_finalize(upd);
  return moved;
}

// The monthly floor: batches of 10 messages with their delivery times, each moved into its
// month's folder, created through the store the first time the month comes up.
int PlainMonthly(sqlite3* db, CMapiFolder& folder) {
  sqlite3_stmt *page = nullptr, *upd = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT m.id, p.value FROM messages m JOIN mprops p ON p.msg=m.id AND p.pid=? "
                     "WHERE m.folder=? AND m.id>? ORDER BY m.id LIMIT 10",
                     -1, &page, nullptr);
  sqlite3_prepare_v2(db, "UPDATE messages SET folder=?, ekey=? WHERE id=?", -1, &upd, nullptr);
  std::map<std::string, int64_t> months;
  int64_t last = 0, key = int64_t(1) << 41;
  int moved = 0;
  for (;;) {
    std::vector<std::pair<int64_t, int64_t>> batch;
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_bind_int64(page, 1, PROP_ID(PR_MESSAGE_DELIVERY_TIME));
    sqlite3_bind_int64(page, 2, FolderNumber(folder));
    sqlite3_bind_int64(page, 3, last);
    while (sqlite3_step(page) == SQLITE_ROW)
      batch.emplace_back(sqlite3_column_int64(page, 0), sqlite3_column_int64(page, 1));
    sqlite3_reset(page);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    if (batch.empty()) break;
    for (const auto& [id, delivered] : batch) {
      time_t when = time_t(delivered / 10000000LL - 11644473600LL);
      std::tm tm{};
      localtime_r(&when, &tm);
      char name[16];
      std::strftime(name, sizeof name, "%Y-%m", &tm);
      auto month = months.find(name);
      if (month == months.end()) {
        CMapiFolder* sub = nullptr;
        if (!folder.CreateSubfolder(name, &sub, FALSE, nullptr, TRUE)) std::exit(1);
        month = months.emplace(name, FolderNumber(*sub)).first;
      }
      MoveAlone(db, upd, id, month->second, key += 2);
      ++moved;
    }
    last = batch.back().first;
  }
  sqlite3_finalize(page);
  sqlite3_finalize(upd);
  return moved;
}

// What the monthly pass left at the folder's top and how many month folders it holds.
void Leftover(CMapiFolder& folder, int& messages, int& months) {
  folder.GetContentsCount(&messages);
  folder.LoadFolders(TRUE, TRUE);
  months = folder.GetSubfolderCount();
}

// One monthly filing pass over a recorded folder of count messages, and its floor.
int RunMonthly(CConfigZB& config, CMsgStore* store, sqlite3* db, int count) {
  // The durability the store itself writes with, so that the floor pays for no more syncing.
  Check(sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db);
  CMapiFolder *ourFolder = nullptr, *plainFolder = nullptr;
  store->CreateSubfolder("Monthly", &ourFolder, FALSE, nullptr, TRUE);
  store->CreateSubfolder("Plain Monthly", &plainFolder, FALSE, nullptr, TRUE);
  Fill(db, FolderNumber(*ourFolder), count, int64_t(1) << 37);
  Fill(db, FolderNumber(*plainFolder), count, int64_t(1) << 38);
  CMapiFolder entry;
  entry.CopyIdentity(*ourFolder);
  config.m_General.HasMonthlyFolders.Add(std::move(entry));
  config.m_General.bCreateMonthly = TRUE;
  auto start = Clock::now();
  config.ProcessMonthlyFolders();
  const double ours = Seconds(start);
  start = Clock::now();
  const int plainMoved = PlainMonthly(db, *plainFolder);
  const double floor = Seconds(start);
  int ourLeft = -1, ourMonths = -1, plainLeft = -1, plainMonths = -2;
  Leftover(*ourFolder, ourLeft, ourMonths);
  Leftover(*plainFolder, plainLeft, plainMonths);
  std::printf("%-8d %10d %10.2f %12.0f %10d %10.2f %12.0f %7.2f %10ld\n", count, count - ourLeft, ours, count / ours,
              plainMoved, floor, count / floor, ours / floor, PeakKilobytes());
  return ourLeft == 0 && plainLeft == 0 && ourMonths == plainMonths && plainMoved == count ? 0 : 1;
}

int g_moves = 0;
void CountMove(CKLVRule*, CMapiMessage*, CString*) { ++g_moves; }

void AddRule(CConfigZB& config, CMsgStore* store, const char* target, int conditionType, const char* value,
             int ownAgeDays) {
  CKLVRule rule;
  rule.InitConditions();
  CMapiFolder* folder = nullptr;
  store->CreateSubfolder(target, &folder, FALSE, nullptr, TRUE);
  rule.m_TargetFolder.m_EntryID.Copy(folder->m_EntryID);
  rule.m_TargetFolder.m_StoreEntryID.Copy(folder->m_StoreEntryID);
  rule.m_TargetFolder.m_strName = target;
  CKLVRuleCondition* condition = rule.FindCondition(conditionType);
  condition->m_bInUse = TRUE;
  if (conditionType == 0)
    condition->m_People.AddUser()->m_strEmailAddress = value;
  else
    condition->m_strWords = value;
  if (ownAgeDays > 0) {
    rule.m_bOwnAge = TRUE;
    rule.m_nAgeUnit = 1;
    rule.m_nAmount = ownAgeDays;
  }
  CString text;
  rule.ToString(text);
  config.m_RuleList.AddRuleFromString(&config.m_Session, "ZB", text);
}

int Run(int count, bool monthly) {
  char tmpl[] = "/tmp/zbbench-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) return 1;
  platform::MachineRoot::Use(dir);
  std::filesystem::create_directories(std::filesystem::path(dir) / "drive_c/Data");
  CRegistryKey paths;
  paths.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta", KEY_ALL_ACCESS,
             TRUE);
  paths.SetStringValue("Path", "C:\\Data");
  platform::Profiles::Create("Bench", "Bench User", "bench@example.com", true);
  platform::ProfileInfo info;
  platform::Profiles::Load("Bench", info);
  MAPIInitialize(nullptr);
  int result = 0;
  {
    CConfigZB config;
    config.m_strProfileName = "Bench";
    config.m_Session.LogonProfile("Bench");
    config.m_Session.EnumStores();
    CMsgStore* store = config.m_Session.GetDefaultStore();
    store->LoadFolders(FALSE, TRUE);
    AddRule(config, store, "Lists", 0, "*@lists.test", 0);
    AddRule(config, store, "Bills", 4, "invoice", 0);
    AddRule(config, store, "Old friends", 3, "example", 1000);
    CMapiFolder* plain = nullptr;
    store->CreateSubfolder("Plain Inbox", &plain, FALSE, nullptr, TRUE);
    int64_t plainTargets[3];
    const char* plainNames[3] = {"Plain Lists", "Plain Bills", "Plain Old friends"};
    for (int i = 0; i < 3; ++i) {
      CMapiFolder* target = nullptr;
      store->CreateSubfolder(plainNames[i], &target, FALSE, nullptr, TRUE);
      plainTargets[i] = FolderNumber(*target);
    }
    config.InitFolders();
    config.m_General.ProcessFolders.RemoveAt(1);  // the Inbox only
    config.m_General.nCpuUsageType = 4;
    CKLVRule::SetMoveCallback(CountMove);

    sqlite3* db = nullptr;
    sqlite3_open(platform::Profiles::StoreFile(info.stores[0].path).c_str(), &db);
    sqlite3_busy_timeout(db, 30000);
    if (monthly) {
      result = RunMonthly(config, store, db, count);
    } else {
      Fill(db, FolderNumber(config.m_InboxFolder), count, 0);
      Fill(db, FolderNumber(*plain), count, int64_t(1) << 36);

      g_moves = 0;
      auto start = Clock::now();
      config.m_RuleList.CollectPeopleAddresses(&config.m_Session);
      config.ProcessRules(NULL, FALSE);
      config.m_RuleList.CloseTargetFolders();
      const double ours = Seconds(start);
      start = Clock::now();
      const int plainMoved = PlainPass(db, FolderNumber(*plain), plainTargets);
      const double floor = Seconds(start);
      std::printf("%-8d %10d %10.2f %12.0f %10d %10.2f %12.0f %7.2f %10ld\n", count, g_moves, ours, count / ours,
                  plainMoved, floor, count / floor, ours / floor, PeakKilobytes());
      result = g_moves == plainMoved && g_moves == count * 3 / 10 ? 0 : 1;
    }
    sqlite3_close(db);
    CKLVRule::SetMoveCallback(nullptr);
  }
  MAPIUninitialize();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const char* columns = "%-8s %10s %10s %12s %10s %10s %12s %7s %10s\n";
  if (argc > 1) return Run(std::atoi(argv[1]), argc > 2 && std::strcmp(argv[2], "monthly") == 0);
  std::printf("One Rules pass (3 rules moving 30%%) against plain SQLite, one transaction per move\n");
  std::printf(columns, "messages", "moved", "ours (s)", "ours msg/s", "floor mv", "floor (s)", "floor msg/s", "ratio",
              "peak KB");
  int result = 0;
  for (int count : {10000, 100000}) result |= Run(count, false);
  std::printf("One monthly filing pass (every message into its month) against plain SQLite, one transaction per move\n");
  std::printf(columns, "messages", "moved", "ours (s)", "ours msg/s", "floor mv", "floor (s)", "floor msg/s", "ratio",
              "peak KB");
  for (int count : {2000, 10000}) result |= Run(count, true);
  return result;
}
