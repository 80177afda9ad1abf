// A machine root with a mail profile holding a few messages and the mail client host
// installed under its Windows name, and a way to run the host on a driver script and read
// what it printed.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinRegistry.h"
#include "platform/win/WinSync.h"
#include "support/TestRoot.h"
#include "tests/engine/tray/EngineTestPrograms.h"

namespace zbtest {

class MailClientMachine {
 public:
  static constexpr const char* kOutlookPath = "Program Files\\Microsoft Office\\OFFICE11\\OUTLOOK.EXE";

  explicit MailClientMachine(const ScopedTestRoot& root) : root_(root) {
    platform::MachineRoot::SetSetting("UserName", "jo");
    outlook_ = InstallProgram(root, std::string(ZB_BINARY_DIR) + "/bin/OUTLOOK.EXE", kOutlookPath);
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE", "", outlook_);
  }

  // A profile whose Inbox holds one message per subject, in that order.
  bool MakeProfile(const std::string& profile, const std::vector<std::string>& subjects) {
    if (platform::Profiles::Create(profile, "Jo Smith", "jo@example.com", true) != S_OK) return false;
    std::unique_ptr<platform::MailDelivery> delivery;
    std::string error;
    if (platform::MailDelivery::OpenTarget(profile, "", "", delivery, &error) != S_OK) return false;
    for (const std::string& subject : subjects) {
      platform::DeliveryResult result;
      std::string text = "From: Ann <ann@example.com>\r\nTo: jo@example.com\r\nSubject: " + subject +
                         "\r\nDate: Mon, 7 Dec 2026 10:00:00 +0000\r\n\r\nHello.\r\n";
      if (delivery->DeliverText(text, subject, false, result) != S_OK || result.delivered != 1) return false;
    }
    return true;
  }

  static bool SetString(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
      return false;
    LONG rc = RegSetValueExA(k, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
  }

  static bool SetDWord(HKEY root, const std::string& key, const std::string& name, DWORD value) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
      return false;
    LONG rc = RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
  }

  // Registers a client extension library for the main and message windows.
  static bool RegisterExtension(const std::string& name, const std::string& windowsPath) {
    return SetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Exchange\\Client\\Extensions", name,
                     "4.0;" + windowsPath + ";1;010000100000000;");
  }

  // Starts the host on the profile with the script; its process handle.
  HANDLE StartHost(const std::string& profile, const std::string& script, const std::string& options = "") {
    std::filesystem::path dir = root_.Path() / "host";
    std::filesystem::create_directories(dir);
    scriptPath_ = dir / ("script" + std::to_string(++runs_) + ".txt");
    outPath_ = dir / ("out" + std::to_string(runs_) + ".txt");
    std::ofstream(scriptPath_) << script;
    return StartProgram(Quote(outlook_) + " --profile " + Quote(profile) + " " + options + " --script " +
                        Quote(scriptPath_.string()) + " --out " + Quote(outPath_.string()));
  }

  // Runs the host to its end (at most `timeoutMs`); its exit code.
  DWORD RunHost(const std::string& profile, const std::string& script, DWORD timeoutMs = 20000,
                const std::string& options = "") {
    HANDLE h = StartHost(profile, script, options);
    return h ? WaitServing(h, timeoutMs) : DWORD(-1);
  }

  std::string Output() const {
    std::ifstream in(outPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  const std::string& OutlookPath() const { return outlook_; }

 private:
  const ScopedTestRoot& root_;
  std::string outlook_;
  std::filesystem::path scriptPath_, outPath_;
  int runs_ = 0;
};

}  // namespace zbtest
