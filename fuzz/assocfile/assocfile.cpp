// The older association file (settings lines, rule records and rule strings) of a profile:
// no input may crash the reader, and every rule it reads is saved as the same rule.
#include "corelib/CRegistryKey.h"
#include "fuzz/FuzzRoot.h"
#include "fuzz/RuleRoundTrip.h"
#include "rules/CClerkAssocFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    zbfuzz::Root();
    CRegistryKey key;
    return key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta",
                    KEY_ALL_ACCESS, TRUE) &&
           key.SetStringValue("Path", "C:\\Kelvanta");
  }();
  if (!registered) return 0;
  zbfuzz::WriteInput("Kelvanta/Fuzz - ZBAssoc.dat", data, size);
  CClerkAssocFile file;
  file.Load(NULL, "Fuzz");
  for (int i = 0; i < file.GetCount(); ++i) zbfuzz::CheckRoundTrip(file.m_Rules[i]);
  return 0;
}
