// The file calls' fault switch: one process-wide counter behind a lock, idle until armed.
#include "platform/win/FileFaults.h"

#include <atomic>
#include <mutex>
#include <string>
#include <strings.h>

namespace platform {

namespace {

struct Switch {
  std::mutex mu;
  std::atomic<bool> armed{false};  // read without the lock, so idle processes pay nothing
  DWORD error = 0;
  int skip = 0;
  int times = 0;
  int calls = 0;
  std::atomic<bool> denying{false};
  std::string deniedFolder;
};

Switch& The() {
  static Switch s;
  return s;
}

}  // namespace

void FileFaults::Arm(DWORD error, int skip, int times) {
  Switch& s = The();
  std::lock_guard<std::mutex> lock(s.mu);
  s.error = error;
  s.skip = skip;
  s.times = times;
  s.calls = 0;
  s.armed = true;
}

void FileFaults::Clear() {
  Switch& s = The();
  std::lock_guard<std::mutex> lock(s.mu);
  s.armed = false;
  s.denying = false;
  s.deniedFolder.clear();
}

int FileFaults::Calls() {
  Switch& s = The();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.calls;
}

DWORD FileFaults::Hit() {
  Switch& s = The();
  if (!s.armed) return 0;
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.armed) return 0;
  ++s.calls;
  if (s.skip > 0) {
    --s.skip;
    return 0;
  }
  if (s.times == 0) return 0;
  if (s.times > 0) --s.times;
  return s.error;
}

void FileFaults::DenyNewFilesIn(const char* folder) {
  Switch& s = The();
  std::lock_guard<std::mutex> lock(s.mu);
  s.deniedFolder = folder ? folder : "";
  s.denying = !s.deniedFolder.empty();
}

bool FileFaults::DeniesNewFile(const char* path) {
  Switch& s = The();
  if (!s.denying || !path) return false;
  std::lock_guard<std::mutex> lock(s.mu);
  const std::string& folder = s.deniedFolder;
  const std::string p(path);
  return s.denying && p.size() > folder.size() && strncasecmp(p.c_str(), folder.c_str(), folder.size()) == 0 &&
         p.find('\\', folder.size()) == std::string::npos;
}

}  // namespace platform
