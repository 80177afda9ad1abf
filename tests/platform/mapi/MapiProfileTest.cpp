// Tests of the profiles in the registry, the paths of their stores and profile administration.
#include <gtest/gtest.h>

#include <filesystem>

#include "MapiTestSupport.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinRegistry.h"
#include "support/TestRoot.h"

using namespace zbtest;

namespace {

std::string RegString(const std::string& key, const std::string& name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
  char buf[512];
  DWORD size = sizeof buf, type = 0;
  LONG rc = RegQueryValueExA(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return "<no value>";
  return std::string(buf, size ? size - 1 : 0);
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

TEST(MapiProfileTest, ProfilesLiveInTheRegistryWhereReadersLookForThePstPath) {
  ScopedTestRoot root;
  ASSERT_EQ(platform::Profiles::Create("Office", "Ann Example", "ann@example.com", true), S_OK);
  platform::ProfileStoreInfo pst;
  ASSERT_EQ(platform::Profiles::AddPersonalFolders("office", "C:\\Mail\\Old Mail.pst", "Old Mail", &pst), S_OK);

  // The key a registry reader builds from the profile name and the instance key.
  const std::string key = std::string(platform::Profiles::kProfilesKey) + "\\Office\\" + Hex(pst.instance_key);
  EXPECT_EQ(RegString(key, "001e6700"), "C:\\Mail\\Old Mail.pst");
  EXPECT_EQ(RegString(key, "001e3006"), "Personal Folders");

  platform::ProfileInfo info;
  ASSERT_TRUE(platform::Profiles::Load("OFFICE", info));
  ASSERT_EQ(info.stores.size(), 2u);
  EXPECT_TRUE(info.stores[0].is_default);  // the mailbox keeps its place before the file added later
  EXPECT_EQ(info.stores[1].path, "C:\\Mail\\Old Mail.pst");
  EXPECT_EQ(platform::Profiles::List(), std::vector<std::string>{"Office"});

  ASSERT_EQ(platform::Profiles::Delete("Office"), S_OK);
  EXPECT_EQ(RegString(key, "001e6700"), "<no key>");
  EXPECT_TRUE(platform::Profiles::List().empty());
}

TEST(MapiProfileTest, StorePathsMapLikeWindowsPathsAndStayInTheMachine) {
  ScopedTestRoot root;
  std::filesystem::create_directories(root.Path() / "drive_c" / "Mail Files");
  const auto file = platform::Profiles::StoreFile("c:\\MAIL FILES\\x.pst");
  EXPECT_EQ(file, root.Path() / "drive_c" / "Mail Files" / "x.pst");  // the folder's own case
  EXPECT_TRUE(platform::Profiles::StoreFile("C:\\..\\..\\etc\\passwd").empty());
  // A Linux path outside the machine is read as a path of the machine's current drive.
  EXPECT_EQ(platform::Profiles::StoreFile("/etc/passwd"), root.Path() / "drive_c" / "etc" / "passwd");
  EXPECT_TRUE(platform::Profiles::StoreFile("Q:\\nowhere.pst").empty());
  EXPECT_EQ(platform::Profiles::AddPersonalFolders("Nobody", "C:\\x.pst", "x"), MAPI_E_NOT_FOUND);
}

}  // namespace
