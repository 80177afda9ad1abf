// Test-only resources (templates numbered 10000 and up) added to the process's resource table.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>

#include "platform/win/ResourceTable.h"

namespace zbtest {

// Adds the resource text once per process; a parse error fails the calling test.
inline void AddTestResources(const char* text) {
  static std::mutex mu;
  static std::set<const char*> added;
  std::lock_guard<std::mutex> lock(mu);
  if (!added.insert(text).second) return;
  std::string error;
  EXPECT_TRUE(platform::ResourceTable::Get().AddText(text, "test resources", &error)) << error;
}

}  // namespace zbtest
