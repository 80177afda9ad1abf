// Tests of the profiles in the registry, the paths of their stores and profile administration.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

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

// The way the system adds a personal folders file: note the services, create one, find the new
// row, configure it with a display name and a path.
std::string AddPst(const std::string& profile, const std::string& path, const std::string& name, HRESULT* hr_out) {
  LPPROFADMIN admin = nullptr;
  EXPECT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
  LPSERVICEADMIN services = nullptr;
  std::string p = profile;
  EXPECT_EQ(admin->AdminServices(p.data(), nullptr, 0, 0, &services), S_OK);
  auto uids = [&] {
    std::vector<std::string> out;
    LPMAPITABLE t = nullptr;
    services->GetMsgServiceTable(0, &t);
    LPSRowSet rows = nullptr;
    t->QueryRows(50, 0, &rows);
    for (ULONG r = 0; r < rows->cRows; ++r)
      out.emplace_back(reinterpret_cast<char*>(rows->aRow[r].lpProps[0].Value.bin.lpb), rows->aRow[r].lpProps[0].Value.bin.cb);
    FreeProws(rows);
    t->Release();
    return out;
  };
  const auto before = uids();
  char service[] = "MSPST MS", display[] = "Personal Folders File (.pst)";
  EXPECT_EQ(services->CreateMsgService(service, display, 0, 0), S_OK);
  std::string fresh;
  for (const auto& u : uids())
    if (std::find(before.begin(), before.end(), u) == before.end()) fresh = u;
  EXPECT_EQ(fresh.size(), 16u);
  SPropValue v[2] = {};
  v[0].ulPropTag = PR_DISPLAY_NAME;
  v[0].Value.lpszA = const_cast<char*>(name.c_str());
  v[1].ulPropTag = PR_PST_PATH;
  v[1].Value.lpszA = const_cast<char*>(path.c_str());
  MAPIUID uid;
  std::memcpy(uid.ab, fresh.data(), 16);
  *hr_out = services->ConfigureMsgService(&uid, 0, 0, 2, v);
  services->Release();
  admin->Release();
  return fresh;
}

TEST(MapiProfileTest, ConfiguredPersonalFoldersBecomeAStoreThatANewLogonOpens) {
  ScopedTestRoot root;
  LPMAPISESSION first = LogonTestProfile("Test");
  ASSERT_NE(first, nullptr);
  HRESULT hr = E_FAIL;
  AddPst("Test", "C:\\Archive\\2004.pst", "2004", &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(std::filesystem::exists(root.Path() / "drive_c" / "Archive" / "2004.pst"));
  // A copy of that file (the way a yearly file is made from a template) is a store of its own.
  std::filesystem::copy_file(root.Path() / "drive_c" / "Archive" / "2004.pst",
                             root.Path() / "drive_c" / "Archive" / "2005.pst");
  AddPst("Test", "c:\\archive\\2005.pst", "2005", &hr);
  ASSERT_EQ(hr, S_OK);
  // The same file twice is refused; the half-made service is left without a store.
  AddPst("Test", "C:\\ARCHIVE\\2004.pst", "again", &hr);
  EXPECT_EQ(hr, MAPI_E_COLLISION);

  LPMAPISESSION second = nullptr;
  char name[] = "Test";
  ASSERT_EQ(MAPILogonEx(0, name, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION, &second), S_OK);
  LPMAPITABLE stores = nullptr;
  ASSERT_EQ(second->GetMsgStoresTable(0, &stores), S_OK);
  LPSRowSet rows = nullptr;
  stores->QueryRows(10, 0, &rows);
  ASSERT_EQ(rows->cRows, 3u);
  std::set<std::string> uids;
  for (ULONG r = 1; r < 3; ++r) {
    const auto& row = rows->aRow[r];
    EXPECT_STREQ(row.lpProps[0].Value.lpszA, r == 1 ? "2004" : "2005");
    EXPECT_STREQ(row.lpProps[2].Value.lpszA, "Personal Folders");
    uids.insert(std::string(reinterpret_cast<char*>(row.lpProps[1].Value.bin.lpb), 16));
    LPMDB pst = nullptr;
    const SBinary& eid = row.lpProps[4].Value.bin;
    ASSERT_EQ(second->OpenMsgStore(0, eid.cb, reinterpret_cast<LPENTRYID>(eid.lpb), nullptr, MDB_WRITE, &pst), S_OK);
    LPMAPIFOLDER inbox = OpenFolderByName(pst, "Inbox");
    ASSERT_NE(inbox, nullptr);
    AddMessage(inbox, "archived " + std::to_string(r));
    EXPECT_EQ(ReadSubjects(inbox).size(), 1u);  // the copy does not share the original's messages
    inbox->Release();
    pst->Release();
    // The registry entry that the personal folders path is read from.
    const std::string key = std::string(platform::Profiles::kProfilesKey) + "\\Test\\" +
                            Hex(std::string(reinterpret_cast<char*>(row.lpProps[5].Value.bin.lpb), 16));
    EXPECT_EQ(RegString(key, "001e6700"), r == 1 ? "C:\\Archive\\2004.pst" : "c:\\archive\\2005.pst");
  }
  EXPECT_EQ(uids.size(), 2u);
  FreeProws(rows);
  stores->Release();

  LPPROFADMIN admin = nullptr;
  ASSERT_EQ(MAPIAdminProfiles(0, &admin), S_OK);
  LPSERVICEADMIN services = nullptr;
  ASSERT_EQ(admin->AdminServices(name, nullptr, 0, 0, &services), S_OK);
  char other[] = "MSEMS", none[] = "";
  EXPECT_EQ(services->CreateMsgService(other, none, 0, 0), MAPI_E_NOT_FOUND);
  char nobody[] = "Nobody";
  LPSERVICEADMIN missing = nullptr;
  EXPECT_EQ(admin->AdminServices(nobody, nullptr, 0, 0, &missing), MAPI_E_NOT_FOUND);
  services->Release();
  admin->Release();
  second->Release();
  first->Release();
  MAPIUninitialize();
}

TEST(MapiProfileTest, OneSessionServesSeveralThreadsAtOnce) {
  // Each read of the store list renews the session's profile; threads opening stores by entry
  // ID and reading the list beside them must each see a whole profile.
  ScopedTestRoot root;
  LPMAPISESSION session = LogonTestProfile("Test");
  ASSERT_NE(session, nullptr);
  LPMAPITABLE stores = nullptr;
  ASSERT_EQ(session->GetMsgStoresTable(0, &stores), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(stores->QueryRows(1, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 1u);
  const SBinary& eid = rows->aRow[0].lpProps[4].Value.bin;
  const std::string storeId(reinterpret_cast<char*>(eid.lpb), eid.cb);
  FreeProws(rows);
  stores->Release();

  std::atomic<int> failures{0};
  auto lister = [&] {
    for (int i = 0; i < 200; ++i) {
      LPMAPITABLE table = nullptr;
      if (session->GetMsgStoresTable(0, &table) != S_OK) ++failures;
      if (table) table->Release();
    }
  };
  auto opener = [&] {
    for (int i = 0; i < 200; ++i) {
      std::string id = storeId;
      LPMDB store = nullptr;
      if (session->OpenMsgStore(0, ULONG(id.size()), reinterpret_cast<LPENTRYID>(&id[0]), nullptr, MDB_WRITE,
                                &store) != S_OK)
        ++failures;
      if (store) store->Release();
    }
  };
  std::thread threads[] = {std::thread(lister), std::thread(opener), std::thread(lister), std::thread(opener)};
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  session->Release();
  MAPIUninitialize();
}

}  // namespace
