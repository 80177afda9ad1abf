// zbdemo: runs the installed product on a prepared machine as a new user would and reports what
// it did. It starts the mail client host on the profile, answers the start-up wizard, turns on
// the default rules, the yearly archive, the monthly folders, faster background processing and
// the debug logging in their windows, lets the tray program's engine live through DAYS days
// (default 30) of virtual time, closes the client and compares the mailbox before and after:
// text tables on standard output and one HTML page with a chart of the mailbox by age and
// folder, the operations log of each day (each whole in a file of its own) and a picture of
// each window that opened.
// The tray program's clock moves in step with its engine: each half day begins only once the
// engine has finished its round and waits for the next one, and the windows it opened are
// answered, so the same mailbox gives the same run however busy the machine is. The client and
// what it loads follow that clock, so that every program of the machine writes the operations
// log on the same day.
//   zbdemo --profile NAME --out DIR [--start UNIX-SECONDS] [--days N]
//          [--spam SUBJECT]... [--rule SUBJECT]
// With --spam the user also selects the Inbox message of that subject and adds its domain to the
// spam rules; with --rule the user selects that message, presses the "Create Management Rule"
// button and answers the windows that follow.
// Exit code 0 when the run finished and the report was written, 1 when a step failed, 2 on bad
// arguments.
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/mapi/MapiObjects.h"
#include "platform/win/Clock.h"
#include "platform/win/DesktopControls.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinRegistry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::Desktop;
using platform::PropMap;
using platform::StoreDb;
using SteadyClock = std::chrono::steady_clock;

const char kClient[] = "C:\\Program Files\\Microsoft Office\\OFFICE11\\OUTLOOK.EXE";
const char kTrayProgram[] = "KLVSZB.exe";
const int64_t kDay = 86400;
const int64_t kHalfDay = kDay / 2;
const char kTrayWindowTitle[] = "Kelvanta Zorbel";
// The mailbox's top folders that the user's rules made during the run, counted as one.
const char kNewFolders[] = "new folders";
// The windows the user answers, by their templates, and the controls they use.
const int kManagementRulesTemplate = 143;
const int kGlobalSettingsTemplate = 133;
const int kRuleCreationTemplate = 167;
const int kRuleFolderBrowse = 3;
const int kClerkPromptTemplate = 182;
const int kClerkTemplate = 183;
const int kAddToSpamTemplate = 190;
const int kWizardTemplate = 195;
const int kNewFolderTemplate = 220;
const int kSpamRulesTemplate = 224;
const int kNewFolderNameEdit = 1066;
const int kPickerNewButton = 1023;
// The Global Settings' debug logging check boxes: rules identification, rules processing, the
// clerk, the monthly folders, general.
const int kDebugLogging[] = {1271, 1276, 1272, 1273, 1274};

int Usage() {
  std::fprintf(stderr,
               "usage: zbdemo --profile NAME --out DIR [--start UNIX-SECONDS] [--days N]\n"
               "              [--spam SUBJECT]... [--rule SUBJECT]\n");
  return 2;
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}

std::string Text(const PropMap& p, ULONG tag) {
  auto it = p.find(PROP_ID(tag));
  return it == p.end() ? "" : platform::ConvertText(it->second, PT_UNICODE).s;
}

int64_t Number(const PropMap& p, ULONG tag) {
  auto it = p.find(PROP_ID(tag));
  return it == p.end() ? 0 : it->second.i;
}

int64_t UnixTime(const PropMap& p, ULONG tag) {
  int64_t filetime = Number(p, tag);
  return filetime ? filetime / 10000000LL - 11644473600LL : 0;
}

// The date on the machine's calendar (its time zone).
std::string Day(int64_t unix) {
  const time_t t = static_cast<time_t>(unix);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::string Size(int64_t bytes) {
  char buf[32];
  if (bytes >= 10LL << 20)
    std::snprintf(buf, sizeof buf, "%lld MB", static_cast<long long>(bytes >> 20));
  else if (bytes >= 10LL << 10)
    std::snprintf(buf, sizeof buf, "%lld KB", static_cast<long long>(bytes >> 10));
  else
    std::snprintf(buf, sizeof buf, "%lld B", static_cast<long long>(bytes));
  return buf;
}

std::string Html(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The mailbox as the stores hold it.

struct FolderRow {
  std::string path;  // store name, then folder names, separated by "\"
  int depth = 0;
  int64_t count = 0;
  int64_t unread = 0;
  int64_t bytes = 0;
};

struct MessageRow {
  std::string key;  // Internet message ID, else subject and time
  std::string folder;
  std::string sender;
  std::string subject;
  int64_t when = 0;
  int64_t bytes = 0;
};

struct Snapshot {
  std::vector<FolderRow> folders;
  std::vector<MessageRow> messages;
  std::string defaultStore;
  int64_t Total() const {
    int64_t n = 0;
    for (const auto& f : folders) n += f.count;
    return n;
  }
};

void ReadFolder(StoreDb& db, int64_t id, const std::string& path, int depth, bool messages, Snapshot* out) {
  std::vector<platform::FolderRecord> kids;
  db.ListChildren(id, kids);
  for (const auto& f : kids) {
    FolderRow row;
    row.path = path + "\\" + Text(f.props, PR_DISPLAY_NAME);
    row.depth = depth;
    db.CountMessages(f.id, row.count, row.unread);
    if (messages) {
      std::vector<int64_t> ids;
      db.AllMessageIds(f.id, ids);
      for (int64_t m : ids) {
        PropMap p;
        db.ReadMessageColumns(m,
                              {PROP_ID(PR_INTERNET_MESSAGE_ID), PROP_ID(PR_MESSAGE_SIZE), PROP_ID(PR_MESSAGE_DELIVERY_TIME),
                               PROP_ID(PR_CLIENT_SUBMIT_TIME), PROP_ID(PR_SENDER_EMAIL_ADDRESS), PROP_ID(PR_SUBJECT)},
                              p);
        MessageRow msg;
        msg.folder = row.path;
        msg.sender = Text(p, PR_SENDER_EMAIL_ADDRESS);
        msg.subject = Text(p, PR_SUBJECT);
        msg.when = UnixTime(p, PR_MESSAGE_DELIVERY_TIME);
        if (!msg.when) msg.when = UnixTime(p, PR_CLIENT_SUBMIT_TIME);
        msg.bytes = Number(p, PR_MESSAGE_SIZE);
        msg.key = Text(p, PR_INTERNET_MESSAGE_ID);
        if (msg.key.empty()) msg.key = msg.subject + "|" + std::to_string(msg.when);
        row.bytes += msg.bytes;
        out->messages.push_back(std::move(msg));
      }
    }
    out->folders.push_back(row);
    ReadFolder(db, f.id, row.path, depth + 1, messages, out);
  }
}

bool TakeSnapshot(const std::string& profile, bool messages, Snapshot* out) {
  *out = Snapshot();
  platform::ProfileInfo info;
  if (!platform::Profiles::Load(profile, info)) return false;
  for (const auto& s : info.stores) {
    platform::StoreObj* obj = nullptr;
    std::string error;
    if (FAILED(platform::OpenProfileStore(s, false, &obj, &error))) continue;
    if (s.is_default) out->defaultStore = s.display_name;
    FolderRow store;
    store.path = s.display_name;
    const size_t first = out->folders.size();
    out->folders.push_back(store);
    ReadFolder(*obj->Db(), platform::kIpmSubtree, s.display_name, 1, messages, out);
    for (size_t k = first + 1; k < out->folders.size(); ++k) {
      out->folders[first].count += out->folders[k].count;
      out->folders[first].unread += out->folders[k].unread;
      out->folders[first].bytes += out->folders[k].bytes;
    }
    obj->Release();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The user at the desktop: windows that appear wait in a queue for the main thread, which
// takes their picture and answers them.

class DemoUser : public platform::DesktopDriver {
 public:
  DemoUser() { Desktop::SetDriver(this); }
  ~DemoUser() override { Desktop::SetDriver(nullptr); }

  void OnWindowShown(const platform::DesktopWindow& window) override {
    std::lock_guard<std::mutex> lock(mu_);
    shown_.push_back(window);
    if (window.templateId || window.messageBox) open_.push_back(window.hwnd);
    cv_.notify_all();
  }

  // Whether every dialog and box shown so far has closed, and none waits to be answered.
  bool AllClosed() {
    std::lock_guard<std::mutex> lock(mu_);
    open_.erase(std::remove_if(open_.begin(), open_.end(), [](HWND h) { return !IsWindow(h); }), open_.end());
    return open_.empty() && shown_.empty();
  }

  // The next window shown, waiting at most `millis`.
  bool Next(platform::DesktopWindow* out, int millis) {
    std::unique_lock<std::mutex> lock(mu_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(millis), [this] { return !shown_.empty(); })) return false;
    *out = shown_.front();
    shown_.pop_front();
    return true;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<platform::DesktopWindow> shown_;
  std::vector<HWND> open_;
};

bool Enabled(HWND dialog, int id) {
  platform::DesktopWindow window;
  if (!Desktop::Describe(dialog, &window)) return false;
  for (const auto& c : window.controls)
    if (c.id == id) return !(c.style & WS_DISABLED);
  return false;
}

// The dialog or page that holds control `id` of a window: the pages of a tab control are
// dialogs of their own inside it.
HWND HolderOf(HWND dialog, int id, int depth = 0) {
  platform::DesktopWindow window;
  if (depth > 3 || !Desktop::Describe(dialog, &window)) return nullptr;
  for (const auto& c : window.controls)
    if (c.id == id && c.className != "#32770") return dialog;
  for (const auto& c : window.controls)
    if (c.className == "#32770" || c.className == "SysTabControl32")
      if (HWND holder = HolderOf(c.hwnd, id, depth + 1)) return holder;
  return nullptr;
}

bool CheckIn(HWND dialog, int id) {
  HWND holder = HolderOf(dialog, id);
  if (!holder || !Desktop::Check(holder, id, true)) return false;
  // The controls the check box enables follow once its owner has taken the click.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return true;
}

std::string TextIn(HWND dialog, int id) {
  HWND holder = HolderOf(dialog, id);
  return holder ? Desktop::ControlText(holder, id) : std::string();
}

// Shows a page of a tab control; the owner switches it when it gets to the request.
void ShowTab(HWND dialog, int id, int index) {
  platform::DesktopControls::SelectTab(dialog, id, index);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

struct Picture {
  std::string title;
  std::string file;  // name inside the output folder
};

// ---------------------------------------------------------------------------------------------
// The operations log, whole.

// Follows a log file whose writers start it afresh now and then (they delete it and make a new
// one: on a new day, past its size limit): a descriptor kept open reads a file to its end after
// it is gone, so that no line is lost however often it restarts. A thread looks every few
// milliseconds, far more often than a writer can fill the file.
class LogFollower {
 public:
  explicit LogFollower(fs::path path) : path_(std::move(path)) {}
  ~LogFollower() { Stop(); }

  void Start() {
    thread_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mu_);
      while (!stop_) {
        Poll();
        cv_.wait_for(lock, std::chrono::milliseconds(2));
      }
      Poll();
    });
  }
  // Reads what is left and stops.
  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Everything written, in order, and where each new file began in it.
  const std::string& Text() const { return text_; }
  const std::vector<size_t>& Restarts() const { return restarts_; }

 private:
  void ReadToEnd() {
    char buf[65536];
    for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buf, sizeof buf)) > 0;) text_.append(buf, size_t(n));
  }
  void Poll() {
    ReadToEnd();
    struct stat st {};
    const bool there = ::stat(path_.c_str(), &st) == 0;
    if (fd_ >= 0 && there && st.st_ino == ino_) {
      // Cut short in place rather than made anew: read it again from its start.
      if (st.st_size < ::lseek(fd_, 0, SEEK_CUR) && ::lseek(fd_, 0, SEEK_SET) == 0) {
        restarts_.push_back(text_.size());
        ReadToEnd();
      }
      return;
    }
    // Gone or made anew: what was written to the old file before it went is read first.
    ReadToEnd();
    if (fd_ >= 0) ::close(fd_);
    fd_ = there ? ::open(path_.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat opened {};
    if (fd_ < 0 || ::fstat(fd_, &opened) != 0) return;
    ino_ = opened.st_ino;
    if (!text_.empty()) restarts_.push_back(text_.size());
    ReadToEnd();
  }

  fs::path path_;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  int fd_ = -1;
  ino_t ino_ = 0;
  std::string text_;
  std::vector<size_t> restarts_;
};

// A virtual day's operations log.
struct DayLog {
  std::string date;  // YYYY-MM-DD
  std::string text;  // its lines, each ended by "\n"
  int lines = 0;
  int restarts = 0;  // times the file started afresh during the day (past its size limit)
};

// The date a log line begins with, in the machine's regional form "M/D/YYYY ", as YYYY-MM-DD;
// empty for a line without one (the rules trace's raw lines).
std::string LineDate(const std::string& text, size_t at) {
  int parts[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const size_t from = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - from < 4)
      parts[k] = parts[k] * 10 + (text[at++] - '0');
    const char end = k < 2 ? '/' : ' ';
    if (at == from || at >= text.size() || text[at] != end || (k == 2 && at - from != 4)) return std::string();
    ++at;
  }
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", parts[2], parts[0], parts[1]);
  return date;
}

// The followed log cut into days by the dates its lines begin with; a line without one belongs
// to the day of the line before.
std::vector<DayLog> SplitIntoDays(const std::string& text, const std::vector<size_t>& restarts) {
  std::vector<DayLog> days;
  size_t nextRestart = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string date = LineDate(text, at);
    if (days.empty() || (!date.empty() && date != days.back().date)) days.push_back({date.empty() ? "?" : date, "", 0, 0});
    DayLog& day = days.back();
    for (; nextRestart < restarts.size() && restarts[nextRestart] <= at; ++nextRestart)
      if (day.lines) ++day.restarts;
    size_t stop = end;
    if (stop > at && text[stop - 1] == '\r') --stop;
    day.text.append(text, at, stop - at).push_back('\n');
    ++day.lines;
    at = end + 1;
  }
  return days;
}

// The line each pass of the engine's round begins with (with general debug logging on), and
// the name the page gives its lines.
const std::pair<const char*, const char*> kPassHeadings[] = {
    {"Processing Junk E-mail...", "Junk E-mail"},   {"Processing Rules...", "Rules"},
    {"Processing Default Rules...", "Default Rules"}, {"Processing Clerk...", "Clerk"},
    {"Processing Monthly Folders...", "Monthly Folders"}, {"Processing Archive...", "Archive"},
    {"Processing Expired Rules...", "Expired Rules"},   {"Waiting...", ""}};

// The pass whose heading `line` is ("" for the wait after them), or null.
const char* PassHeading(const std::string& line) {
  for (const auto& [heading, pass] : kPassHeadings) {
    const size_t n = std::strlen(heading);
    if (line.size() >= n + 2 && line.compare(line.size() - n - 2, 2, ": ") == 0 &&
        line.compare(line.size() - n, n, heading) == 0)
      return pass;
  }
  return nullptr;
}

// A day's log for the page: the lines between one pass heading and the next shortened to their
// first and last ones when there are many (the day's file holds them all); `passLines` gets the
// number of lines of each pass that ran, in the order the passes first came.
std::string ShortDayLog(const DayLog& day, std::vector<std::pair<std::string, int>>* passLines) {
  const int keep = 12;
  std::vector<std::string> section;
  std::string html;
  auto flush = [&] {
    const int n = int(section.size());
    for (int k = 0; k < n; ++k) {
      if (n > 2 * keep + 1 && k == keep) {
        html += "<span class='cut'>... " + std::to_string(n - 2 * keep) + " lines more ...</span>\n";
        k = n - keep;
      }
      html += Html(section[size_t(k)]) + "\n";
    }
    section.clear();
  };
  size_t under = SIZE_MAX;  // the pass under way, by its place in `passLines`
  std::stringstream lines(day.text);
  for (std::string line; std::getline(lines, line);) {
    if (const char* pass = PassHeading(line)) {
      flush();
      under = SIZE_MAX;
      if (*pass) {
        auto it = std::find_if(passLines->begin(), passLines->end(), [&](const auto& p) { return p.first == pass; });
        under = size_t(it - passLines->begin());
        if (it == passLines->end()) passLines->push_back({pass, 0});
      }
    } else if (under != SIZE_MAX) {
      ++(*passLines)[under].second;
    }
    section.push_back(line);
  }
  flush();
  return html;
}

// ---------------------------------------------------------------------------------------------
// The run.

class Demo {
 public:
  std::string profile;
  fs::path out;
  int64_t start = 0;
  int days = 30;
  std::vector<std::string> spamSubjects;  // messages the user adds to the spam rules
  std::string ruleSubject;                // the message the user makes a Management Rule for

  int Run();

 private:
  // The clock control file's numbers (see platform/win/Clock.h).
  enum { kLimit, kTime, kPace, kMode, kHeldAt, kControlCount };
  int64_t Control(int index) const { return control_ ? __atomic_load_n(&control_[index], __ATOMIC_RELAXED) : 0; }
  void SetControl(int index, int64_t value) {
    if (control_) __atomic_store_n(&control_[index], value, __ATOMIC_RELAXED);
  }
  bool PrepareClock();
  bool StartClient();
  bool Send(const std::string& line);
  // The tray program's clock does not pass `unix` (0: no limit).
  void HoldClockAt(int64_t unix) { SetControl(kLimit, unix * 1000000); }
  // Moves the limit to `unix` and answers the windows that open until the engine has done all
  // it can before it: its worker sleeps held there, and every window has closed.
  bool ReachLimit(int64_t unix);
  // Waits until every window shown has closed and the tray program's window thread has
  // finished what their closing started.
  bool Settle(int millis);
  // What the user did, by kind; repeats of a kind are shown as one line with their count.
  void Note(const std::string& kind, const std::string& name = std::string());
  fs::path OperationsLog() const { return DataFolder() / "ZB - General Operations.log"; }
  // Writes each day's whole log into the folder "logs" of the output folder.
  void WriteDayLogs();
  // Answers windows until `done` holds or `millis` pass; whether `done` held.
  bool Answer(int millis, const std::function<bool()>& done);
  void Handle(const platform::DesktopWindow& window);
  void TakePicture(HWND hwnd, const std::string& title);
  void AnswerWizard(HWND hwnd);
  void AnswerManagementRules(HWND hwnd);
  // Presses a Browse button and waits for the folder picker it opens; its tree control's id.
  bool OpenPicker(HWND dialog, int browseId, platform::DesktopWindow* picker, int* tree);
  // Waits for a window of `templateId`, answering the others meanwhile.
  bool WaitForWindow(int templateId, int millis, platform::DesktopWindow* out);
  // Presses a Browse button and chooses the item at `path` of the tree in the picker it opens.
  bool PickInTree(HWND dialog, int browseId, const std::string& path, const std::string& what);
  // Presses a Browse button and, in the picker, makes a new folder under `parent` with the
  // name the picker offers (the rule's correspondent) through its New Folder window, or takes
  // the folder of that name when there is one; the folder's name, empty when none was chosen.
  std::string NewFolderInPicker(HWND dialog, int browseId, const std::string& parent, bool pictures);
  // The Interactive Clerk's prompt and the rule window it opens.
  void AnswerClerkPrompt(HWND hwnd);
  std::string AnswerRuleCreation(HWND hwnd, bool pictures);
  void AnswerGlobalSettings(HWND hwnd);
  void AnswerBox(const platform::DesktopWindow& window);
  bool OpenFromMenu(const std::string& item, int templateId);
  void MarkSpam(const std::string& subject);
  void MainRoad();
  void LiveThroughDays();
  bool CloseClient();
  void Report(const Snapshot& before, const Snapshot& after);
  void WriteHtml(const Snapshot& before, const Snapshot& after, const std::vector<std::pair<std::string, int64_t>>& passes,
                 const std::vector<std::string>& history);
  fs::path DataFolder() const;

  DemoUser user_;
  int64_t* control_ = nullptr;
  fs::path controlPath_, scriptPath_, hostLog_;
  int script_ = -1;
  HANDLE client_ = nullptr;
  std::vector<Picture> pictures_;
  std::set<int> answered_;  // templates handled at least once
  std::vector<std::pair<std::string, std::vector<std::string>>> steps_;  // kind, names
  std::unique_ptr<LogFollower> log_;  // the operations log of the whole run
  std::vector<DayLog> dayLogs_;
  int clerkPrompts_ = 0;
  bool wizardDone_ = false;
  std::string store_;  // the mailbox's store
  std::set<std::string> firstFolders_;  // the mailbox's top folders before the run
  // The mailbox's top folder of `folder` (a path), or kNewFolders for one the user's rules made
  // during the run.
  std::string TopFolder(const std::string& folder) const;
  std::set<std::string> defaultTargets_;  // the default rules' folders, as the window names them
};

bool Demo::PrepareClock() {
  controlPath_ = out / "clock";
  const size_t size = kControlCount * sizeof(int64_t);
  int fd = ::open(controlPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0) return false;
  void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return false;
  control_ = static_cast<int64_t*>(map);
  // Only the engine's sleeps move the time, and while the user sets things up, it stands at
  // the start: the engine's first round waits for the user.
  SetControl(kMode, platform::Clock::kStepped);
  HoldClockAt(start);
  SetControl(kTime, start * 1000000);
  return true;
}

bool Demo::StartClient() {
  scriptPath_ = out / "client-script";
  hostLog_ = out / "client.log";
  fs::remove(scriptPath_);
  if (::mkfifo(scriptPath_.c_str(), 0600) != 0) return false;
  std::string block;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ZB_VIRTUAL_CLOCK", 16) != 0) block.append(*e).push_back('\0');
  for (const std::string& v :
       {"ZB_VIRTUAL_CLOCK=" + std::to_string(start), std::string("ZB_VIRTUAL_CLOCK_PROGRAM=") + kTrayProgram,
        "ZB_VIRTUAL_CLOCK_CONTROL=" + controlPath_.string()})
    block.append(v).push_back('\0');
  block.push_back('\0');
  std::string line = std::string("\"") + kClient + "\" --profile \"" + profile + "\" --script \"" +
                     scriptPath_.string() + "\" --out \"" + hostLog_.string() + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The client's own lines go to its log file only.
  std::fflush(stdout);
  const int saved = ::dup(1), quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(quiet, 1);
  const BOOL started =
      CreateProcessA(kClient, line.data(), nullptr, nullptr, FALSE, 0, block.data(), nullptr, &startup, &process);
  ::dup2(saved, 1);
  ::close(saved);
  ::close(quiet);
  if (!started) {
    Say("zbdemo: cannot start the mail client (error %lu)\n", static_cast<unsigned long>(GetLastError()));
    return false;
  }
  CloseHandle(process.hThread);
  client_ = process.hProcess;
  // The client opens its script once it has started; until then the pipe has no reader.
  for (int k = 0; k < 3000 && script_ < 0; ++k) {
    script_ = ::open(scriptPath_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (script_ < 0) {
      if (WaitForSingleObject(client_, 0) == WAIT_OBJECT_0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (script_ < 0) return false;
  ::fcntl(script_, F_SETFL, ::fcntl(script_, F_GETFL) & ~O_NONBLOCK);
  return true;
}

bool Demo::Send(const std::string& line) {
  const std::string text = line + "\n";
  return script_ >= 0 && ::write(script_, text.data(), text.size()) == ssize_t(text.size());
}

void Demo::TakePicture(HWND hwnd, const std::string& title) {
  // Give the window's owner a moment to fill it before it is drawn.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string name;
  for (char c : title) name += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '-';
  char file[128];
  std::snprintf(file, sizeof file, "window-%02zu-%s.png", pictures_.size() + 1, name.substr(0, 40).c_str());
  if (Desktop::SaveWindowPicture(hwnd, (out / file).string())) pictures_.push_back({title, file});
}

void Demo::Note(const std::string& kind, const std::string& name) {
  for (auto& [known, names] : steps_)
    if (known == kind) {
      names.push_back(name);
      return;
    }
  steps_.push_back({kind, {name}});
}

bool Demo::Answer(int millis, const std::function<bool()>& done) {
  const auto until = SteadyClock::now() + std::chrono::milliseconds(millis);
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
    if (left <= 0) return false;
    platform::DesktopWindow window;
    if (user_.Next(&window, int(std::min<int64_t>(left, 100)))) Handle(window);
  }
  return true;
}

void Demo::Handle(const platform::DesktopWindow& window) {
  // The client's own windows are not for the user to answer here.
  if (!window.templateId && !window.messageBox) return;
  std::string title = window.text.empty() ? std::string("window") : window.text;
  if (window.messageBox) {
    AnswerBox(window);
  } else if (window.templateId == kWizardTemplate) {
    AnswerWizard(window.hwnd);
  } else if (window.templateId == kManagementRulesTemplate) {
    TakePicture(window.hwnd, title);
    AnswerManagementRules(window.hwnd);
  } else if (window.templateId == kGlobalSettingsTemplate) {
    TakePicture(window.hwnd, title);
    AnswerGlobalSettings(window.hwnd);
  } else if (window.templateId == kClerkTemplate || window.templateId == kClerkPromptTemplate) {
    AnswerClerkPrompt(window.hwnd);
  } else if (window.templateId == kRuleCreationTemplate) {
    // The rule window an Interactive Clerk prompt opened.
    const std::string folder = AnswerRuleCreation(window.hwnd, clerkPrompts_ <= 1);
    if (folder.empty())
      Note("Interactive Clerk prompts answered with a rule, its folder NOT made");
    else
      Note("Interactive Clerk prompts answered with a rule that files the correspondent's mail into a new folder of "
           "their own",
           folder);
  } else {
    TakePicture(window.hwnd, title);
    Note("window \"" + window.text + "\" closed with OK");
    Desktop::Click(window.hwnd, IDOK);
  }
  if (window.templateId) answered_.insert(window.templateId);
}

void Demo::AnswerWizard(HWND hwnd) {
  // A new user keeps what each page offers and goes on to the end.
  for (int page = 1; page <= 12; ++page) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!IsWindow(hwnd)) break;
    TakePicture(hwnd, "Start-up wizard, page " + std::to_string(page));
    // Next is disabled on the last page, where Finish (OK) ends the wizard.
    if (!Enabled(hwnd, 3)) {
      Desktop::Click(hwnd, IDOK);
      break;
    }
    if (!Desktop::Click(hwnd, 3)) break;
  }
  Note("start-up wizard answered with what it offers");
  wizardDone_ = true;
}

bool Demo::WaitForWindow(int templateId, int millis, platform::DesktopWindow* out) {
  const auto until = SteadyClock::now() + std::chrono::milliseconds(millis);
  while (SteadyClock::now() < until) {
    if (!user_.Next(out, 100)) continue;
    if (out->templateId == templateId && !out->messageBox) return true;
    Handle(*out);
  }
  return false;
}

bool Demo::OpenPicker(HWND dialog, int browseId, platform::DesktopWindow* picker, int* tree) {
  HWND holder = HolderOf(dialog, browseId);
  if (!holder || !Desktop::Click(holder, browseId)) return false;
  const auto until = SteadyClock::now() + std::chrono::seconds(20);
  for (;;) {
    if (SteadyClock::now() > until) return false;
    if (!user_.Next(picker, 200)) continue;
    if (picker->templateId && !picker->messageBox) break;
    Handle(*picker);
  }
  *tree = 0;
  platform::DesktopWindow described;
  if (Desktop::Describe(picker->hwnd, &described))
    for (const auto& c : described.controls)
      if (c.className == "SysTreeView32") *tree = c.id;
  return *tree != 0;
}

// Waits a while for a window to close once it has been answered.
void WaitClosed(HWND hwnd) {
  for (int k = 0; k < 1000 && IsWindow(hwnd); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Selects the item at `path` of a picker's tree, which the picker fills as it opens.
bool SelectInTree(HWND picker, int tree, const std::string& path) {
  for (int k = 0; k < 100; ++k) {
    if (platform::DesktopControls::FindTreeItem(picker, tree, path) &&
        platform::DesktopControls::SelectTreeItem(picker, tree, path))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Demo::PickInTree(HWND dialog, int browseId, const std::string& path, const std::string& what) {
  platform::DesktopWindow picker;
  int tree = 0;
  if (!OpenPicker(dialog, browseId, &picker, &tree)) return false;
  const bool chosen = SelectInTree(picker.hwnd, tree, path);
  TakePicture(picker.hwnd, "Choosing " + what);
  Desktop::Click(picker.hwnd, chosen ? IDOK : IDCANCEL);
  WaitClosed(picker.hwnd);
  return chosen;
}

std::string Demo::NewFolderInPicker(HWND dialog, int browseId, const std::string& parent, bool pictures) {
  platform::DesktopWindow picker;
  int tree = 0;
  if (!OpenPicker(dialog, browseId, &picker, &tree)) return std::string();
  std::string name;
  platform::DesktopWindow named;
  if (SelectInTree(picker.hwnd, tree, parent) && Desktop::Click(picker.hwnd, kPickerNewButton) &&
      WaitForWindow(kNewFolderTemplate, 20000, &named)) {
    // The window offers the correspondent's name; a folder of that name made before is taken.
    name = Desktop::ControlText(named.hwnd, kNewFolderNameEdit);
    const bool exists = !name.empty() && platform::DesktopControls::FindTreeItem(picker.hwnd, tree, parent + "\\" + name);
    if (pictures) TakePicture(named.hwnd, "New Folder");
    Desktop::Click(named.hwnd, name.empty() || exists ? IDCANCEL : IDOK);
    WaitClosed(named.hwnd);
    if (!name.empty() && !SelectInTree(picker.hwnd, tree, parent + "\\" + name)) name.clear();
  }
  if (pictures) TakePicture(picker.hwnd, "Choosing the rule's folder");
  Desktop::Click(picker.hwnd, name.empty() ? IDCANCEL : IDOK);
  WaitClosed(picker.hwnd);
  return name;
}

void Demo::AnswerClerkPrompt(HWND hwnd) {
  // The prompt offers a rule for the correspondent's mail; the user takes it. The first
  // prompt's windows are pictured, the others are alike.
  if (++clerkPrompts_ == 1) TakePicture(hwnd, "Zorbel Interactive Clerk");
  Desktop::Click(hwnd, IDOK);
}

std::string Demo::AnswerRuleCreation(HWND hwnd, bool pictures) {
  if (pictures) TakePicture(hwnd, "Management Rule Creation");
  const std::string folder = NewFolderInPicker(hwnd, kRuleFolderBrowse, store_, pictures);
  if (pictures) TakePicture(hwnd, "Management Rule Creation, filled");
  Desktop::Click(hwnd, IDOK);
  return folder;
}

void Demo::AnswerManagementRules(HWND hwnd) {
  // The default rules for the Inbox and Sent Items, and a personal folders file per year.
  ShowTab(hwnd, 1009, 1);
  const std::string oldMail = store_ + "\\Old E-mail";
  bool inbox = CheckIn(hwnd, 1031) && PickInTree(hwnd, 1038, oldMail, "the folder Old E-mail");
  bool sent = CheckIn(hwnd, 1039) && PickInTree(hwnd, 1046, oldMail, "the folder Old E-mail");
  for (int folder : {1037, 1045}) defaultTargets_.insert(TextIn(hwnd, folder));
  TakePicture(hwnd, "Management Rules, default rules");
  ShowTab(hwnd, 1009, 2);
  bool archive = CheckIn(hwnd, 150) && PickInTree(hwnd, 1057, "Desktop\\Mail Archive", "the folder for the yearly files");
  Note(std::string("Management Rules: default rules for the Inbox ") + (inbox ? "on" : "NOT SET") + ", for Sent Items " +
       (sent ? "on" : "NOT SET") + ", yearly archive files " + (archive ? "on" : "NOT SET"));
  TakePicture(hwnd, "Management Rules, archive");
  Desktop::Click(hwnd, IDOK);
}

void Demo::AnswerGlobalSettings(HWND hwnd) {
  bool on = CheckIn(hwnd, 1006);
  TakePicture(hwnd, "Global Settings, monthly sub-folders");
  // Faster background processing: the engine does not pause between messages.
  ShowTab(hwnd, 1009, 2);
  HWND holder = HolderOf(hwnd, 1287);
  bool fast = holder && platform::DesktopControls::SetTrackbar(holder, 1287, 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  TakePicture(hwnd, "Global Settings, processing");
  // Every debug logging option, so that the operations log tells what each pass did.
  ShowTab(hwnd, 1009, 3);
  bool debug = true;
  for (int id : kDebugLogging) debug = CheckIn(hwnd, id) && debug;
  Note(std::string("Global Settings: monthly sub-folders ") + (on ? "on" : "NOT SET") +
       ", faster background processing " + (fast ? "on" : "NOT SET") + ", debug logging " + (debug ? "on" : "NOT SET"));
  TakePicture(hwnd, "Global Settings, debug logging");
  Desktop::Click(hwnd, IDOK);
}

void Demo::AnswerBox(const platform::DesktopWindow& window) {
  // A question asked again differs only in whom its first paragraph names: one kind, and only
  // the first one is pictured.
  std::string kind = window.boxText, name;
  if (const size_t cut = kind.find("\n\n"); cut != std::string::npos) {
    name = kind.substr(0, cut);
    kind = kind.substr(cut + 2);
    if (const size_t from = name.rfind(" from "); from != std::string::npos) name = name.substr(from + 6);
    if (!name.empty() && name.back() == '.') name.pop_back();
  }
  int answer = 0;
  std::string text;
  for (int id : {IDYES, IDOK})
    for (const auto& c : window.controls)
      if (!answer && c.id == id) answer = id, text = c.text;
  for (const auto& c : window.controls)
    if (!answer && c.className == "BUTTON") answer = c.id, text = c.text;
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  kind = "box \"" + kind + "\" answered " + text;
  const bool first = std::none_of(steps_.begin(), steps_.end(), [&](const auto& s) { return s.first == kind; });
  if (first) TakePicture(window.hwnd, (window.text.empty() ? std::string("box") : window.text) + " - " + window.boxText);
  Note(kind, name);
  if (answer) Desktop::Click(window.hwnd, answer);
}

bool Demo::OpenFromMenu(const std::string& item, int templateId) {
  Send("menu \"&Zorbel 6.0\" \"" + item + "\"");
  answered_.erase(templateId);
  if (Answer(20000, [&] { return answered_.count(templateId) > 0; })) return true;
  Say("  the window of \"%s\" did not open\n", item.c_str());
  return false;
}

void Demo::MarkSpam(const std::string& subject) {
  // The user selects the message and adds its sender's domain to the spam rules.
  Send("select \"" + subject + "\"");
  Send("menu \"&Zorbel 6.0\" \"&Add to SPAM Rules...\"");
  platform::DesktopWindow window;
  if (!WaitForWindow(kAddToSpamTemplate, 20000, &window)) {
    Note("\"" + subject + "\": the Add to SPAM Rules window did not open");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string sender = TextIn(window.hwnd, 1069);
  const bool domain = CheckIn(window.hwnd, 1192);
  TakePicture(window.hwnd, "Add to SPAM Rules: " + subject);
  Desktop::Click(window.hwnd, IDOK);
  Note("\"" + subject + "\" from " + sender + ": its domain added to the spam rules" + (domain ? "" : " (NOT SET)"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void Demo::MainRoad() {
  // The user selects the message, presses the toolbar button and answers the windows that
  // follow; the rule's folder is a new folder named after the sender under the mailbox.
  Send("select \"" + ruleSubject + "\"");
  Send("button \"Create Management Rule\"");
  platform::DesktopWindow window;
  std::string folder;
  if (WaitForWindow(kRuleCreationTemplate, 20000, &window)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    folder = AnswerRuleCreation(window.hwnd, true);
  }
  Note("\"" + ruleSubject + "\": Create Management Rule " +
       (folder.empty() ? std::string("made no rule") : "answered, into the new folder \"" + folder + "\""));
}

bool Demo::Settle(int millis) {
  const auto until = SteadyClock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    platform::DesktopWindow window;
    if (user_.Next(&window, 0)) {
      Handle(window);
      continue;
    }
    if (user_.AllClosed()) break;
    if (SteadyClock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A message through the tray program's window thread comes back once that thread has
  // finished what the closing of its windows started (the engine let go on, say).
  if (HWND tray = FindWindowA(nullptr, kTrayWindowTitle)) SendMessageA(tray, WM_NULL, 0, 0);
  return true;
}

bool Demo::ReachLimit(int64_t unix) {
  HoldClockAt(unix);
  const auto until = SteadyClock::now() + std::chrono::minutes(10);
  while (SteadyClock::now() < until) {
    if (WaitForSingleObject(client_, 0) == WAIT_OBJECT_0) return false;
    platform::DesktopWindow window;
    if (user_.Next(&window, 2)) {
      Handle(window);
      continue;
    }
    if (Control(kHeldAt) == unix * 1000000 && Settle(60000) && Control(kHeldAt) == unix * 1000000) return true;
  }
  return false;
}

void Demo::WriteDayLogs() {
  std::error_code ec;
  fs::create_directories(out / "logs", ec);
  for (const auto& day : dayLogs_) std::ofstream(out / "logs" / (day.date + ".log"), std::ios::binary) << day.text;
}

// The next midnight after `unix` on the machine's calendar.
int64_t NextMidnight(int64_t unix) {
  const time_t t = static_cast<time_t>(unix);
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_mday += 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return int64_t(std::mktime(&tm));
}

void Demo::LiveThroughDays() {
  const int64_t end = start + days * kDay;
  // The engine's wait of half a minute between its rounds lasts half a day: a month is some
  // sixty rounds rather than tens of thousands.
  SetControl(kPace, 1440);
  const auto began = SteadyClock::now();
  int64_t next = start;  // a moment of the first day not shown yet
  int dayNumber = 0;
  auto show = [&] {
    Snapshot counts;
    TakeSnapshot(profile, false, &counts);
    std::string line;
    int64_t newFolders = 0;
    for (const auto& f : counts.folders) {
      const bool mailbox = f.path.compare(0, store_.size() + 1, store_ + "\\") == 0;
      if (mailbox && TopFolder(f.path) == kNewFolders)
        newFolders += f.count;
      else if (mailbox && f.depth == 1 && f.count)
        line += "  " + f.path.substr(f.path.rfind('\\') + 1) + " " + std::to_string(f.count);
      else if (f.depth == 0 && f.path != store_)
        line += "  [" + f.path + "] " + std::to_string(f.count);
    }
    if (newFolders) line += "  " + std::string(kNewFolders) + " " + std::to_string(newFolders);
    const double secs = std::chrono::duration<double>(SteadyClock::now() - began).count();
    Say("  day %2d  %s  (%4.1fs)%s\n", dayNumber++, Day(next).c_str(), secs, line.c_str());
    next = NextMidnight(next);
  };
  // The user has done what was planned for the start before the engine's first round.
  Settle(60000);
  for (int64_t limit = start + kHalfDay; limit <= end; limit += kHalfDay) {
    if (!ReachLimit(limit)) {
      Say("  the engine did not finish its round before %s\n", Day(limit).c_str());
      return;
    }
    // A day is over once the clock has reached its midnight: each shown once, with its log.
    while (next <= limit && NextMidnight(next) <= limit) show();
  }
  // The last day.
  if (next < end) show();
}

bool Demo::CloseClient() {
  Send("close");
  ::close(script_);
  script_ = -1;
  // The engine stays where it is until the client has gone, so that it starts no round more;
  // then the tray program's clock is let go to follow it out.
  bool ended = Answer(60000, [&] { return WaitForSingleObject(client_, 0) == WAIT_OBJECT_0; });
  SetControl(kPace, 1);
  SetControl(kMode, 0);
  HoldClockAt(0);
  // The tray program follows the client out.
  auto trayRunning = [] {
    for (const auto& p : platform::ListProcesses()) {
      const std::string& path = p.image_path;
      if (path.size() >= 10 && strcasecmp(path.c_str() + path.size() - 10, kTrayProgram) == 0) return true;
    }
    return false;
  };
  ended = Answer(60000, [&] { return !trayRunning(); }) && ended;
  CloseHandle(client_);
  client_ = nullptr;
  return ended;
}

std::string Demo::TopFolder(const std::string& folder) const {
  const size_t slash = folder.find('\\');
  const size_t next = slash == std::string::npos ? slash : folder.find('\\', slash + 1);
  const std::string top = folder.substr(0, next);
  const std::string name = top.substr(slash == std::string::npos ? 0 : slash + 1);
  // The default rules' folder is the product's own, made when they first move mail.
  const bool made = slash != std::string::npos && folder.compare(0, slash, store_) == 0 && !firstFolders_.count(top) &&
                    !defaultTargets_.count(name) && !defaultTargets_.count(top);
  return made ? kNewFolders : name;
}

fs::path Demo::DataFolder() const {
  // The setup records the install folder as the program's path.
  char path[MAX_PATH] = "";
  DWORD size = sizeof path;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta", 0,
                    KEY_READ, &key) == ERROR_SUCCESS) {
    RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
  }
  fs::path folder;
  platform::MapPath(path, &folder);
  return folder;
}

int Demo::Run() {
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!start) start = std::time(nullptr);
  Snapshot before;
  if (!TakeSnapshot(profile, true, &before)) {
    Say("zbdemo: there is no mail profile '%s'\n", profile.c_str());
    return 1;
  }
  store_ = before.defaultStore;
  for (const auto& f : before.folders)
    if (f.depth == 1 && f.path.compare(0, store_.size() + 1, store_ + "\\") == 0) firstFolders_.insert(f.path);
  if (!PrepareClock()) {
    Say("zbdemo: cannot make the clock control file in %s\n", out.c_str());
    return 1;
  }
  Say("Starting the mail client; the machine's clock starts at %s\n", Day(start).c_str());
  log_ = std::make_unique<LogFollower>(OperationsLog());
  log_->Start();
  if (!StartClient()) return 1;
  if (!Answer(60000, [&] { return wizardDone_; })) Say("  the start-up wizard did not open\n");
  // The engine starts once the wizard is over and waits at its first step for the user.
  if (!ReachLimit(start)) Say("  the engine did not start\n");
  OpenFromMenu("&Management Rules...", kManagementRulesTemplate);
  OpenFromMenu("&Global Settings...", kGlobalSettingsTemplate);
  for (const auto& subject : spamSubjects) MarkSpam(subject);
  OpenFromMenu("&Spam Rules...", kSpamRulesTemplate);
  if (!ruleSubject.empty()) MainRoad();
  Say("Letting the engine run for %d days of virtual time\n", days);
  LiveThroughDays();
  Say("Closing the mail client\n");
  if (!CloseClient()) Say("  the client or the tray program did not end in time\n");
  log_->Stop();
  dayLogs_ = SplitIntoDays(log_->Text(), log_->Restarts());
  WriteDayLogs();
  Snapshot after;
  TakeSnapshot(profile, true, &after);
  Report(before, after);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The report.

// One line of the history file, its fields separated by "$$$": when, received, sender, to,
// subject, from folder, what was done, to folder.
std::string HistoryText(const std::string& line) {
  std::vector<std::string> f;
  for (size_t at = 0;;) {
    const size_t next = line.find("$$$", at);
    f.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 3;
  }
  if (f.size() < 8) return line;
  return f[2] + ": \"" + f[4] + "\"  " + f[5] + " -> " + f[7];
}

// The folders of both snapshots, store by store in the order the stores appeared, each store's
// folders in tree order; `rows` gets each folder's row before and after.
std::vector<std::string> FolderOrder(const Snapshot& before, const Snapshot& after,
                                     std::map<std::string, std::pair<const FolderRow*, const FolderRow*>>* rows) {
  std::vector<std::string> stores;
  std::map<std::string, std::vector<std::string>> paths;
  auto add = [&](const FolderRow& f, bool isAfter) {
    const std::string store = f.path.substr(0, f.path.find('\\'));
    if (!paths.count(store)) stores.push_back(store);
    auto& row = (*rows)[f.path];
    if (!row.first && !row.second) paths[store].push_back(f.path);
    (isAfter ? row.second : row.first) = &f;
  };
  for (const auto& f : after.folders) add(f, true);
  for (const auto& f : before.folders) add(f, false);
  std::vector<std::string> order;
  for (const auto& store : stores) order.insert(order.end(), paths[store].begin(), paths[store].end());
  return order;
}

// Where a moved message went says which pass moved it.
std::string PassOf(const std::string& to, const Snapshot& after, const std::set<std::string>& defaultTargets) {
  const std::string store = to.substr(0, to.find('\\'));
  const std::string leaf = to.substr(to.rfind('\\') + 1);
  if (store != after.defaultStore) return "archived by year (" + store + ")";
  if (leaf == "Junk E-mail") return "junk caught";
  if (leaf == "Deleted Items") return "deleted (old junk mail)";
  if (leaf.size() == 7 && leaf[4] == '-' && std::isdigit(static_cast<unsigned char>(leaf[0]))) return "filed by month";
  for (const auto& target : defaultTargets)
    if (!target.empty() && (to == target || to.compare(0, target.size() + 1, target + "\\") == 0 ||
                            leaf == target))
      return "moved by default rules";
  return "moved by management rules";
}

void Demo::Report(const Snapshot& before, const Snapshot& after) {
  // Folder tree, before and after.
  std::map<std::string, std::pair<const FolderRow*, const FolderRow*>> rows;
  const std::vector<std::string> order = FolderOrder(before, after, &rows);
  Say("\nFolders (those with mail)                          before               after\n");
  Say("%-44s %8s %10s  %8s %10s\n", "", "messages", "size", "messages", "size");
  // Empty folders are left out here (the page lists them), unless a folder below holds mail:
  // a sub-folder must not seem to hang under the sibling printed before it.
  std::set<std::string> shown;
  for (const auto& path : order) {
    const auto& [b, a] = rows[path];
    if ((!b || !b->count) && (!a || !a->count)) continue;
    for (size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1))
      shown.insert(path.substr(0, cut));
    shown.insert(path);
  }
  for (const auto& path : order) {
    const auto& [b, a] = rows[path];
    if (!shown.count(path)) continue;
    const int depth = a ? a->depth : b->depth;
    std::string name = std::string(size_t(depth) * 2, ' ') + path.substr(path.rfind('\\') + 1);
    if (depth == 0) name = "[" + path + "]";
    auto cell = [](const FolderRow* f, bool size) {
      return !f ? std::string("-") : size ? Size(f->bytes) : std::to_string(f->count);
    };
    Say("%-44.44s %8s %10s  %8s %10s\n", name.c_str(), cell(b, false).c_str(), cell(b, true).c_str(),
        cell(a, false).c_str(), cell(a, true).c_str());
  }
  Say("%-44s %8lld %10s  %8lld %10s\n", "all stores", static_cast<long long>(before.messages.size()), "",
      static_cast<long long>(after.messages.size()), "");

  // What moved where.
  std::multimap<std::string, const MessageRow*> was;
  for (const auto& m : before.messages) was.emplace(m.key, &m);
  std::map<std::string, int64_t> passes;
  int64_t stayed = 0, appeared = 0;
  for (const auto& m : after.messages) {
    auto it = was.find(m.key);
    if (it == was.end()) {
      ++appeared;
      continue;
    }
    if (it->second->folder == m.folder)
      ++stayed;
    else
      ++passes[PassOf(m.folder, after, defaultTargets_)];
    was.erase(it);
  }
  Say("\nWhat the passes did                                messages\n");
  std::vector<std::pair<std::string, int64_t>> passRows(passes.begin(), passes.end());
  for (const auto& [what, n] : passRows) Say("  %-48s %8lld\n", what.c_str(), static_cast<long long>(n));
  Say("  %-48s %8lld\n", "left where they were", static_cast<long long>(stayed));
  if (appeared) Say("  %-48s %8lld\n", "new during the run", static_cast<long long>(appeared));
  if (!was.empty()) Say("  %-48s %8lld\n", "gone (deleted for good)", static_cast<long long>(was.size()));
  passRows.push_back({"left where they were", stayed});

  // The last moves from the history.
  std::vector<std::string> history;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(DataFolder(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find(" - " + profile + " - History.dat") == std::string::npos) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) history.push_back(line);
    }
  }
  Say("\nLast moves from the history (%zu kept)\n", history.size());
  const size_t first = history.size() > 10 ? history.size() - 10 : 0;
  for (size_t k = first; k < history.size(); ++k) Say("  %.150s\n", HistoryText(history[k]).c_str());
  if (history.empty()) Say("  (none: no Management Rule has moved a message)\n");

  Say("\nWhat the user did\n");
  for (const auto& [kind, names] : steps_) {
    const std::string& name = names.front();
    if (names.size() > 1)
      Say("  %s: %zu times\n", kind.c_str(), names.size());
    else
      Say("  %s%s%s\n", kind.c_str(), name.empty() ? "" : ": ", name.c_str());
  }

  WriteHtml(before, after, passRows, history);
  Say("\nLogs\n");
  Say("  operations log   %s (each day's whole in %s)\n", OperationsLog().c_str(), (out / "logs").c_str());
  Say("  mail client      %s\n", hostLog_.c_str());
  Say("  machine root     %s\n", platform::MachineRoot::Path().c_str());
  Say("  window pictures  %zu in %s\n", pictures_.size(), out.c_str());
  Say("\nReport: %s\n", (out / "report.html").c_str());
}

// The mailbox by age (months before `now`) and place, as stacked bars.
std::string Chart(const Snapshot& snap, int64_t now, const std::string& title,
                  const std::function<std::string(const std::string&)>& placeOf, const std::vector<std::string>& places,
                  int64_t maxBar) {
  const int months = 37;
  std::vector<std::map<std::string, int64_t>> bars(months);
  for (const auto& m : snap.messages) {
    int64_t age = (now - m.when) / (30 * kDay);
    age = std::clamp<int64_t>(age, 0, months - 1);
    ++bars[size_t(age)][placeOf(m.folder)];
  }
  const char* colours[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f", "#edc948", "#b07aa1", "#9c755f", "#bab0ac"};
  const int w = 880, h = 240, left = 50, bottom = 30;
  const double bw = double(w - left - 10) / months;
  std::ostringstream svg;
  svg << "<h3>" << Html(title) << "</h3>\n<svg width='" << w << "' height='" << h + 10 << "' xmlns='http://www.w3.org/2000/svg' font-size='10'>\n";
  for (int k = 0; k <= 4; ++k) {
    const int64_t v = maxBar * k / 4;
    const double y = h - bottom - double(h - bottom - 10) * k / 4;
    svg << "<line x1='" << left << "' x2='" << w << "' y1='" << y << "' y2='" << y << "' stroke='#ddd'/>"
        << "<text x='" << left - 4 << "' y='" << y + 3 << "' text-anchor='end'>" << v << "</text>\n";
  }
  for (int b = 0; b < months; ++b) {
    double y = h - bottom;
    for (size_t p = 0; p < places.size(); ++p) {
      const int64_t n = bars[size_t(b)].count(places[p]) ? bars[size_t(b)][places[p]] : 0;
      if (!n) continue;
      const double bh = double(h - bottom - 10) * double(n) / double(maxBar);
      y -= bh;
      svg << "<rect x='" << left + b * bw + 1 << "' y='" << y << "' width='" << bw - 2 << "' height='" << bh
          << "' fill='" << colours[p % 9] << "'><title>" << Html(places[p]) << ": " << n << "</title></rect>";
    }
    if (b % 3 == 0)
      svg << "<text x='" << left + b * bw + bw / 2 << "' y='" << h - bottom + 14 << "' text-anchor='middle'>"
          << (b == months - 1 ? std::to_string(b) + "+" : std::to_string(b)) << "</text>";
  }
  svg << "<text x='" << left + (w - left) / 2 << "' y='" << h - 2 << "' text-anchor='middle'>age in months</text>\n";
  svg << "</svg>\n<p>";
  for (size_t p = 0; p < places.size(); ++p)
    svg << "<span style='display:inline-block;width:10px;height:10px;background:" << colours[p % 9]
        << "'></span> " << Html(places[p]) << " &nbsp; ";
  svg << "</p>\n";
  return svg.str();
}

void Demo::WriteHtml(const Snapshot& before, const Snapshot& after,
                     const std::vector<std::pair<std::string, int64_t>>& passes, const std::vector<std::string>& history) {
  // Places: the default store's top folders that were there before, the folders made since as
  // one, and each archive file as one.
  auto placeOf = [&](const std::string& folder) {
    const size_t slash = folder.find('\\');
    const std::string store = folder.substr(0, slash);
    if (store != after.defaultStore && store != before.defaultStore) return "archive " + store;
    return TopFolder(folder);
  };
  std::vector<std::string> places;
  std::map<std::string, int64_t> sizes;
  for (const Snapshot* s : {&before, &after})
    for (const auto& m : s->messages) {
      const std::string p = placeOf(m.folder);
      if (!sizes.count(p)) places.push_back(p);
      ++sizes[p];
    }
  int64_t maxBar = 1;
  for (const Snapshot* s : {&before, &after}) {
    std::map<int64_t, int64_t> perMonth;
    for (const auto& m : s->messages) ++perMonth[std::clamp<int64_t>((start - m.when) / (30 * kDay), 0, 36)];
    for (const auto& [month, n] : perMonth) maxBar = std::max(maxBar, n);
  }
  std::ofstream html(out / "report.html");
  html << "<!DOCTYPE html>\n<html><head><meta charset='utf-8'><title>Mailbox of " << Html(profile)
       << "</title>\n<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
          "td,th{border:1px solid #ccc;padding:2px 8px;text-align:right}td:first-child{text-align:left;"
          "white-space:pre}img{max-width:420px;border:1px solid #999;margin:4px}.cut{color:#888;font-style:italic}"
          "</style>\n"
          // A picture or file the page cannot load is said on the browser's console.
          "<script>addEventListener('error',function(e){if(e.target!==window)"
          "console.error('not loaded: '+(e.target.src||e.target.href))},true)</script></head><body>\n";
  html << "<h1>Mailbox of profile " << Html(profile) << "</h1>\n<p>From " << Day(start) << " to " << Day(start + days * kDay)
       << " (" << days << " days of the engine, in virtual time).</p>\n";
  html << Chart(before, start, "Before: messages by age and folder", placeOf, places, maxBar);
  html << Chart(after, start, "After: messages by age and folder", placeOf, places, maxBar);
  html << "<h2>Folders</h2>\n<table><tr><th>folder</th><th>messages before</th><th>size before</th><th>messages after</th>"
          "<th>size after</th></tr>\n";
  std::map<std::string, std::pair<const FolderRow*, const FolderRow*>> rows;
  const std::vector<std::string> order = FolderOrder(before, after, &rows);
  for (const auto& path : order) {
    const auto& [b, a] = rows[path];
    const int depth = a ? a->depth : b->depth;
    html << "<tr><td>" << std::string(size_t(depth) * 2, ' ') << Html(depth ? path.substr(path.rfind('\\') + 1) : path)
         << "</td><td>" << (b ? std::to_string(b->count) : "-") << "</td><td>" << (b ? Size(b->bytes) : "-")
         << "</td><td>" << (a ? std::to_string(a->count) : "-") << "</td><td>" << (a ? Size(a->bytes) : "-")
         << "</td></tr>\n";
  }
  html << "</table>\n<h2>What the passes did</h2>\n<table>\n";
  for (const auto& [what, n] : passes) html << "<tr><td>" << Html(what) << "</td><td>" << n << "</td></tr>\n";
  html << "</table>\n<h2>Last moves from the history</h2>\n<pre>";
  for (size_t k = history.size() > 10 ? history.size() - 10 : 0; k < history.size(); ++k)
    html << Html(HistoryText(history[k])) << "\n";
  html << "</pre>\n<h2>What the user did</h2>\n<ul>";
  for (const auto& [kind, names] : steps_) {
    if (names.size() == 1) {
      html << "<li>" << Html(kind) << (names.front().empty() ? "" : ": ") << Html(names.front()) << "</li>";
      continue;
    }
    std::string named;
    for (const auto& name : names)
      if (!name.empty()) named += (named.empty() ? "" : ", ") + Html(name);
    html << "<li><details><summary>" << Html(kind) << ": " << names.size() << " times</summary>" << named
         << "</details></li>";
  }
  html << "</ul>\n<h2>Windows</h2>\n";
  for (const auto& p : pictures_)
    html << "<a href='" << Html(p.file) << "'><img src='" << Html(p.file) << "' alt='" << Html(p.title) << "' title='"
         << Html(p.title) << "'></a>\n";
  html << "<h2>Operations log, day by day</h2>\n<p>With every debug logging option on, each pass of the engine's "
          "rounds writes its lines. Each day's whole log is in its own file; here the lines of a pass are shortened "
          "to their first and last ones.</p>\n";
  for (const auto& day : dayLogs_) {
    std::vector<std::pair<std::string, int>> passLines;
    const std::string shortLog = ShortDayLog(day, &passLines);
    html << "<details><summary>" << day.date << ": " << day.lines << (day.lines == 1 ? " line" : " lines");
    for (size_t k = 0; k < passLines.size(); ++k)
      html << (k ? ", " : "; passes: ") << Html(passLines[k].first) << " " << passLines[k].second;
    if (day.restarts)
      html << "; the file started afresh " << day.restarts << (day.restarts == 1 ? " time" : " times")
           << " past its size limit";
    html << "</summary><p><a href='logs/" << day.date << ".log'>the whole day</a></p><pre>" << shortLog
         << "</pre></details>\n";
  }
  html << "<h2>Logs</h2>\n<ul><li>operations log: " << Html(OperationsLog().string())
       << "</li><li>mail client: " << Html(hostLog_.string()) << "</li></ul>\n</body></html>\n";
}

}  // namespace

int main(int argc, char** argv) {
  platform::RegisterThisProcess();
  Demo demo;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    const bool value = k + 1 < argc;
    if (a == "--profile" && value) demo.profile = argv[++k];
    else if (a == "--out" && value) demo.out = fs::absolute(argv[++k]);
    else if (a == "--start" && value) demo.start = std::atoll(argv[++k]);
    else if (a == "--days" && value) demo.days = std::atoi(argv[++k]);
    else if (a == "--spam" && value) demo.spamSubjects.push_back(argv[++k]);
    else if (a == "--rule" && value) demo.ruleSubject = argv[++k];
    else return Usage();
  }
  if (demo.profile.empty() || demo.out.empty() || demo.days < 0) return Usage();
  return demo.Run();
}
