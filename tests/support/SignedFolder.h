// Test helpers for signed shared folders: a key pair made once per test process, its public
// half made the machine's setting, and a folder's file list signed with it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/CRegistryKey.h"
#include "corelib/CServerManifest.h"

namespace zbtest {

struct ManifestKeys {
  CString publicKey;
  CString secretKey;
};

inline const ManifestKeys& TestManifestKeys() {
  static const ManifestKeys keys = [] {
    ManifestKeys made;
    EXPECT_TRUE(CServerManifest::MakeKeyPair(made.publicKey, made.secretKey));
    return made;
  }();
  return keys;
}

// Makes the test key the machine's update key (in the current test root).
inline void TrustTestManifestKey() {
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, CServerManifest::kKeyPath, KEY_ALL_ACCESS, TRUE));
  ASSERT_TRUE(key.SetStringValue(CServerManifest::kKeyValue, TestManifestKeys().publicKey));
}

// Lists the named files of the Windows folder in its signed file list.
inline void SignFolder(const std::string& folder, const std::vector<std::string>& names) {
  CStringArray list;
  for (const std::string& name : names) list.Add(name.c_str());
  CServerManifest manifest;
  ASSERT_TRUE(manifest.Write(folder.c_str(), list, TestManifestKeys().secretKey)) << manifest.GetStatusText();
}

}  // namespace zbtest
