// A test of the general operations log: its own machine root with the data folder made, and
// the log's text read back and counted by lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestRoot.h"
#include "tests/engine/DataFolder.h"

namespace zbtest {

class OperationsLogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataFolder("C:\\Data");
    std::filesystem::create_directories(folder_);
  }

  std::string Read(const char* name = "ZB - General Operations.log") {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static int CountLines(const std::string& text) {
    int n = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
    return n;
  }

  ScopedTestRoot root_;
  std::filesystem::path folder_ = root_.Path() / "drive_c" / "Data";
  std::filesystem::path log_ = folder_ / "ZB - General Operations.log";
};

}  // namespace zbtest
