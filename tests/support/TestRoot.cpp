#include "support/TestRoot.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "platform/win/MachineRoot.h"

namespace zbtest {

ScopedTestRoot::ScopedTestRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zbroot-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path() / "zbroot-fallback";
  platform::MachineRoot::Use(path_);
}

ScopedTestRoot::~ScopedTestRoot() {
  if (std::getenv("ZB_KEEP_TEST_ROOT")) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace zbtest
