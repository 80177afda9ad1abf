// The window station of the machine root: window handles numbered for the whole root and the
// service through which processes reach each other's windows. Each process that owns top-level
// windows (or offers the desktop driver) listens on ROOT/winsta/<pid>.sock; a request is one
// framed list of text fields answered by one framed list. Every request is answered only once
// it has been carried out (a post once it is queued), so requests from one sender take effect
// in the order sent. A process that has ended, a crash included, no longer accepts connections,
// so its windows are no windows any more.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace platform {

using StationFields = std::vector<std::string>;

class WindowStation {
 public:
  // A new window handle: positive, below 2^31, never given twice while the root lives.
  // Handles are reserved in blocks recorded in ROOT/winsta/handles with the reserving pid.
  static HWND NewHandle();
  // The process that reserved the handle's block; 0 when no process did.
  static DWORD OwnerProcess(HWND hwnd);
  // Starts this process's listener (once per machine root).
  static void EnsureServing();

  // Sends a request to process pid and waits for the answer; a thread with a message queue
  // serves its sent messages meanwhile. False when the process cannot be reached.
  static bool Call(DWORD pid, const StationFields& request, StationFields* reply);
  // Pids of the other processes that listen in this root, lowest first.
  static std::vector<DWORD> OtherProcesses();

  // Handlers of requests from other processes; see WindowStation.cpp for the operations.
  // The desktop registers the handler of driver events (operation "DRIVER").
  using Handler = StationFields (*)(const StationFields& request);
  static void SetDriverHandler(Handler handler);

  // The pid of the process that offers the desktop driver to the root; 0 when none.
  static DWORD DriverProcess();
  static void SetDriverProcess(bool offered);

  // Appends one line to a log file of the station folder (shared by every process).
  static void AppendLog(const std::string& file, const std::string& line);
  static std::vector<std::string> ReadLog(const std::string& file);
};

}  // namespace platform
