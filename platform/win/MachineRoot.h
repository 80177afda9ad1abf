// The machine root: one folder that holds one simulated Windows machine (drives, registry,
// mail profiles and stores, running processes and windows). Every stand-in keeps its state
// below it; nothing above platform/ sees it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

class MachineRoot {
 public:
  // Environment variable that names the root; child processes inherit it.
  static constexpr const char* kEnvVar = "ZB_MACHINE_ROOT";

  // The root of this process: $ZB_MACHINE_ROOT, else $XDG_DATA_HOME/zorbel/machine, else
  // ~/.local/share/zorbel/machine. Created and seeded (drive folders, machine settings) on first
  // use; thread-safe.
  static std::filesystem::path Path();

  // Points this process, and through the environment every process it starts, at `root`
  // (created when missing). Listeners run so that cached state of the old root is dropped.
  static void Use(const std::filesystem::path& root);

  // Called after every Use(); stand-ins that cache per-root state (open databases, the
  // window station) register here once.
  static void AddChangeListener(std::function<void()> listener);

  // Bumped by every Use(); lets a cache check cheaply whether it is still current.
  static uint64_t Generation();

  // Settings of the machine (machine.ini in the root): "UserName", "ComputerName",
  // "WindowsVersion", "TimeZone" (an IANA zone name) and others. Case-sensitive keys.
  static std::string Setting(const std::string& key, const std::string& fallback = "");
  static void SetSetting(const std::string& key, const std::string& value);

  // Makes the C library's local time follow the root's "TimeZone" setting (default "UTC").
  // Called by Path(); call again after changing the setting.
  static void ApplyTimeZone();
  // Bumped each time ApplyTimeZone sets the C library's zone, after it did: a conversion kept
  // for one version holds until the version changes.
  static uint64_t TimeZoneVersion();

  // Defaults of a fresh root.
  static std::string UserName() { return Setting("UserName", "User"); }
  static std::string ComputerName() { return Setting("ComputerName", "ZBMACHINE"); }
};

}  // namespace platform
