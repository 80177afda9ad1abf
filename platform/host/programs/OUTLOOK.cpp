// The mail client host program. Usage:
//   OUTLOOK.EXE --profile <name> [--no-ui] [--no-tools-menu] [--script <file>] [--out <file>]
// Driver lines come from the script file, else from standard input; results and the host's
// log lines go to standard output and, with --out, to that file as well.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/host/MailClientHost.h"
#include "platform/win/WinProcesses.h"

// The file version the client reports through its version resource.
extern "C" __attribute__((used)) const char kZbHostFileVersion[] = "ZB-FILEVERSION:10.0.2627.1";

int main(int argc, char** argv) {
  platform::RegisterThisProcess();
  std::string profile, script, outPath;
  bool withUi = true, noTools = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--profile" && i + 1 < argc)
      profile = argv[++i];
    else if (a == "--script" && i + 1 < argc)
      script = argv[++i];
    else if (a == "--out" && i + 1 < argc)
      outPath = argv[++i];
    else if (a == "--no-ui")
      withUi = false;
    else if (a == "--no-tools-menu")
      noTools = true;
  }
  std::ofstream outFile;
  if (!outPath.empty()) outFile.open(outPath, std::ios::app);
  auto out = [&](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (outFile) {
      outFile << line << '\n';
      outFile.flush();
    }
  };
  platform::host::MailClientHost host(out);
  if (noTools) host.LeaveOutToolsMenu();
  if (!host.Start(profile, withUi)) {
    host.Close();
    return 1;
  }
  std::ifstream scriptFile;
  if (!script.empty()) scriptFile.open(script);
  std::istream& in = script.empty() ? std::cin : static_cast<std::istream&>(scriptFile);
  for (std::string line; std::getline(in, line);)
    if (!host.Execute(line)) return 0;
  host.Close();
  return 0;
}
