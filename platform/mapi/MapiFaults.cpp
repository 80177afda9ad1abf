// Process-wide table of armed faults and call counters.
#include "platform/mapi/MapiFaults.h"

#include <signal.h>

#include <map>
#include <mutex>

namespace platform {
namespace {

struct FaultTable {
  std::mutex mu;
  std::map<std::string, MapiFault, std::less<>> armed;
  std::map<std::string, int, std::less<>> calls;
  bool any_armed = false;
  bool counting = false;
};

FaultTable& Table() {
  static FaultTable* t = new FaultTable();
  return *t;
}

}  // namespace

void MapiFaults::Arm(const std::string& method, const MapiFault& fault) {
  FaultTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  t.armed[method] = fault;
  t.any_armed = true;
  t.counting = true;
}

void MapiFaults::Arm(const std::string& method, HRESULT hr, const std::string& error,
                     const std::string& component) {
  MapiFault f;
  f.hr = hr;
  f.error = error;
  f.component = component;
  Arm(method, f);
}

void MapiFaults::Disarm(const std::string& method) {
  FaultTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  t.armed.erase(method);
  t.any_armed = !t.armed.empty();
}

void MapiFaults::Clear() {
  FaultTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  t.armed.clear();
  t.calls.clear();
  t.any_armed = false;
  t.counting = true;
}

std::optional<MapiFault> MapiFaults::Hit(const char* method) {
  FaultTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  // Counting starts with the first use of the switch, so untouched processes pay nothing.
  if (!t.counting) return std::nullopt;
  ++t.calls[method];
  if (!t.any_armed) return std::nullopt;
  auto it = t.armed.find(method);
  if (it == t.armed.end()) return std::nullopt;
  MapiFault& f = it->second;
  if (f.skip > 0) {
    --f.skip;
    return std::nullopt;
  }
  if (f.times == 0) return std::nullopt;
  if (f.times > 0) --f.times;
  return f;
}

void MapiFaults::Hold(const char* point) {
  if (Hit(point)) ::raise(SIGSTOP);
}

int MapiFaults::Calls(const std::string& method) {
  FaultTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.calls.find(method);
  return it == t.calls.end() ? 0 : it->second;
}

}  // namespace platform
