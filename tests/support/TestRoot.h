// A temporary machine root per test, so tests never share state and can run in parallel.
#pragma once

#include <filesystem>
#include <string>

namespace zbtest {

class ScopedTestRoot {
 public:
  // Makes a fresh root under the system temp folder and points this process at it.
  ScopedTestRoot();
  // Removes the root unless ZB_KEEP_TEST_ROOT is set.
  ~ScopedTestRoot();
  ScopedTestRoot(const ScopedTestRoot&) = delete;
  ScopedTestRoot& operator=(const ScopedTestRoot&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Full path of a helper program built from the test folder's programs/ subfolder.
inline std::string TestProgram(const std::string& name) {
#ifdef ZB_TEST_PROGRAM_DIR
  return std::string(ZB_TEST_PROGRAM_DIR) + "/" + name;
#else
  return name;
#endif
}

}  // namespace zbtest
