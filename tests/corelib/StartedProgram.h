// Test helper: copies a helper program of tests/corelib/programs to a Windows path of the
// machine root and starts it there with CreateProcessA, so that it runs, and is listed,
// under that Windows name. The program is ended when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win/PathMap.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinSync.h"
#include "support/TestRoot.h"

namespace zbtest {

class StartedProgram {
 public:
  StartedProgram(const std::string& helper, const std::string& windowsPath, const std::string& arguments = "") {
    std::filesystem::path target;
    EXPECT_EQ(DWORD(ERROR_SUCCESS), platform::MapPath(windowsPath, &target)) << windowsPath;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(TestProgram(helper), target, std::filesystem::copy_options::overwrite_existing);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    std::string commandLine = "\"" + windowsPath + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    started_ = CreateProcessA(NULL, commandLine.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info_);
    EXPECT_TRUE(started_) << windowsPath << ": " << GetLastError();
  }
  ~StartedProgram() {
    if (!started_) return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
  DWORD ProcessId() const { return info_.dwProcessId; }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

 private:
  BOOL started_ = FALSE;
  PROCESS_INFORMATION info_ = {};
};

}  // namespace zbtest
