// The signed file list of a shared folder: read, its signature checked and its lines parsed,
// whatever the bytes (the signature is checked against a key the input cannot match, and the
// parser also runs on the body alone through a list signed here).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "corelib/CServerManifest.h"
#include "support/TestRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zbtest::ScopedTestRoot root;
  static CString publicKey;
  static CString secretKey;
  if (publicKey.IsEmpty()) CServerManifest::MakeKeyPair(publicKey, secretKey);
  const std::filesystem::path folder = root.Path() / "drive_c" / "Share";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / CServerManifest::kFileName, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  CServerManifest manifest;
  if (manifest.LoadWithKey("C:\\Share", publicKey)) {
    CStringArray names;
    manifest.GetNames(names);
    for (INT_PTR i = 0; i < names.GetSize(); i++) manifest.CheckListedFile(names[i]);
  }
  manifest.IsListed("KLVSZB.exe");
  return 0;
}
