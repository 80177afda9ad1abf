// Runs one Management Rules pass of the profile "Test" of the machine root, as the engine's
// worker would, from its data files. Given a number, the process is killed at that statement
// of the store (counted from the start of the pass). Prints "DONE" when the pass ended.
#include <cstdio>
#include <cstdlib>

#include "engine/CConfigZB.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/MapiFaults.h"

int main(int argc, char** argv) {
  int crashAt = argc > 1 ? std::atoi(argv[1]) : -1;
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
    config.ProcessRules(NULL, FALSE);
    platform::MapiFaults::Clear();
  }
  MAPIUninitialize();
  std::printf("DONE\n");
  return 0;
}
