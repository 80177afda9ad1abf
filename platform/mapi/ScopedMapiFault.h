// A fault of the MAPI stand-in's switch held by scope, for tests: armed on construction and
// disarmed when the scope is left, however the test leaves it.
#pragma once

#include <string>
#include <utility>

#include "platform/mapi/MapiFaults.h"

namespace platform {

// Usage, failing the third CopyMessages call once:
//   MapiFault f;
//   f.hr = MAPI_E_DISK_ERROR;
//   f.skip = 2;
//   f.times = 1;
//   ScopedMapiFault fault("IMAPIFolder::CopyMessages", f);
class ScopedMapiFault {
 public:
  ScopedMapiFault(std::string method, const MapiFault& fault) : method_(std::move(method)) {
    MapiFaults::Arm(method_, fault);
  }
  ScopedMapiFault(std::string method, HRESULT hr) : method_(std::move(method)) { MapiFaults::Arm(method_, hr); }
  ~ScopedMapiFault() { MapiFaults::Disarm(method_); }
  ScopedMapiFault(const ScopedMapiFault&) = delete;
  ScopedMapiFault& operator=(const ScopedMapiFault&) = delete;

 private:
  const std::string method_;
};

}  // namespace platform
