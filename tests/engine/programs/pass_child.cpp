// Runs one pass of the profile "Test" of the machine root, as the engine's worker would, from
// its data files: "rules" (Management Rules) or "archive". Given a number after the pass, the
// process is killed at that statement of the store (counted from the start of the pass). Prints
// "DONE" when the pass ended.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/CConfigZB.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/MapiFaults.h"

int main(int argc, char** argv) {
  const char* pass = argc > 1 ? argv[1] : "";
  int crashAt = argc > 2 ? std::atoi(argv[2]) : -1;
  if (std::strcmp(pass, "rules") != 0 && std::strcmp(pass, "archive") != 0) return 3;
  MAPIInitialize(nullptr);
  {
    CConfigZB config;
    config.m_strProfileName = "Test";
    if (!config.m_Session.LogonProfile("Test") || !config.m_Session.EnumStores()) return 2;
    config.ReadAll();
    config.InitFolders();
    config.m_General.nCpuUsageType = 4;
    if (crashAt >= 0) {
      platform::MapiFault fault;
      fault.skip = crashAt;
      fault.times = 1;
      platform::MapiFaults::Arm("StoreDb::Crash", fault);
    }
    if (std::strcmp(pass, "rules") == 0)
      config.ProcessRules(NULL, FALSE);
    else
      config.ProcessArchive();
    platform::MapiFaults::Clear();
  }
  MAPIUninitialize();
  std::printf("DONE\n");
  return 0;
}
