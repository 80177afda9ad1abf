// Benchmark of the engine's passes over a large folder against plain SQLite on the same store
// file, at the durability the store itself writes with (printed above each table). Each pass
// runs at each size in a process of its own (so that its peak memory is its own): the folder is
// filled, the pass runs, then its floor does the same work the simplest way on a folder filled
// alike (the archive's floor runs first, as the archive pass walks every folder of the store).
// Prints the messages moved by each, the seconds and microseconds per message of each by the
// wall clock and by CPU time (steadier on a shared machine), their ratios and the peak memory,
// then how the per-message cost grew from the smallest size to the largest.
//
//   rules      the Management Rules pass: three rules (a sender domain, words in the subject, an
//              old sender by its own age) move 30% of the Inbox; the floor reads the Inbox's
//              sender, subject and delivery time in one statement (a look-up per column joined
//              to the folder's index), then moves each match with one UPDATE in a transaction
//              of its own.
//   monthly    one monthly filing pass over a recorded folder, every message into the folder of
//              its delivery month; the floor reads batches of 10 (a statement per message and
//              column), creates each month's folder once through the store and moves each
//              message in a transaction of its own.
//   default    the Default Rules over the Inbox: mail older than 90 days into its folder; the
//              floor reads batches of 100 as the monthly's and moves as the rules'.
//   junk       the junk pass: mail from a rejected domain or with a rejected word in its subject
//              or body (20%) into the junk folder; the floor reads the sender's address and
//              type, the subject and the body as the rules' floor reads, tests them and then
//              moves each match in a transaction of its own.
//   archive    the archive pass into a personal folders file per year of delivery, mail older
//              than 180 days; the floor attaches a plain database per year and moves each batch
//              of 10's old messages (rows and properties) there in one transaction.
//   clerk      the clerk pass: old mail counted per sender, each sender reaching 20 handed to the
//              clerk's action once, its messages opened; the floor reads the sender and delivery
//              time as the rules' floor reads, counts, and reads whole the properties of each
//              sender's messages when it reaches 20. (The old floor only counts.)
//
// The rules, junk and clerk passes show their old floor beside, for a round, on an Inbox of its
// own: batches (of 100, the clerk's of 10) read a statement per message and column. The
// reading of the monthly, default and archive floors, the old way, costs no measurable share of
// their moves.
//
// "rules_pass" runs every pass at 10,000 and 100,000 messages; "rules_pass PASS... SIZE..." the
// passes named at the sizes given ("rules_pass rules monthly 1000000"). Each size runs three
// times ("-rN": N times) and the least time of each side is shown, the steadiest figure on a
// machine that does other work meanwhile.
//
// Each run checks that ours and the floor each moved (the clerk: handed over) exactly what the
// generated mail calls for, counted here from the mail as made, and that the Inbox lost what the
// rules reported moving. "--break-check" takes out of our folder, before the pass, a message the
// pass must move (for the clerk every message of a sender it must hand over), so that the check
// fails and the run exits 1.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/JoinedRead.h"
#include "bench/ResultCheck.h"
#include "bench/StoreDurability.h"
#include "corelib/CRegistryKey.h"
#include "engine/CConfigZB.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/MachineRoot.h"
#include "rules/CKLVRule.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// CPU seconds of this process (user and system), which other work on a shared machine does not
// inflate as it does the wall clock.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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

void Exec(sqlite3* db, const std::string& sql) { Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db); }

const int64_t kDay = 864000000000LL;  // in FILETIME units
// From one moment of the run, so that the mail's months and years found again for the checks
// are those it was filled with.
int64_t FileTimeDaysAgo(int days) {
  static const int64_t now = int64_t(std::time(nullptr));
  return (now - int64_t(days) * 86400 + 11644473600LL) * 10000000LL;
}

int64_t AgeInDays(int64_t delivered) { return (FileTimeDaysAgo(0) - delivered) / kDay; }

// Message k of the mailbox: about one in ten from the list domain, one in ten an invoice, one
// in ten from an old correspondent three years back; the rest from 997 others; all at least 10
// days old. The kind and the age follow a mix of k, so that no pattern of the mail repeats with
// a period that could line up with the batches a pass reads in (a fault that loses a batch's
// last message then meets every kind of mail); the senders' periods are primes. Each subject
// holds k, so that it names the message wherever it is moved.
struct Mail {
  std::string sender;
  std::string subject;
  int days;
};
uint64_t Mix(int k) {
  uint64_t x = uint64_t(k) * 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}
Mail MailNumber(int k) {
  const uint64_t mix = Mix(k);
  const int days = int((mix >> 16) % 300);
  switch (mix % 10) {
    case 0: return {"news" + std::to_string(k % 97) + "@lists.test", "Digest " + std::to_string(k), 10 + days};
    case 1: return {"shop@store" + std::to_string(k % 13) + ".test", "Your invoice " + std::to_string(k), 10 + days};
    case 2: return {"old.friend@example.org", "Catching up " + std::to_string(k), 1100 + days};
    default: return {"person" + std::to_string(k % 997) + "@other.test", "Message " + std::to_string(k), 10 + days};
  }
}

// The local time of the mail's delivery in `format` ("%Y-%m": its month folder's name).
std::string DeliveredAs(const Mail& mail, const char* format) {
  const time_t when = time_t(FileTimeDaysAgo(mail.days) / 10000000LL - 11644473600LL);
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[16];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

// Fills a folder (by its number in the store) in one transaction.
void Fill(sqlite3* db, int64_t folder, int count, int64_t keyBase) {
  Exec(db, "BEGIN IMMEDIATE");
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
  Exec(db, "COMMIT");
}

int64_t FolderNumber(const CMapiFolder& folder) {
  int64_t id = 0;
  std::memcpy(&id, folder.m_EntryID.GetData() + 24, 8);
  return id;
}

// ---- Floors -----------------------------------------------------------------------------

// A floor's reading: keyset batches of a folder's messages with the columns asked, each batch in
// a read transaction of its own; `each` gets the batch (row number and columns by property ID).
using Row = std::pair<int64_t, std::map<ULONG, std::string>>;
template <typename Each>
void ReadBatches(sqlite3* db, int64_t folder, int batch, const std::vector<ULONG>& columns, Each each) {
  sqlite3_stmt *page = nullptr, *col = nullptr;
  sqlite3_prepare_v2(db, "SELECT id FROM messages WHERE folder=? AND id>? ORDER BY id LIMIT ?", -1, &page, nullptr);
  sqlite3_prepare_v2(db, "SELECT value FROM mprops WHERE msg=? AND pid=?", -1, &col, nullptr);
  int64_t last = 0;
  for (;;) {
    std::vector<Row> rows;
    Exec(db, "BEGIN");
    sqlite3_bind_int64(page, 1, folder);
    sqlite3_bind_int64(page, 2, last);
    sqlite3_bind_int64(page, 3, batch);
    while (sqlite3_step(page) == SQLITE_ROW) rows.emplace_back(sqlite3_column_int64(page, 0), Row::second_type());
    sqlite3_reset(page);
    for (auto& [id, values] : rows) {
      for (ULONG tag : columns) {
        sqlite3_bind_int64(col, 1, id);
        sqlite3_bind_int64(col, 2, PROP_ID(tag));
        if (sqlite3_step(col) == SQLITE_ROW)
          values[tag] = PROP_TYPE(tag) == PT_SYSTIME || PROP_TYPE(tag) == PT_LONG
                            ? std::to_string(sqlite3_column_int64(col, 0))
                            : reinterpret_cast<const char*>(sqlite3_column_text(col, 0));
        sqlite3_reset(col);
      }
    }
    Exec(db, "COMMIT");
    if (rows.empty()) break;
    last = rows.back().first;
    each(rows);
  }
  sqlite3_finalize(page);
  sqlite3_finalize(col);
}

// Moves messages into folders, each under a new entry key in a transaction of its own.
class CMover {
 public:
  explicit CMover(sqlite3* db) : m_db(db) {
    sqlite3_prepare_v2(db, "UPDATE messages SET folder=?, ekey=? WHERE id=?", -1, &m_update, nullptr);
  }
  ~CMover() { sqlite3_finalize(m_update); }
  void Move(int64_t id, int64_t folder) {
    Exec(m_db, "BEGIN IMMEDIATE");
    sqlite3_bind_int64(m_update, 1, folder);
    sqlite3_bind_int64(m_update, 2, s_key += 2);
    sqlite3_bind_int64(m_update, 3, id);
    Check(sqlite3_step(m_update), m_db);
    sqlite3_reset(m_update);
    Exec(m_db, "COMMIT");
    ++moved;
  }
  int moved = 0;

 private:
  sqlite3* m_db;
  sqlite3_stmt* m_update = nullptr;
  static inline int64_t s_key = int64_t(1) << 45;  // one series for every mover of the run
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// `end` in lower case; ASCII letters compared in any case.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  for (size_t k = 0; k < end.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[k])) != end[k]) return false;
  return true;
}

// Whether `word` (in lower case) stands in `text` in any case between non-letters or the ends.
bool HasWholeWordNoCase(std::string_view text, std::string_view word) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  for (size_t at = 0; at + word.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < word.size() && std::tolower(static_cast<unsigned char>(text[at + k])) == word[k]) ++k;
    if (k == word.size() && (at == 0 || !letter(text[at - 1])) &&
        (at + k == text.size() || !letter(text[at + k])))
      return true;
  }
  return false;
}

int64_t Number(const Row& row, ULONG tag) {
  auto it = row.second.find(tag);
  return it == row.second.end() ? 0 : std::atoll(it->second.c_str());
}
std::string Text(const Row& row, ULONG tag) {
  auto it = row.second.find(tag);
  return it == row.second.end() ? std::string() : it->second;
}

// ---- The machine, the passes and their floors ---------------------------------------------

bool gBreakCheck = false;
int g_moves = 0;
void CountMove(CKLVRule*, CMapiMessage*, CString*) { ++g_moves; }
int g_clerkActions = 0;
// What each call of the clerk's action was handed: the subjects of its messages.
std::vector<std::vector<std::string>> g_clerkHanded;
BOOL CountClerkAction(CConfigZB*, CMapiFolder*, CMapiMessagePtrArray* messages, BOOL, BOOL, const CClerkRunSettings&) {
  ++g_clerkActions;
  std::vector<std::string>& handed = g_clerkHanded.emplace_back();
  for (INT_PTR i = 0; messages && i < messages->GetSize(); ++i)
    handed.emplace_back((*messages)[i] ? LPCTSTR((*messages)[i]->m_strSubject) : "(none)");
  return FALSE;
}

struct Outcome {
  int oursMoved = 0, floorMoved = 0, oldFloorMoved = -1;  // -1: the pass has no old floor
  double ours = 0, floor = 0, oursCpu = 0, floorCpu = 0, oldFloor = 0, oldFloorCpu = 0;
  long peakKb = 0;
  int ok = 0;
  char durability[120] = {};
};

class CBench {
 public:
  // `floorFirst`: the floors run before ours (every other run, so that neither side always
  // meets the caches the other left).
  CBench(const std::string& pass, int count, bool floorFirst)
      : m_strPass(pass), m_nCount(count), m_bFloorFirst(floorFirst) {}

  bool Run(Outcome& out) {
    char tmpl[] = "/tmp/zbbench-XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (!dir) return false;
    m_Dir = dir;
    platform::MachineRoot::Use(dir);
    std::filesystem::create_directories(m_Dir / "drive_c/Data");
    std::filesystem::create_directories(m_Dir / "drive_c/Archive");
    CRegistryKey paths;
    paths.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta", KEY_ALL_ACCESS,
               TRUE);
    paths.SetStringValue("Path", "C:\\Data");
    platform::Profiles::Create("Bench", "Bench User", "bench@example.com", true);
    platform::ProfileInfo info;
    platform::Profiles::Load("Bench", info);
    MAPIInitialize(nullptr);
    bool ok = false;
    {
      CConfigZB config;
      m_pConfig = &config;
      config.m_strProfileName = "Bench";
      config.m_Session.LogonProfile("Bench");
      config.m_Session.EnumStores();
      m_pStore = config.m_Session.GetDefaultStore();
      m_pStore->LoadFolders(FALSE, TRUE);
      const std::filesystem::path storeFile = platform::Profiles::StoreFile(info.stores[0].path);
      sqlite3_open(storeFile.c_str(), &m_db);
      sqlite3_busy_timeout(m_db, 30000);
      std::snprintf(out.durability, sizeof out.durability, "%s", zbbench::UseStoreDurability(m_db, storeFile).c_str());
      m_PlainInbox = NewFolder("Plain Inbox");
      ok = Prepare();
      config.InitFolders();
      if (m_strPass == "junk") m_OurTargets.push_back(FolderNumber(config.m_Spam.SpamLocation));
      m_nInbox = FolderNumber(config.m_InboxFolder);
      config.m_General.nCpuUsageType = 4;
      if (config.m_General.ProcessFolders.GetSize() > 1) config.m_General.ProcessFolders.RemoveAt(1);  // the Inbox
      if (ok && m_strPass != "monthly") {
        Fill(m_db, FolderNumber(config.m_InboxFolder), m_nCount, 0);
        Fill(m_db, m_PlainInbox, m_nCount, int64_t(1) << 36);
      }
      if (ok && HasOldFloor()) {
        m_OldPlainInbox = NewFolder("Old Plain Inbox");
        Fill(m_db, m_OldPlainInbox, m_nCount, int64_t(1) << 39);
      }
      if (ok && gBreakCheck)
        LeaveOut(m_strPass == "monthly" ? FolderNumber(m_Monthly) : FolderNumber(config.m_InboxFolder));
      // The floor's connection starts as cold as the store's: the pages the filling left in its
      // cache go back (at 10,000 messages they spared the floor a third of its reading).
      sqlite3_db_release_memory(m_db);
      auto floors = [&] {
        auto start = Clock::now();
        double cpu = CpuSeconds();
        out.floorMoved = Floor();
        out.floor = Seconds(start);
        out.floorCpu = CpuSeconds() - cpu;
        if (m_OldPlainInbox == 0) return;
        start = Clock::now();
        cpu = CpuSeconds();
        out.oldFloorMoved = OldFloor();
        out.oldFloor = Seconds(start);
        out.oldFloorCpu = CpuSeconds() - cpu;
      };
      const bool floorFirst = m_strPass == "archive" || m_bFloorFirst;
      if (ok && floorFirst) floors();
      const auto start = Clock::now();
      const double cpu = CpuSeconds();
      out.oursMoved = ok ? Ours() : -1;
      out.ours = Seconds(start);
      out.oursCpu = CpuSeconds() - cpu;
      out.peakKb = PeakKilobytes();
      if (ok && !floorFirst) floors();
      ok = ok && Verify(out);
      sqlite3_close(m_db);
      CKLVRule::SetMoveCallback(nullptr);
      m_pConfig = nullptr;
    }
    MAPIUninitialize();
    std::error_code ec;
    std::filesystem::remove_all(m_Dir, ec);
    return ok;
  }

 private:
  int64_t NewFolder(const char* name, CMapiFolder* identity = nullptr) {
    CMapiFolder* folder = nullptr;
    if (!m_pStore->CreateSubfolder(name, &folder, FALSE, nullptr, TRUE) || !folder) std::exit(1);
    if (identity) identity->CopyIdentity(*folder);
    return FolderNumber(*folder);
  }

  void AddRule(const char* target, int conditionType, const char* value, int ownAgeDays) {
    CKLVRule rule;
    rule.InitConditions();
    CMapiFolder* folder = nullptr;
    m_pStore->CreateSubfolder(target, &folder, FALSE, nullptr, TRUE);
    m_OurTargets.push_back(FolderNumber(*folder));
    rule.m_TargetFolder.CopyIdentity(*folder);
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
    m_pConfig->m_RuleList.AddRuleFromString(&m_pConfig->m_Session, "ZB", text);
  }

  // The settings and folders of the pass, before the configuration opens its folders.
  bool Prepare() {
    CConfigZB& config = *m_pConfig;
    if (m_strPass == "rules") {
      AddRule("Lists", 0, "*@lists.test", 0);
      AddRule("Bills", 4, "invoice", 0);
      AddRule("Old friends", 3, "example", 1000);
      for (const char* name : {"Plain Lists", "Plain Bills", "Plain Old friends"}) m_Targets.push_back(NewFolder(name));
      for (const char* name : {"Old Plain Lists", "Old Plain Bills", "Old Plain Old friends"})
        m_OldTargets.push_back(NewFolder(name));
      CKLVRule::SetMoveCallback(CountMove);
    } else if (m_strPass == "monthly") {
      CMapiFolder* ours = nullptr;
      m_pStore->CreateSubfolder("Monthly", &ours, FALSE, nullptr, TRUE);
      m_pStore->CreateSubfolder("Plain Monthly", &m_pPlainMonthly, FALSE, nullptr, TRUE);
      m_Monthly.CopyIdentity(*ours);
      Fill(m_db, FolderNumber(*ours), m_nCount, int64_t(1) << 37);
      Fill(m_db, FolderNumber(*m_pPlainMonthly), m_nCount, int64_t(1) << 38);
      CMapiFolder entry;
      entry.CopyIdentity(*ours);
      config.m_General.HasMonthlyFolders.Add(std::move(entry));
      config.m_General.bCreateMonthly = TRUE;
    } else if (m_strPass == "default") {
      m_OurTargets.push_back(NewFolder("Old Inbox Mail", &config.m_Rules.DefaultInboxLocation));
      m_Targets.push_back(NewFolder("Plain Old Inbox Mail"));
      config.m_Rules.bDefaultInbox = TRUE;
      config.m_Rules.bDefaultSent = FALSE;
      config.m_Rules.nDefaultInboxType = 1;
      config.m_Rules.nDefaultInboxAmount = 90;
      config.m_Rules.nDefaultInboxRead = 2;
    } else if (m_strPass == "junk") {
      config.m_Spam.RejectDomains.Add("@lists.test");
      config.m_Spam.RejectContent.Add("invoice");
      m_Targets.push_back(NewFolder("Plain Junk"));
      m_OldTargets.push_back(NewFolder("Old Plain Junk"));
    } else if (m_strPass == "archive") {
      std::FILE* empty = std::fopen((m_Dir / "drive_c/Data/NewPST.dat").c_str(), "wb");
      if (empty) std::fclose(empty);
      config.m_Rules.nArchiveType = 2;
      config.m_Rules.nArchiveCreateAmount = 180;
      config.m_Rules.strArchiveCreatePath = "C:\\Archive";
    } else if (m_strPass == "clerk") {
      config.m_Clerk.nPromptType = 1;
      config.m_Clerk.nPromptAmount = 20;
      config.m_Clerk.bPromptLimit = FALSE;
      config.m_General.nDefaultOldType = 1;
      config.m_General.nDefaultOldAmount = 30;
      config.m_pfnClerkHook = CountClerkAction;
    } else {
      std::fprintf(stderr, "no pass called %s\n", m_strPass.c_str());
      return false;
    }
    return true;
  }

  int Count(CMapiFolder& folder) {
    int count = -1;
    folder.GetContentsCount(&count);
    return count;
  }

  // Our pass; the messages it moved (for the clerk: the senders handed to its action).
  int Ours() {
    CConfigZB& config = *m_pConfig;
    const int before = Count(config.m_InboxFolder);
    if (m_strPass == "rules") {
      g_moves = 0;
      config.m_RuleList.CollectPeopleAddresses(&config.m_Session);
      config.ProcessRules(NULL, FALSE);
      config.m_RuleList.CloseTargetFolders();
      m_nInboxLost = before - Count(config.m_InboxFolder);
      return g_moves;
    }
    if (m_strPass == "monthly") {
      const int filed = int(zbbench::MessagesIn(m_db, FolderNumber(m_Monthly)));
      config.ProcessMonthlyFolders();
      config.m_General.HasMonthlyFolders.RemoveAll();
      return filed - MonthlyLeft(m_Monthly);
    }
    if (m_strPass == "clerk") {
      g_clerkActions = 0;
      g_clerkHanded.clear();
      config.ProcessClerk(NULL);
      return g_clerkActions;
    }
    if (m_strPass == "default") config.ProcessDefaultRules(NULL);
    if (m_strPass == "junk") config.ProcessJunkMail(NULL, NULL, NULL, NULL, NULL);
    if (m_strPass == "archive") {
      config.ProcessArchive();
      config.ReleaseArchiveStores();
    }
    return before - Count(config.m_InboxFolder);
  }

  // What the monthly pass left at a folder's top, and how many month folders it made.
  int MonthlyLeft(CMapiFolder& identity) {
    CMapiFolder folder;
    folder.CopyIdentity(identity);
    int left = -1;
    if (m_pConfig->OpenFolder(&folder, FALSE, 0)) {
      folder.GetContentsCount(&left);
      folder.LoadFolders(TRUE, TRUE);
      m_nMonths.insert(folder.GetSubfolderCount());
    }
    return left;
  }

  int Floor() {
    CMover mover(m_db);
    if (m_strPass == "rules") {
      // The matches noted while reading, then moved.
      std::vector<std::pair<int64_t, int64_t>> moves;
      zbbench::JoinedRead(m_db, m_PlainInbox, {PR_SENDER_EMAIL_ADDRESS, PR_SUBJECT, PR_MESSAGE_DELIVERY_TIME},
                 [&](sqlite3_stmt* row) {
                   const std::string_view sender = zbbench::TextColumn(row, 1);
                   const int64_t age = AgeInDays(sqlite3_column_int64(row, 3)), id = sqlite3_column_int64(row, 0);
                   if (age >= 7 && sender.ends_with("@lists.test"))
                     moves.emplace_back(id, m_Targets[0]);
                   else if (age >= 7 && zbbench::TextColumn(row, 2).find("invoice") != std::string_view::npos)
                     moves.emplace_back(id, m_Targets[1]);
                   else if (age >= 1000 && sender.find("example") != std::string_view::npos)
                     moves.emplace_back(id, m_Targets[2]);
                 });
      for (const auto& [id, folder] : moves) mover.Move(id, folder);
    } else if (m_strPass == "monthly") {
      std::map<std::string, int64_t> months;
      ReadBatches(m_db, FolderNumber(*m_pPlainMonthly), 10, {PR_MESSAGE_DELIVERY_TIME}, [&](const std::vector<Row>& rows) {
        for (const Row& row : rows) {
          time_t when = time_t(Number(row, PR_MESSAGE_DELIVERY_TIME) / 10000000LL - 11644473600LL);
          std::tm tm{};
          localtime_r(&when, &tm);
          char name[16];
          std::strftime(name, sizeof name, "%Y-%m", &tm);
          auto month = months.find(name);
          if (month == months.end()) {
            CMapiFolder* sub = nullptr;
            if (!m_pPlainMonthly->CreateSubfolder(name, &sub, FALSE, nullptr, TRUE)) std::exit(1);
            month = months.emplace(name, FolderNumber(*sub)).first;
          }
          mover.Move(row.first, month->second);
        }
      });
      m_nMonths.insert(int(months.size()));
    } else if (m_strPass == "default") {
      ReadBatches(m_db, m_PlainInbox, 100, {PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_FLAGS}, [&](const std::vector<Row>& rows) {
        for (const Row& row : rows)
          if (AgeInDays(Number(row, PR_MESSAGE_DELIVERY_TIME)) >= 90) mover.Move(row.first, m_Targets[0]);
      });
    } else if (m_strPass == "junk") {
      return FloorJunk(mover);
    } else if (m_strPass == "archive") {
      return FloorArchive();
    } else if (m_strPass == "clerk") {
      // Each sender's old messages; at the 20th, their properties are read whole, as the
      // clerk's action gets them opened, in one statement on the reading's snapshot.
      std::unordered_map<std::string, std::vector<int64_t>> counted;
      int reached = 0;
      std::string sender;
      sqlite3_stmt* props = nullptr;
      std::string in = "?";
      for (int k = 1; k < 20; ++k) in += ",?";
      Check(sqlite3_prepare_v2(m_db, ("SELECT msg, tag, value FROM mprops WHERE msg IN (" + in + ")").c_str(), -1,
                               &props, nullptr),
            m_db);
      int64_t bytes = 0;
      zbbench::JoinedRead(m_db, m_PlainInbox, {PR_SENDER_EMAIL_ADDRESS, PR_MESSAGE_DELIVERY_TIME},
                          [&](sqlite3_stmt* row) {
                            if (AgeInDays(sqlite3_column_int64(row, 2)) < 30) return;
                            sender = zbbench::TextColumn(row, 1);
                            for (char& c : sender) c = char(std::toupper(static_cast<unsigned char>(c)));
                            std::vector<int64_t>& ids = counted[sender];
                            ids.push_back(sqlite3_column_int64(row, 0));
                            if (ids.size() != 20) return;
                            ++reached;
                            for (int k = 0; k < 20; ++k) sqlite3_bind_int64(props, k + 1, ids[size_t(k)]);
                            std::vector<std::string>& handed = m_FloorHanded.emplace_back();
                            while (sqlite3_step(props) == SQLITE_ROW) {
                              bytes += sqlite3_column_bytes(props, 2);
                              if (ULONG(sqlite3_column_int64(props, 1)) == PR_SUBJECT)
                                handed.emplace_back(zbbench::TextColumn(props, 2));
                            }
                            sqlite3_reset(props);
                          });
      sqlite3_finalize(props);
      return bytes > 0 ? reached : -1;
    }
    return mover.moved;
  }

  // The junk pass's floor: the whole Inbox in one statement, each message's sender address and
  // type, subject and body a look-up joined to the folder's index; the matches (an SMTP sender
  // of the rejected domain, or the rejected word, as a whole word in any case, in the subject
  // or else the body) noted, and once the reading is done moved one by one, each in a
  // transaction of its own as the pass commits.
  int FloorJunk(CMover& mover) {
    std::vector<int64_t> junk;
    zbbench::JoinedRead(m_db, m_PlainInbox, {PR_SENDER_EMAIL_ADDRESS, PR_SENDER_ADDRTYPE, PR_SUBJECT, PR_BODY},
               [&](sqlite3_stmt* row) {
                 if (zbbench::TextColumn(row, 2) != "SMTP") return;
                 if (EndsWithNoCase(zbbench::TextColumn(row, 1), "@lists.test") ||
                     HasWholeWordNoCase(zbbench::TextColumn(row, 3), "invoice") ||
                     HasWholeWordNoCase(zbbench::TextColumn(row, 4), "invoice"))
                   junk.push_back(sqlite3_column_int64(row, 0));
               });
    for (int64_t id : junk) mover.Move(id, m_Targets[0]);
    return mover.moved;
  }

  // The passes whose floor reads joined, with their old floor shown beside for a round.
  bool HasOldFloor() const { return m_strPass == "rules" || m_strPass == "junk" || m_strPass == "clerk"; }

  // The old floors, on an Inbox of their own: batches (of 100, the clerk's of 10) read a
  // statement per message and column, each match moved at once.
  int OldFloor() {
    CMover mover(m_db);
    if (m_strPass == "rules") {
      ReadBatches(m_db, m_OldPlainInbox, 100, {PR_SENDER_EMAIL_ADDRESS, PR_SUBJECT, PR_MESSAGE_DELIVERY_TIME},
                  [&](const std::vector<Row>& rows) {
                    for (const Row& row : rows) {
                      const std::string sender = Text(row, PR_SENDER_EMAIL_ADDRESS);
                      const int64_t age = AgeInDays(Number(row, PR_MESSAGE_DELIVERY_TIME));
                      if (age >= 7 && EndsWith(sender, "@lists.test"))
                        mover.Move(row.first, m_OldTargets[0]);
                      else if (age >= 7 && Text(row, PR_SUBJECT).find("invoice") != std::string::npos)
                        mover.Move(row.first, m_OldTargets[1]);
                      else if (age >= 1000 && sender.find("example") != std::string::npos)
                        mover.Move(row.first, m_OldTargets[2]);
                    }
                  });
    } else if (m_strPass == "junk") {
      ReadBatches(m_db, m_OldPlainInbox, 100, {PR_SENDER_EMAIL_ADDRESS, PR_SENDER_ADDRTYPE, PR_SUBJECT},
                  [&](const std::vector<Row>& rows) {
                    for (const Row& row : rows) {
                      std::string sender = Text(row, PR_SENDER_EMAIL_ADDRESS), subject = Text(row, PR_SUBJECT);
                      for (char& c : sender) c = char(std::toupper(static_cast<unsigned char>(c)));
                      for (char& c : subject) c = char(std::toupper(static_cast<unsigned char>(c)));
                      if (Text(row, PR_SENDER_ADDRTYPE) == "SMTP" &&
                          (EndsWith(sender, "@LISTS.TEST") || subject.find("INVOICE") != std::string::npos))
                        mover.Move(row.first, m_OldTargets[0]);
                    }
                  });
    } else if (m_strPass == "clerk") {
      std::unordered_map<std::string, int> counts;
      int reached = 0;
      ReadBatches(m_db, m_OldPlainInbox, 10, {PR_SENDER_EMAIL_ADDRESS, PR_MESSAGE_DELIVERY_TIME},
                  [&](const std::vector<Row>& rows) {
                    for (const Row& row : rows) {
                      if (AgeInDays(Number(row, PR_MESSAGE_DELIVERY_TIME)) < 30) continue;
                      std::string sender = Text(row, PR_SENDER_EMAIL_ADDRESS);
                      for (char& c : sender) c = char(std::toupper(static_cast<unsigned char>(c)));
                      if (++counts[sender] == 20) ++reached;
                    }
                  });
      return reached;
    }
    return mover.moved;
  }

  // The archive's floor: each batch of 10's old messages, rows and properties, into a plain
  // database of their year in one transaction.
  int FloorArchive() {
    std::set<int> attached;
    int moved = 0;
    ReadBatches(m_db, m_PlainInbox, 10, {PR_MESSAGE_DELIVERY_TIME}, [&](const std::vector<Row>& rows) {
      std::map<int, std::string> years;  // year -> the old messages' row numbers
      for (const Row& row : rows) {
        const int64_t delivered = Number(row, PR_MESSAGE_DELIVERY_TIME);
        if (AgeInDays(delivered) < 180) continue;
        time_t when = time_t(delivered / 10000000LL - 11644473600LL);
        std::tm tm{};
        localtime_r(&when, &tm);
        std::string& ids = years[tm.tm_year + 1900];
        ids += (ids.empty() ? "" : ",") + std::to_string(row.first);
        ++moved;
      }
      for (const auto& [year, ids] : years) {
        const std::string y = "y" + std::to_string(year);
        if (attached.insert(year).second) {
          Exec(m_db, "ATTACH '" + (m_Dir / ("plain-" + std::to_string(year) + ".db")).string() + "' AS " + y);
          Exec(m_db, "PRAGMA " + y + ".journal_mode=WAL");
          Exec(m_db, "PRAGMA " + y + ".synchronous=NORMAL");
          Exec(m_db, "CREATE TABLE IF NOT EXISTS " + y +
                         ".messages(id INTEGER PRIMARY KEY, folder INTEGER NOT NULL, ekey INTEGER NOT NULL)");
          Exec(m_db, "CREATE TABLE IF NOT EXISTS " + y +
                         ".mprops(msg INTEGER NOT NULL, pid INTEGER NOT NULL, tag INTEGER NOT NULL, value, "
                         "PRIMARY KEY(msg, pid)) WITHOUT ROWID");
        }
        Exec(m_db, "BEGIN IMMEDIATE");
        Exec(m_db, "INSERT INTO " + y + ".messages SELECT id, folder, ekey FROM main.messages WHERE id IN (" + ids + ")");
        Exec(m_db, "INSERT INTO " + y + ".mprops SELECT * FROM main.mprops WHERE msg IN (" + ids + ")");
        Exec(m_db, "DELETE FROM main.mprops WHERE msg IN (" + ids + ")");
        Exec(m_db, "DELETE FROM main.messages WHERE id IN (" + ids + ")");
        Exec(m_db, "COMMIT");
      }
    });
    return moved;
  }

  // Whether the pass acts on a message as MailNumber made it: moves it, or for the clerk counts
  // it as old mail of its sender.
  bool Acts(const Mail& mail) const {
    const bool list = EndsWith(mail.sender, "@lists.test"), invoice = mail.subject.find("invoice") != std::string::npos;
    const bool oldFriend = mail.days >= 1000 && mail.sender.find("example") != std::string::npos;
    if (m_strPass == "rules") return list || invoice || oldFriend;
    if (m_strPass == "monthly") return true;
    if (m_strPass == "default") return mail.days >= 90;
    if (m_strPass == "junk") return list || invoice;
    if (m_strPass == "archive") return mail.days >= 180;
    return mail.days >= 30;
  }

  // What the pass must do to the mail as generated: the messages it moves (the clerk: the
  // senders it hands over), and in `essential` the numbers of messages whose loss changes that.
  int Expected(std::vector<int>* essential = nullptr) const {
    std::unordered_map<std::string, int> oldPerSender;
    std::string handedFirst;
    int expected = 0;
    for (int k = 0; k < m_nCount; ++k) {
      const Mail mail = MailNumber(k);
      if (!Acts(mail)) continue;
      if (m_strPass != "clerk") {
        if (essential && essential->empty()) essential->push_back(k);
        ++expected;
      } else if (++oldPerSender[mail.sender] == 20) {
        if (handedFirst.empty()) handedFirst = mail.sender;
        ++expected;
      }
    }
    if (essential && !handedFirst.empty())
      for (int k = 0; k < m_nCount; ++k)
        if (MailNumber(k).sender == handedFirst) essential->push_back(k);
    return expected;
  }

  // --break-check: the essential messages taken out of our folder (filled in the order of their
  // numbers) before the pass.
  void LeaveOut(int64_t folder) {
    std::vector<int> essential;
    Expected(&essential);
    std::vector<int64_t> ids;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db, "SELECT id FROM messages WHERE folder=? ORDER BY id", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, folder);
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    Exec(m_db, "BEGIN IMMEDIATE");
    for (int k : essential) {
      Exec(m_db, "DELETE FROM mprops WHERE msg=" + std::to_string(ids.at(size_t(k))));
      Exec(m_db, "DELETE FROM messages WHERE id=" + std::to_string(ids.at(size_t(k))));
    }
    Exec(m_db, "COMMIT");
  }

  // Named on stderr in this child, each check that fails.
  bool Verify(const Outcome& out) {
    zbbench::ResultChecks checks;
    const int expected = Expected();
    const char* pass = m_strPass.c_str();
    checks.Expect(expected > 0, "%s at %d messages: the mail gives the pass nothing to do", pass, m_nCount);
    checks.Expect(out.oursMoved == expected, "%s at %d messages: ours %d, %d expected", pass, m_nCount, out.oursMoved,
                  expected);
    checks.Expect(out.floorMoved == expected, "%s at %d messages: the floor %d, %d expected", pass, m_nCount,
                  out.floorMoved, expected);
    if (m_strPass == "rules")
      checks.Expect(m_nInboxLost == out.oursMoved, "rules at %d messages: %d moves reported, the Inbox lost %d",
                    m_nCount, out.oursMoved, m_nInboxLost);
    if (m_strPass == "monthly")
      checks.Expect(m_nMonths.size() == 1,
                    "monthly at %d messages: ours and the floor made different numbers of month folders", m_nCount);
    if (out.oldFloorMoved >= 0)
      checks.Expect(out.oldFloorMoved == expected, "%s at %d messages: the old floor %d, %d expected", pass, m_nCount,
                    out.oldFloorMoved, expected);
    if (m_strPass == "clerk")
      CheckHandedOver(checks);
    else
      CheckWhereEachIs(checks);
    return checks.AllHeld();
  }

  // The folders of this store whose parent is `parent`, by their names in upper case.
  std::map<std::string, int64_t> Children(int64_t parent) {
    std::map<std::string, int64_t> children;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db, "SELECT id, name_upper FROM folders WHERE parent=?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, parent);
    while (sqlite3_step(st) == SQLITE_ROW) children[std::string(zbbench::TextColumn(st, 1))] = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return children;
  }

  // Where each message of each side's mail is after the pass, found by its subject: moved into
  // the folder (or the archive file) the mail calls for, once, and nowhere else; or left where
  // it was. Ours is looked for in every folder of the store but the floors'; a floor's in its
  // own folders, the only ones its statements write.
  void CheckWhereEachIs(zbbench::ResultChecks& checks) {
    struct Side {
      const char* name;
      int64_t source;
      std::vector<int64_t> targets;  // by the index Destination gives
      std::map<std::string, int64_t> months;
    };
    std::vector<Side> sides;
    if (m_strPass == "monthly") {
      for (const auto& [name, folder] :
           {std::pair{"ours", FolderNumber(m_Monthly)}, std::pair{"the floor", FolderNumber(*m_pPlainMonthly)}})
        sides.push_back({name, folder, {}, Children(folder)});
    } else {
      sides.push_back({"ours", m_nInbox, m_OurTargets, {}});
      sides.push_back({"the floor", m_PlainInbox, m_Targets, {}});
      if (HasOldFloor()) sides.push_back({"the old floor", m_OldPlainInbox, m_OldTargets, {}});
    }
    auto folders = [](const Side& side) {
      std::vector<int64_t> all = side.targets;
      all.push_back(side.source);
      for (const auto& month : side.months) all.push_back(month.second);
      return all;
    };
    std::map<std::string, std::vector<std::pair<std::string, int64_t>>> archived;  // year -> its messages
    for (const Side& side : sides) {
      std::vector<std::pair<std::string, int64_t>> expected;
      archived.clear();
      for (int k = 0; k < m_nCount; ++k) {
        const Mail mail = MailNumber(k);
        int64_t folder = side.source;
        if (m_strPass == "monthly") {
          auto month = side.months.find(DeliveredAs(mail, "%Y-%m"));
          folder = month == side.months.end() ? -2 : month->second;  // -2: no folder of its month
        } else if (m_strPass == "archive" && Acts(mail)) {
          archived[DeliveredAs(mail, "%Y")].emplace_back(mail.subject, zbbench::kAnyFolder);
          continue;
        } else if (const int target = Destination(mail); target >= 0) {
          folder = side.targets.at(size_t(target));
        }
        expected.emplace_back(mail.subject, folder);
      }
      std::vector<int64_t> others;
      for (const Side& other : sides)
        if (&other != &side)
          for (int64_t f : folders(other)) others.push_back(f);
      zbbench::Whereabouts found = side.source == sides[0].source ? zbbench::WhereEach(m_db, PR_SUBJECT, others)
                                                                    : zbbench::WhereEach(m_db, PR_SUBJECT, folders(side), true);
      const std::string what = m_strPass + " at " + std::to_string(m_nCount) + " messages, " + side.name;
      zbbench::ExpectEachInPlace(checks, what, expected, found);
      // The archive's files: each year's old mail in the file of its year, once.
      for (auto& [year, messages] : archived) {
        const std::filesystem::path file =
            side.source == sides[0].source ? platform::Profiles::StoreFile("C:\\Archive\\" + year + ".pst")
                                           : m_Dir / ("plain-" + year + ".db");
        sqlite3* archive = nullptr;
        zbbench::Whereabouts inFile;
        if (std::filesystem::exists(file) && sqlite3_open_v2(file.c_str(), &archive, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
          inFile = zbbench::WhereEach(archive, PR_SUBJECT);
        sqlite3_close(archive);
        zbbench::ExpectEachInPlace(checks, what + ", the archive of " + year, messages, inFile);
      }
    }
  }

  // Where the pass moves a message as MailNumber made it: the index of its target, or -1.
  int Destination(const Mail& mail) const {
    const bool list = EndsWith(mail.sender, "@lists.test"), invoice = mail.subject.find("invoice") != std::string::npos;
    if (m_strPass == "rules")
      return list ? 0 : invoice ? 1 : mail.days >= 1000 && mail.sender.find("example") != std::string::npos ? 2 : -1;
    return Acts(mail) ? 0 : -1;
  }

  // What the clerk's action was handed, ours and the floor's: for each sender that reaches 20
  // old messages, those 20 (its first, by their subjects), each sender once.
  void CheckHandedOver(zbbench::ResultChecks& checks) {
    std::unordered_map<std::string, std::vector<std::string>> oldBySender;
    std::multiset<std::string> expected;
    for (int k = 0; k < m_nCount; ++k) {
      const Mail mail = MailNumber(k);
      if (!Acts(mail)) continue;
      std::vector<std::string>& subjects = oldBySender[mail.sender];
      subjects.push_back(mail.subject);
      if (subjects.size() != 20) continue;
      std::sort(subjects.begin(), subjects.end());
      std::string all;
      for (const std::string& subject : subjects) all += subject + "; ";
      expected.insert(all);
    }
    for (const auto& [side, handed] : {std::pair{"ours", &g_clerkHanded}, std::pair{"the floor", &m_FloorHanded}}) {
      std::multiset<std::string> missing = expected;
      int wrong = 0;
      for (std::vector<std::string> subjects : *handed) {
        std::sort(subjects.begin(), subjects.end());
        std::string all;
        for (const std::string& subject : subjects) all += subject + "; ";
        auto at = missing.find(all);
        if (at != missing.end()) {
          missing.erase(at);
        } else if (++wrong <= 3) {
          checks.Expect(false, "clerk at %d messages, %s: handed %zu messages (%s...), not a sender's first 20 old ones",
                        m_nCount, side, subjects.size(), subjects.empty() ? "" : subjects[0].c_str());
        }
      }
      checks.Expect(wrong <= 3, "clerk at %d messages, %s: %d hand-overs wrong in all", m_nCount, side, wrong);
      checks.Expect(missing.empty(), "clerk at %d messages, %s: %zu senders' first 20 old messages never handed over",
                    m_nCount, side, missing.size());
    }
  }

  std::string m_strPass;
  int m_nCount;
  std::filesystem::path m_Dir;
  CConfigZB* m_pConfig = nullptr;
  CMsgStore* m_pStore = nullptr;
  sqlite3* m_db = nullptr;
  bool m_bFloorFirst;
  int64_t m_PlainInbox = 0;
  int64_t m_OldPlainInbox = 0;  // the old floor's, for a pass that has one
  std::vector<int64_t> m_Targets;     // the floor's
  std::vector<int64_t> m_OurTargets;  // ours, where the bench made them
  std::vector<int64_t> m_OldTargets;  // the old floor's
  std::vector<std::vector<std::string>> m_FloorHanded;  // the clerk's floor: the subjects of each sender's 20
  CMapiFolder m_Monthly;
  CMapiFolder* m_pPlainMonthly = nullptr;
  std::set<int> m_nMonths;
  int m_nInboxLost = 0;  // by the rules pass, counted apart from the moves it reported
  int64_t m_nInbox = 0;
};

// Runs one pass at one size in a child process; false when it failed or its results differ.
bool RunChild(const std::string& pass, int count, bool floorFirst, Outcome& out) {
  int pipes[2];
  if (::pipe(pipes) != 0) return false;
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipes[0]);
    Outcome mine;
    mine.ok = CBench(pass, count, floorFirst).Run(mine) ? 1 : 0;
    (void)!::write(pipes[1], &mine, sizeof mine);
    ::_exit(0);
  }
  ::close(pipes[1]);
  const bool read = ::read(pipes[0], &out, sizeof out) == ssize_t(sizeof out);
  ::close(pipes[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return read && WIFEXITED(status) && out.ok;
}

const char* Heading(const std::string& pass) {
  if (pass == "rules") return "Management Rules pass (3 rules moving 30% of the Inbox)";
  if (pass == "monthly") return "Monthly filing pass (every message into its month)";
  if (pass == "default") return "Default Rules pass (Inbox mail older than 90 days moved)";
  if (pass == "junk") return "Junk pass (20% of the Inbox into the junk folder)";
  if (pass == "archive") return "Archive pass (mail older than 180 days into a file per year)";
  return "Clerk pass (old mail counted per sender; moved = senders reaching 20)";
}

}  // namespace

int main(int argc, char** argv) {
  gBreakCheck = zbbench::TakeBreakCheck(argc, argv);
  std::vector<std::string> passes;
  std::vector<int> sizes;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-r", 2) == 0)
      runs = std::max(1, std::atoi(argv[i] + 2));
    else if (std::atoi(argv[i]) > 0)
      sizes.push_back(std::atoi(argv[i]));
    else
      passes.push_back(argv[i]);
  }
  if (passes.empty()) passes = {"rules", "monthly", "default", "junk", "archive", "clerk"};
  if (sizes.empty()) sizes = {10000, 100000};
  int result = 0;
  for (const std::string& pass : passes) {
    std::printf("%s, against plain SQLite on the same store file\n", Heading(pass));
    // Wall clock seconds and microseconds per message, then CPU microseconds per message; the
    // old floor's CPU microseconds per message and our ratio to it, where a pass shows one.
    const char* columns = "%-8s %7s %8s %7s %7s %8s %8s %7s %7s %6s %6s %7s %6s %9s\n";
    std::printf(columns, "messages", "moved", "ours s", "us/msg", "cpu us", "floor mv", "floor s", "us/msg", "cpu us",
                "ratio", "cpu r", "old cpu", "old r", "peak KB");
    double first = 0, last = 0, firstCpu = 0, lastCpu = 0;
    for (int count : sizes) {
      Outcome out;
      bool ok = true;
      for (int run = 0; run < runs; ++run) {
        Outcome one;
        ok = RunChild(pass, count, run % 2 == 1, one) && ok;
        if (run == 0) {
          out = one;
          continue;
        }
        out.ours = std::min(out.ours, one.ours);
        out.floor = std::min(out.floor, one.floor);
        out.oursCpu = std::min(out.oursCpu, one.oursCpu);
        out.floorCpu = std::min(out.floorCpu, one.floorCpu);
        out.oldFloorCpu = std::min(out.oldFloorCpu, one.oldFloorCpu);
        out.peakKb = std::max(out.peakKb, one.peakKb);
      }
      if (count == sizes.front()) std::printf("(floor at %s)\n", out.durability);
      const double ours = out.ours * 1e6 / count, floor = out.floor * 1e6 / count;
      char old[2][16] = {"-", "-"};
      if (out.oldFloorMoved >= 0) {
        std::snprintf(old[0], sizeof old[0], "%.1f", out.oldFloorCpu * 1e6 / count);
        std::snprintf(old[1], sizeof old[1], "%.2f", out.oursCpu / out.oldFloorCpu);
      }
      std::printf("%-8d %7d %8.2f %7.1f %7.1f %8d %8.2f %7.1f %7.1f %6.2f %6.2f %7s %6s %9ld%s\n", count,
                  out.oursMoved, out.ours, ours, out.oursCpu * 1e6 / count, out.floorMoved, out.floor, floor,
                  out.floorCpu * 1e6 / count, out.ours / out.floor, out.oursCpu / out.floorCpu, old[0], old[1],
                  out.peakKb, ok ? "" : "  FAILED");
      std::fflush(stdout);
      if (count == sizes.front()) {
        first = ours;
        firstCpu = out.oursCpu / count;
      }
      last = ours;
      lastCpu = out.oursCpu / count;
      result |= ok ? 0 : 1;
    }
    if (sizes.size() > 1)
      std::printf("per-message cost from %d to %d messages: %+.0f%% (CPU %+.0f%%)\n\n", sizes.front(), sizes.back(),
                  (last / first - 1) * 100, (lastCpu / firstCpu - 1) * 100);
  }
  return result;
}
