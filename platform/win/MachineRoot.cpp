// Location, creation and settings of the machine root.
#include "platform/win/MachineRoot.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace fs = std::filesystem;

namespace {

struct RootState {
  std::mutex mu;
  fs::path path;
  bool ready = false;
  std::atomic<uint64_t> generation{1};  // changed under mu, read without it
  std::vector<std::function<void()>> listeners;
};

// Settings written by this process, so readers that keep what they read know to look again.
std::atomic<uint64_t>& SettingWrites() {
  static std::atomic<uint64_t> writes{0};
  return writes;
}

RootState& State() {
  static RootState* s = new RootState();  // never destroyed: used from exit-time code
  return *s;
}

std::atomic<uint64_t>& ZoneChanges() {
  static std::atomic<uint64_t> changes{0};
  return changes;
}

fs::path DefaultRoot() {
  if (const char* env = std::getenv(MachineRoot::kEnvVar); env && *env) return fs::path(env);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "zorbel" / "machine";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "zorbel" / "machine";
}

std::map<std::string, std::string> ReadSettings(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::ifstream in(root / "machine.ini");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

void WriteSettings(const fs::path& root, const std::map<std::string, std::string>& values) {
  // Complete-or-absent: a reader in another process sees the old file or the new one.
  fs::path tmp = root / ("machine.ini." + std::to_string(::getpid()) + ".tmp");
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << "# Settings of this simulated Windows machine.\n";
    for (const auto& [k, v] : values) out << k << '=' << v << '\n';
  }
  std::error_code ec;
  fs::rename(tmp, root / "machine.ini", ec);
}

// Folders a Windows XP machine has that the system looks at.
void Seed(const fs::path& root) {
  std::error_code ec;
  fs::create_directories(root / "unc", ec);
  auto settings = ReadSettings(root);
  if (settings.empty()) {
    settings = {{"UserName", "User"},         {"ComputerName", "ZBMACHINE"},
                {"WindowsVersion", "5.1"},    {"WindowsProductType", "WinNT"},
                {"TimeZone", "UTC"}};
    WriteSettings(root, settings);
  }
  const std::string user = settings.count("UserName") ? settings["UserName"] : "User";
  fs::path c = root / "drive_c";
  for (const char* sub : {"WINDOWS/system32", "Program Files", "TEMP"})
    fs::create_directories(c / sub, ec);
  fs::path profile = c / "Documents and Settings" / user;
  for (const char* sub : {"Desktop", "My Documents", "Application Data", "Local Settings/Temp",
                          "Local Settings/Application Data", "Start Menu/Programs"})
    fs::create_directories(profile / sub, ec);
}

fs::path EnsureLocked(RootState& s) {
  if (!s.ready) {
    s.path = DefaultRoot();
    std::error_code ec;
    fs::create_directories(s.path, ec);
    s.path = fs::absolute(s.path, ec);
    Seed(s.path);
    s.ready = true;
  }
  return s.path;
}

}  // namespace

fs::path MachineRoot::Path() {
  RootState& s = State();
  bool fresh;
  fs::path p;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    fresh = !s.ready;
    p = EnsureLocked(s);
  }
  if (fresh) ApplyTimeZone();
  return p;
}

void MachineRoot::Use(const fs::path& root) {
  RootState& s = State();
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    std::error_code ec;
    fs::create_directories(root, ec);
    ::setenv(kEnvVar, fs::absolute(root, ec).c_str(), 1);
    s.ready = false;
    EnsureLocked(s);
    ++s.generation;
    listeners = s.listeners;
  }
  ApplyTimeZone();
  for (auto& l : listeners) l();
}

void MachineRoot::AddChangeListener(std::function<void()> listener) {
  RootState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.listeners.push_back(std::move(listener));
}

uint64_t MachineRoot::Generation() { return State().generation.load(); }

std::string MachineRoot::Setting(const std::string& key, const std::string& fallback) {
  auto values = ReadSettings(Path());
  auto it = values.find(key);
  return it == values.end() ? fallback : it->second;
}

void MachineRoot::SetSetting(const std::string& key, const std::string& value) {
  fs::path root = Path();
  static std::mutex write_mu;
  std::lock_guard<std::mutex> lock(write_mu);
  auto values = ReadSettings(root);
  values[key] = value;
  WriteSettings(root, values);
  ++SettingWrites();
}

uint64_t MachineRoot::TimeZoneVersion() { return ZoneChanges().load(); }

namespace {

// What ApplyTimeZone last saw of the settings file.
struct ZoneLook {
  std::mutex mu;
  uint64_t generation = 0;
  struct stat st {};
  bool valid = false;
  uint64_t writes = 0;
  // The last look for readers without the lock: until when it holds (steady clock ticks, 0 for
  // "look again"; stored last, loaded first) and the root and setting writes it saw.
  std::atomic<int64_t> holds_until{0};
  std::atomic<uint64_t> held_generation{0}, held_writes{0};

  bool Holds(uint64_t now_generation, uint64_t now_writes, int64_t now) const {
    return now < holds_until.load(std::memory_order_acquire) && held_generation.load() == now_generation &&
           held_writes.load() == now_writes;
  }
  void Hold(uint64_t seen_generation, uint64_t seen_writes, int64_t until) {
    holds_until.store(0, std::memory_order_release);
    held_generation.store(seen_generation);
    held_writes.store(seen_writes);
    holds_until.store(until, std::memory_order_release);
  }
};

}  // namespace

void MachineRoot::ApplyTimeZone() {
  // Time functions call this on every use, so the usual answer takes no lock and builds no file
  // name. The settings file is read again only when this process changed a setting or moved to
  // another root, or when the file was replaced (every write replaces it by a rename) since the
  // last look; another process's change is looked for at most once a second.
  static ZoneLook* look = new ZoneLook();  // never destroyed: used from exit-time code
  const uint64_t generation = Generation();
  const uint64_t writes = SettingWrites().load();
  const auto now = std::chrono::steady_clock::now();
  if (look->Holds(generation, writes, now.time_since_epoch().count())) return;
  const fs::path file = Path() / "machine.ini";
  struct stat st {};
  const bool have = ::stat(file.c_str(), &st) == 0;
  const int64_t until = have ? (now + std::chrono::seconds(1)).time_since_epoch().count() : 0;
  {
    std::lock_guard<std::mutex> lock(look->mu);
    const bool same = have && look->valid && look->generation == generation && look->writes == writes &&
                      look->st.st_ino == st.st_ino && look->st.st_size == st.st_size &&
                      look->st.st_mtim.tv_sec == st.st_mtim.tv_sec && look->st.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
    look->valid = have;
    look->generation = generation;
    look->st = st;
    look->writes = writes;
    if (same) {
      look->Hold(generation, writes, until);
      return;
    }
  }
  std::string zone = Setting("TimeZone", "UTC");
  ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
  ++ZoneChanges();
  std::lock_guard<std::mutex> lock(look->mu);
  look->Hold(generation, writes, until);
}

}  // namespace platform
