// What the fuzz targets share: one temporary machine root for the whole run, so that files
// and stores land in a folder of their own and are removed at exit, and the input as a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mfc/Afx.h"
#include "support/TestRoot.h"

namespace zbfuzz {

inline zbtest::ScopedTestRoot& Root() {
  static zbtest::ScopedTestRoot root;
  return root;
}

// Writes the input as the file at `relative` below the root's C: drive (made with its folders)
// and returns its path there as the system names it (C:\...).
inline std::string WriteInput(const std::string& relative, const uint8_t* data, size_t size) {
  std::filesystem::path file = Root().Path() / "drive_c" / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  std::string windows = "C:\\" + relative;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

// The input as a system text (it may hold NUL bytes).
inline CString Text(const uint8_t* data, size_t size) { return CString(reinterpret_cast<const char*>(data), int(size)); }

}  // namespace zbfuzz
