// Signed file lists of shared folders: what a valid list lets through, and every way a file,
// the list or its signature can be wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corelib/CServerManifest.h"
#include "support/MachineFiles.h"
#include "support/SignedFolder.h"
#include "support/TestRoot.h"

namespace {

const char kShare[] = "\\\\SERVER1\\Kelvanta\\ClientFiles\\";
const std::string kListPath = std::string(kShare) + CServerManifest::kFileName;

class CServerManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root.Path() / "unc" / "SERVER1" / "Kelvanta");
    zbtest::PutFile(std::string(kShare) + "KLVSZB.exe", "program bytes");
    zbtest::PutFile(std::string(kShare) + "ZBHelp\\ZB-GS.htm", "<html>help</html>");
    zbtest::PutFile(std::string(kShare) + "Unlisted.dll", "library bytes");
    zbtest::TrustTestManifestKey();
    zbtest::SignFolder(kShare, {"KLVSZB.exe", "ZBHelp\\ZB-GS.htm"});
  }
  std::string Text() const { return std::string(manifest.GetStatusText()); }

  zbtest::ScopedTestRoot root;
  CServerManifest manifest;
};

TEST_F(CServerManifestTest, ListedFilesPassWithTheMachineKeyInAnyLetterCase) {
  ASSERT_TRUE(manifest.Load(kShare)) << Text();
  EXPECT_TRUE(manifest.CheckListedFile("KLVSZB.exe")) << Text();
  EXPECT_TRUE(manifest.CheckListedFile("zbhelp\\zb-gs.HTM")) << Text();
  EXPECT_TRUE(manifest.IsListed("klvszb.EXE"));
  EXPECT_FALSE(manifest.IsListed("Unlisted.dll"));
  // A copy made elsewhere is checked under its listed name.
  zbtest::PutFile("C:\\Program Files\\Kelvanta\\KLVSZB.ex_", "program bytes");
  EXPECT_TRUE(manifest.CheckFile("KLVSZB.exe", "C:\\Program Files\\Kelvanta\\KLVSZB.ex_")) << Text();
  CStringArray names;
  manifest.GetNames(names);
  ASSERT_EQ(2, names.GetSize());
  EXPECT_STREQ("ZBHelp\\ZB-GS.htm", names[1]);
}

TEST_F(CServerManifestTest, TamperedUnlistedAndMissingFilesAreRefusedWithTheirName) {
  ASSERT_TRUE(manifest.Load(kShare)) << Text();
  zbtest::PutFile(std::string(kShare) + "KLVSZB.exe", "program bytez");
  EXPECT_FALSE(manifest.CheckListedFile("KLVSZB.exe"));
  EXPECT_NE(std::string::npos, Text().find("KLVSZB.exe' does not match the signed file list")) << Text();
  EXPECT_FALSE(manifest.CheckListedFile("Unlisted.dll"));
  EXPECT_NE(std::string::npos, Text().find("'Unlisted.dll' is not in the signed file list")) << Text();
  EXPECT_FALSE(manifest.CheckFile("ZBHelp\\ZB-GS.htm", "C:\\missing\\ZB-GS.htm"));
  EXPECT_NE(std::string::npos, Text().find("Could not read the file 'C:\\missing\\ZB-GS.htm'.")) << Text();
}

TEST_F(CServerManifestTest, BadSignaturesAndMalformedListsRefuseTheWholeFolder) {
  const std::string good = zbtest::FileBytes(kListPath);
  const size_t signature = good.find("SIGNATURE ");
  const size_t firstEntry = good.find("\r\n") + 2;
  std::string flippedBody = good;
  flippedBody[firstEntry] = flippedBody[firstEntry] == '0' ? '1' : '0';
  std::string flippedSignature = good;
  flippedSignature[signature + 10] = flippedSignature[signature + 10] == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::string bytes;
    const char* text;
  } cases[] = {
      {"digest changed after signing", flippedBody, "does not match the administrator's key"},
      {"signature changed", flippedSignature, "does not match the administrator's key"},
      {"no signature line", good.substr(0, signature), "is not a valid signed file list"},
      {"text after the signature", good + "extra\r\n", "is not a valid signed file list"},
      {"empty file", "", "is not a valid signed file list"},
  };
  for (const Case& c : cases) {
    zbtest::PutFile(kListPath, c.bytes);
    EXPECT_FALSE(manifest.Load(kShare)) << c.what;
    EXPECT_NE(std::string::npos, Text().find(c.text)) << c.what << ": " << Text();
    EXPECT_FALSE(manifest.IsListed("KLVSZB.exe")) << c.what;
  }
  zbtest::PutFile(kListPath, good);
  CString otherPublic;
  CString otherSecret;
  ASSERT_TRUE(CServerManifest::MakeKeyPair(otherPublic, otherSecret));
  EXPECT_FALSE(manifest.LoadWithKey(kShare, otherPublic));
  EXPECT_TRUE(manifest.LoadWithKey(kShare, zbtest::TestManifestKeys().publicKey)) << Text();
}

TEST_F(CServerManifestTest, UnsafeNamesCannotBeSignedAndTheBuiltInKeyHoldsWithoutTheSetting) {
  CServerManifest writer;
  for (const char* name : {"..\\Windows\\evil.dll", "C:\\x.dll", "\\x.dll", "a\\..\\b.dll", "*.dll", "a/b.dll", ""}) {
    CStringArray names;
    names.Add(name);
    EXPECT_FALSE(writer.Write(kShare, names, zbtest::TestManifestKeys().secretKey)) << name;
  }
  CStringArray twice;
  twice.Add("KLVSZB.exe");
  twice.Add("klvszb.exe");
  EXPECT_FALSE(writer.Write(kShare, twice, zbtest::TestManifestKeys().secretKey));

  EXPECT_EQ(zbtest::TestManifestKeys().publicKey, CServerManifest::GetMachinePublicKey());
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, CServerManifest::kKeyPath, KEY_ALL_ACCESS));
  ASSERT_TRUE(key.SetStringValue(CServerManifest::kKeyValue, "not a key"));
  EXPECT_STREQ(CServerManifest::kDefaultPublicKey, CServerManifest::GetMachinePublicKey());
  EXPECT_FALSE(manifest.Load(kShare));
}

}  // namespace
