// A machine with the client host, ZBExt registered as a client extension and installed with
// a command recorder in place of the tray program, readers of what reached the recorder and
// the extension's log, and another program whose window has the tray program's title.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win/WinProcesses.h"
#include "platform/win/WinWindows.h"
#include "support/MailClientMachine.h"

namespace zbtest {

using CommandItems = std::map<std::string, std::string>;

class ExtensionMachine : public MailClientMachine {
 public:
  static constexpr const char* kFolder = "Program Files\\Kelvanta\\Zorbel\\";

  explicit ExtensionMachine(const ScopedTestRoot& root) : MailClientMachine(root), root_(root) {
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta", "Path",
              std::string("C:\\") + kFolder);
    extension_ = InstallProgram(root, std::string(ZB_BINARY_DIR) + "/bin/ZBExt.dll", std::string(kFolder) + "ZBExt.dll");
    RegisterExtension("Kelvanta", extension_);
  }

  void InstallRecorder(const std::string& asName = "KLVSZB.exe") {
    InstallProgram(root_, TestProgram("command_recorder"), std::string(kFolder) + asName);
  }

  // Another program, started now, whose window has the tray program's title; it records what
  // it is sent in C:\Other\Recorded Commands.txt. Its process handle, once its window is up.
  HANDLE StartImposter() {
    std::string path = InstallProgram(root_, std::string(ZB_BINARY_DIR) + "/tests/extension/programs/command_recorder",
                                      "Other\\Imposter.exe");
    HANDLE process = StartProgram(Quote(path));
    for (int i = 0; i < 500 && !::FindWindowA(NULL, "Kelvanta Zorbel"); ++i) ::Sleep(10);
    return process;
  }
  std::string ImposterRecord() const { return Read(root_.Path() / "drive_c/Other/Recorded Commands.txt"); }
  static void EndImposter(HANDLE process) {
    ::TerminateProcess(process, 0);
    ::CloseHandle(process);
  }

  // Makes the recorder wait that long before it reads each text (or those numbered from and to),
  // as a busy or hung tray program.
  void SlowRecorderDown(int millis, int fromText = 1, int toText = 1 << 30) const {
    std::ofstream(File("Recorder Pause.txt")) << millis << " " << fromText << " " << toText;
  }

  // Makes the recorder's thread stay busy that long once it took text number `afterText` and
  // put its plain title back, as a tray program whose command waits for its worker.
  void KeepRecorderBusy(int millis, int afterText) const {
    std::ofstream(File("Recorder Busy.txt")) << millis << " " << afterText;
  }

  // Each text the recorder received, in order, in short: event and context, the command's
  // index, and "add-in" for the add-in's.
  std::vector<std::string> CommandSequence() const {
    std::vector<std::string> out;
    for (const CommandItems& c : Commands()) {
      auto item = [&](const char* key) { return c.count(key) ? c.at(key) : std::string("-"); };
      std::string line = item("Event ID") + "/" + item("Context");
      if (c.count("Command Index")) line += " " + c.at("Command Index");
      if (item("Main ID") == "COMADDIN") line += " add-in";
      out.push_back(line);
    }
    return out;
  }

  // Runs the client on the profile "Test" with the script; the recorder must have received
  // exactly these texts (as CommandSequence gives them) and ended with the client.
  void ExpectTexts(const std::string& script, const std::vector<std::string>& expected) {
    DWORD code = RunHost("Test", script, 120000);
    ASSERT_EQ(code, 0u) << Output();
    EXPECT_TRUE(WaitForTrayProgramsToEnd());
    EXPECT_EQ(CommandSequence(), expected) << Log();
  }

  std::filesystem::path File(const std::string& name) const {
    return root_.Path() / "drive_c/Program Files/Kelvanta/Zorbel" / name;
  }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string Log() const { return Read(File("ZB - General Operations.log")); }

  // The command texts the recorder received, each as its items.
  std::vector<CommandItems> Commands() const {
    std::vector<CommandItems> out;
    std::stringstream lines(Read(File("Recorded Commands.txt")));
    for (std::string line; std::getline(lines, line);) {
      CommandItems items;
      for (size_t at = line.find("%%%"); at != std::string::npos;) {
        size_t value = line.find("$$$", at);
        size_t next = line.find("%%%", at + 3);
        if (value == std::string::npos) break;
        items[line.substr(at + 3, value - at - 3)] = line.substr(value + 3, next == std::string::npos ? next : next - value - 3);
        at = next;
      }
      out.push_back(items);
    }
    return out;
  }

  // A script line waiting for the recorder to have received a text with that item.
  static std::string WaitFor(const std::string& item) {
    return std::string("wait-file \"C:\\") + kFolder + "Recorded Commands.txt\" \"" + item + "\"\n";
  }

  const std::string& ExtensionPath() const { return extension_; }

  // Running tray programs of the machine.
  static int CountTrayPrograms() {
    int count = 0;
    for (const auto& p : platform::ListProcesses()) {
      const std::string& path = p.image_path;
      if (path.size() >= 10 && path.compare(path.size() - 10, 10, "KLVSZB.exe") == 0) ++count;
    }
    return count;
  }

  // Waits at most 15 s for every tray program to end; whether they did.
  static bool WaitForTrayProgramsToEnd() {
    for (int i = 0; i < 1500 && CountTrayPrograms() > 0; ++i) ::Sleep(10);
    return CountTrayPrograms() == 0;
  }

 private:
  const ScopedTestRoot& root_;
  std::string extension_;
};

}  // namespace zbtest
