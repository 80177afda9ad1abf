// Points the program's App Paths entry at a data folder, where the tests' data files lie.
#pragma once

#include <gtest/gtest.h>

#include "corelib/CRegistryKey.h"

namespace zbtest {

inline void SetDataFolder(const char* folder) {
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta",
                       KEY_ALL_ACCESS, TRUE));
  ASSERT_TRUE(key.SetStringValue("Path", folder));
}

}  // namespace zbtest
