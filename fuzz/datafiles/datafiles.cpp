// A profile's data files: the settings, spam rules, interactive clerk, administrator, address
// and rules files, each read from the same input.
#include "engine/CConfigZB.h"
#include "fuzz/FuzzRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString path = zbfuzz::WriteInput("Data/ZB - Fuzz - Data.dat", data, size).c_str();
  CConfigZB config;
  config.ReadSettings(path);
  config.ReadSpamRules(path);
  config.ReadInteractiveClerk(path);
  config.ReadAdmin(path);
  config.ReadAddresses(path);
  config.ReadManagementRules(path);
  return 0;
}
