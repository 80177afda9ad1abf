// Test helpers for files of the machine root: the Linux path of a Windows path, and files
// written and read whole by their Windows paths.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/PathMap.h"

namespace zbtest {

inline std::filesystem::path Mapped(const std::string& windowsPath) {
  std::filesystem::path path;
  EXPECT_EQ(DWORD(ERROR_SUCCESS), platform::MapPath(windowsPath, &path)) << windowsPath;
  return path;
}

// Writes the file, making its folders.
inline void PutFile(const std::string& windowsPath, const std::string& content) {
  std::filesystem::path path = Mapped(windowsPath);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string FileBytes(const std::string& windowsPath) {
  std::ifstream in(Mapped(windowsPath), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace zbtest
