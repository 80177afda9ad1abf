// The fault switch of the MAPI stand-in: a test arms a method by name ("IMAPIFolder::CopyMessages",
// "IMAPITable::QueryRows", "MAPILogonEx", ...) and the next calls of it, on any object, fail with
// the chosen HRESULT; GetLastError of that object then reports the chosen MAPIERROR details.
#pragma once

#include <optional>
#include <string>

#include "platform/win/WinTypes.h"

namespace platform {

struct MapiFault {
  HRESULT hr = 0;
  std::string error;      // MAPIERROR lpszError; empty: GetLastError gives no details
  std::string component;  // MAPIERROR lpszComponent
  ULONG low_level = 0;    // MAPIERROR ulLowLevelError
  int skip = 0;           // calls that still succeed before the failures start
  int times = -1;         // failures to give; -1: until disarmed
};

class MapiFaults {
 public:
  static void Arm(const std::string& method, const MapiFault& fault);
  // Shorthand: every call fails with hr until disarmed.
  static void Arm(const std::string& method, HRESULT hr, const std::string& error = "",
                  const std::string& component = "");
  static void Disarm(const std::string& method);
  static void Clear();
  // Called by every stand-in method on entry: the fault to report, if this call must fail.
  static std::optional<MapiFault> Hit(const char* method);
  // How many times the method was entered since the switch was last cleared.
  static int Calls(const std::string& method);
  // A point where a test holds the process while another one acts: when `point` is armed, the
  // process stops itself there until it is sent SIGCONT.
  static void Hold(const char* point);
};

}  // namespace platform
