// Process records in the machine root. Each record and exit code is written to a temporary
// file and renamed into place, so a reader in another process sees a whole file or none;
// whether the process still runs is always asked of /proc, never of the record.
#include "platform/win/ProcessList.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/win/MachineRoot.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

fs::path RecordFile(DWORD pid) { return ProcessFolder() / (std::to_string(pid) + ".proc"); }
fs::path ExitFile(DWORD pid, uint64_t start) {
  return ProcessFolder() / (std::to_string(pid) + "-" + std::to_string(start) + ".exit");
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// Writes a whole file by renaming a temporary one into place. With `keep`, a file already
// there is left alone when keep(file) says so.
void WriteWhole(const fs::path& file, const std::string& text,
                const std::function<bool(const fs::path&)>& keep = nullptr) {
  fs::path tmp = file;
  tmp += std::string(".tmp.") + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::trunc | std::ios::binary);
    out << text;
  }
  std::error_code ec;
  // link() creates the name only when it is free, so a file written meanwhile is never lost.
  if (keep && (::link(tmp.c_str(), file.c_str()) == 0 || keep(file))) {
    fs::remove(tmp, ec);
    return;
  }
  fs::rename(tmp, file, ec);
  if (ec) fs::remove(tmp, ec);
}

bool ReadRecordFile(const fs::path& file, ProcessRecord* record) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::map<std::string, std::string> fields;
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (!fields.count("pid") || !fields.count("start")) return false;
  record->pid = static_cast<DWORD>(std::stoul(fields["pid"]));
  record->start = std::stoull(fields["start"]);
  record->image_path = fields["image"];
  record->command_line = fields["cmdline"];
  return true;
}

}  // namespace

uint64_t ProcessStartTime(DWORD pid, bool running_only) {
  if (pid == 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!in || !std::getline(in, stat)) return 0;
  // "pid (name) state ppid ..." where the name may hold blanks and parentheses; the start
  // time is field 22, the 20th after the name.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string state, field;
  fields >> state;
  if (running_only && (state == "Z" || state == "X" || state == "x")) return 0;
  for (int i = 0; i < 18 && (fields >> field); ++i) {
  }
  uint64_t start = 0;
  return (fields >> start) ? start : 0;
}

fs::path ProcessFolder() {
  fs::path dir = MachineRoot::Path() / "processes";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

void WriteProcessRecord(const ProcessRecord& record, bool keep_own) {
  std::ostringstream text;
  text << "pid=" << record.pid << "\nstart=" << record.start << "\nimage=" << OneLine(record.image_path)
       << "\ncmdline=" << OneLine(record.command_line) << "\n";
  auto written_by_itself = [&record](const fs::path& file) {
    ProcessRecord current;
    return ReadRecordFile(file, &current) && current.start == record.start;
  };
  WriteWhole(RecordFile(record.pid), text.str(), keep_own ? written_by_itself : std::function<bool(const fs::path&)>());
}

void RemoveProcessRecord(DWORD pid) {
  std::error_code ec;
  fs::remove(RecordFile(pid), ec);
}

bool ReadLiveProcessRecord(DWORD pid, ProcessRecord* record) {
  ProcessRecord r;
  if (!ReadRecordFile(RecordFile(pid), &r) || r.pid != pid || !ProcessRuns(pid, r.start)) return false;
  *record = r;
  return true;
}

std::vector<ProcessRecord> LiveProcessRecords() {
  std::vector<ProcessRecord> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(ProcessFolder(), ec)) {
    if (entry.path().extension() != ".proc") continue;
    ProcessRecord r;
    if (!ReadRecordFile(entry.path(), &r)) continue;
    if (ProcessRuns(r.pid, r.start)) {
      out.push_back(r);
    } else if (ProcessStartTime(r.pid, false) != r.start) {
      // Gone for good (not merely a zombie waiting for its parent): drop the record.
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
  std::sort(out.begin(), out.end(), [](const ProcessRecord& a, const ProcessRecord& b) { return a.pid < b.pid; });
  return out;
}

void RecordExitCode(DWORD pid, uint64_t start, DWORD code) { WriteWhole(ExitFile(pid, start), std::to_string(code)); }

bool RecordedExitCode(DWORD pid, uint64_t start, DWORD* code) {
  std::ifstream in(ExitFile(pid, start));
  unsigned long value = 0;
  if (!(in >> value)) return false;
  *code = static_cast<DWORD>(value);
  return true;
}

}  // namespace platform
