// The setup's file lists and its "-configs" command-line data, whatever the bytes: the list
// read into the setup state (records, shortcuts, registry lines) and the data decoded.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "setup/CSetupApp.h"
#include "setup/CSetupDlg.h"
#include "support/TestRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zbtest::ScopedTestRoot root;
  const std::filesystem::path folder = root.Path() / "drive_c" / "Source";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Files.dat", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  CSetupDlg setup;
  setup.m_bSilent = 1;
  setup.m_FileSystem.m_strCurrentFolder = "C:\\Source\\";
  setup.ReadFileLists();
  setup.IsFileListed("KLVSZB.exe");

  CString hex;
  for (size_t i = 0; i < size; i++) hex.AppendFormat("%02x", data[i]);
  CSetupDlg configs;
  CSetupApp::ReadCommandLine("-configs " + hex, &configs);
  return 0;
}
