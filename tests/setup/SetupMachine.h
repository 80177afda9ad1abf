// Test helpers for the setup: the build's install source copied into the machine, the setup
// and uninstall programs run as on Windows, and a listing of the machine's files and registry
// to compare before and after.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/win/WinSync.h"
#include "support/MachineFiles.h"

namespace zbtest {

// The install folder a fresh machine gets.
inline const char* InstallFolder() { return "C:\\Program Files\\Kelvanta\\"; }

// Copies the build's install source into the Windows folder.
void CopyInstallSource(const std::string& windowsFolder);
// Starts the program with the command line in the folder and waits for it; its exit code. One
// still running after the timeout is ended with the code STILL_ACTIVE.
DWORD RunAndWait(const std::string& program, const std::string& arguments, const std::string& folder,
                 DWORD timeoutMs = INFINITE);
// Every file under the machine's drives and shares (path -> contents) and every registry key and
// value (path -> data), for comparing two states of the machine.
std::map<std::string, std::string> MachineListing();
// The lines of the difference between two listings ("+ ", "- " or "~ " and the entry).
std::string ListingDifference(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after);
// The mail client's extensions key, present on a machine with the mail client installed.
void InstallMailClientKey();
// A string value, or "<missing>".
std::string RegistryString(HKEY root, const std::string& key, const std::string& name);

}  // namespace zbtest
