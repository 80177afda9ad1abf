// Registry wrapper: typed values with defaults, required reads and their failure texts, the
// precondition texts, sub-key listing and removal, shared-file counts and the App Paths folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corelib/CRegistryKey.h"
#include "support/TestRoot.h"

namespace {

const char kTestKey[] = "Software\\Kelvanta\\Zorbel 6.0\\Test";

std::string Text(const CRegistryKey& key) { return std::string(key.GetStatusText()); }

// One call that must fail, and the status text it must leave.
struct FailureCase {
  const char* what;
  std::function<BOOL()> call;
  std::string text;
};

void ExpectFailures(const CRegistryKey& key, const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(c.text, Text(key)) << c.what;
  }
}
std::string Support() {
  std::string text = "\n";
  text += GetSupportText().GetString();
  return text;
}

TEST(CRegistryKeyTest, ValuesRoundTripAndMissingOnesGiveTheirDefaults) {
  zbtest::ScopedTestRoot root;
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kTestKey, KEY_ALL_ACCESS, TRUE)) << Text(key);
  CBinaryValue bytes;
  bytes.FromHex("00aaff10");
  ASSERT_TRUE(key.SetStringValue("Name", "Zorbel"));
  ASSERT_TRUE(key.SetDWordValue("Count", 0xFFFFFFFE));
  ASSERT_TRUE(key.SetIntValue("Offset", -7));
  ASSERT_TRUE(key.SetBinaryValue("Window", bytes));
  ASSERT_TRUE(key.Reopen(KEY_READ));

  CString text;
  DWORD number = 0;
  int value = 0;
  CBinaryValue read;
  EXPECT_TRUE(key.GetStringValue("Name", text, "", TRUE));
  EXPECT_EQ(CString("Zorbel"), text);
  EXPECT_TRUE(key.GetDWordValue("Count", number, 0, TRUE));
  EXPECT_EQ(0xFFFFFFFEu, number);
  EXPECT_TRUE(key.GetIntValue("Offset", value, 0, TRUE));
  EXPECT_EQ(-7, value);
  EXPECT_TRUE(key.GetBinaryValue("Window", read, TRUE));
  EXPECT_EQ(CString("00aaff10"), read.ToHex());
  EXPECT_EQ("", Text(key));

  EXPECT_TRUE(key.GetStringValue("Missing", text, "fallback", FALSE));
  EXPECT_EQ(CString("fallback"), text);
  EXPECT_TRUE(key.GetDWordValue("Missing", number, 42, FALSE));
  EXPECT_EQ(42u, number);
  // A binary value has no default: the buffer stays as it was.
  EXPECT_TRUE(key.GetBinaryValue("Missing", read, FALSE));
  EXPECT_EQ(CString("00aaff10"), read.ToHex());

  // The key was reopened for reading only.
  EXPECT_FALSE(key.SetStringValue("Name", "Other"));
  EXPECT_EQ("Could not set a registry value.\nAccess is denied.\r\n (5)", Text(key));
}

TEST(CRegistryKeyTest, ReadsThatCannotSucceed) {
  zbtest::ScopedTestRoot root;
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kTestKey, KEY_ALL_ACCESS, TRUE));
  ASSERT_TRUE(key.SetStringValue("Short", "12"));
  ASSERT_TRUE(key.SetStringValue("Fits", std::string(254, 'x').c_str()));
  ASSERT_TRUE(key.SetStringValue("Long", std::string(255, 'x').c_str()));  // 256 bytes with its zero
  ASSERT_TRUE(key.SetDWordValue("Number", 5));

  CString text;
  EXPECT_TRUE(key.GetStringValue("Fits", text, "d", TRUE));
  EXPECT_EQ(254, text.GetLength());
  EXPECT_TRUE(key.GetStringValue("Long", text, "d", FALSE));
  EXPECT_EQ(CString("d"), text);
  DWORD number = 0;
  EXPECT_TRUE(key.GetDWordValue("Short", number, 9, FALSE));
  EXPECT_EQ(9u, number);

  const std::string wrongType = "A required registry value is set to a wrong type." + Support();
  const std::string missing = "Could not locate or open a require registry value.\n"
                              "The system cannot find the file specified.\r\n (2)";
  ExpectFailures(key, {
      {"number from a string", [&] { return key.GetDWordValue("Short", number, 0, TRUE); }, wrongType},
      {"bytes from a string", [&] { CBinaryValue v; return key.GetBinaryValue("Short", v, TRUE); }, wrongType},
      {"bytes from a number", [&] { CBinaryValue v; return key.GetBinaryValue("Number", v, TRUE); }, wrongType},
      {"missing number", [&] { return key.GetDWordValue("Missing", number, 0, TRUE); }, missing},
      {"missing int", [&] { int n = 3; return key.GetIntValue("Missing", n, 0, TRUE); }, missing},
      {"missing text", [&] { return key.GetStringValue("Missing", text, "", TRUE); }, missing},
      {"too long a text", [&] { return key.GetStringValue("Long", text, "", TRUE); },
       "Could not locate or open a require registry value.\nMore data is available.\r\n (ea)"},
  });
}

TEST(CRegistryKeyTest, OperationsWithoutAnOpenKeyGiveTheirPreconditionTexts) {
  zbtest::ScopedTestRoot root;
  CRegistryKey key;
  EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, "Software\\Nowhere", KEY_READ, FALSE));
  EXPECT_EQ("Could not access a registry key.\nThe system cannot find the file specified.\r\n (2)", Text(key));
  EXPECT_EQ(NULL, key.GetKey());

  const std::string read = "An attempt was made to retrieve a value from the registry without a valid \n"
                           "open registry key." + Support();
  CString text;
  DWORD number = 0;
  CBinaryValue bytes;
  ExpectFailures(key, {
      {"open", [&] { return key.Open(NULL, "Software", KEY_READ, FALSE); },
       "An attempt was made to open a registry key without a valid \nstarting key." + Support()},
      {"set text", [&] { return key.SetStringValue("a", "b"); },
       "An attempt was made to set a registry value without a valid \nopen registry key." + Support()},
      {"set number", [&] { return key.SetDWordValue("a", 1); },
       "An attempt was made to set a registry value without a valid \nopen registry key" + Support()},
      {"set bytes", [&] { return key.SetBinaryValue("a", bytes); },
       "An attempt was made to set a registry value without a valid key." + Support()},
      {"get text", [&] { return key.GetStringValue("a", text, "", FALSE); }, read},
      {"get number", [&] { return key.GetDWordValue("a", number, 0, FALSE); }, read},
      {"get bytes", [&] { return key.GetBinaryValue("a", bytes, FALSE); }, read},
  });
}

TEST(CRegistryKeyTest, SubKeysAreListedByPrefixAndRemovedWithTheirTree) {
  zbtest::ScopedTestRoot root;
  CRegistryKey key;
  for (const char* name : {"ZB Alpha", "ZB Beta\\Inner\\Deep", "zb gamma", "Other"}) {
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, CString(kTestKey) + "\\" + name, KEY_ALL_ACCESS, TRUE));
    ASSERT_TRUE(key.SetStringValue("v", "1"));
  }
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kTestKey, KEY_ALL_ACCESS, FALSE));
  ASSERT_TRUE(key.SetStringValue("Kept", "yes"));

  CStringArray names;
  ASSERT_TRUE(key.EnumSubKeys(names, "ZB "));
  ASSERT_EQ(2, names.GetSize());
  EXPECT_EQ(CString("ZB Alpha"), names[0]);
  EXPECT_EQ(CString("ZB Beta"), names[1]);
  ASSERT_TRUE(key.EnumSubKeys(names));
  EXPECT_EQ(4, names.GetSize());

  EXPECT_TRUE(key.DeleteKeyTree("ZB Beta"));
  EXPECT_TRUE(key.DeleteKeyTree("Not There"));
  EXPECT_TRUE(key.DeleteValue("Kept"));
  EXPECT_TRUE(key.DeleteValue("Kept"));  // a missing value counts as removed
  ASSERT_TRUE(key.EnumSubKeys(names));
  EXPECT_EQ(3, names.GetSize());
  CRegistryKey check;
  EXPECT_FALSE(check.Open(HKEY_CURRENT_USER, CString(kTestKey) + "\\ZB Beta\\Inner", KEY_READ, FALSE));
  CString text;
  EXPECT_TRUE(key.GetStringValue("Kept", text, "gone", FALSE));
  EXPECT_EQ(CString("gone"), text);
}

TEST(CRegistryKeyTest, AppPathGetsItsBackslashAndMissingEntriesGiveNothing) {
  zbtest::ScopedTestRoot root;
  const CString appPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, appPaths + "Kelvanta", KEY_ALL_ACCESS, TRUE));
  ASSERT_TRUE(key.SetStringValue("Path", "C:\\Program Files\\Kelvanta"));
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, appPaths + "NoPath", KEY_ALL_ACCESS, TRUE));

  EXPECT_EQ(CString("C:\\Program Files\\Kelvanta\\"), CRegistryKey::GetAppPath("Kelvanta"));
  EXPECT_EQ(CString(""), CRegistryKey::GetAppPath("NoPath"));
  EXPECT_EQ(CString(""), CRegistryKey::GetAppPath("Unknown"));
}

TEST(CRegistryKeyTest, SharedDllReferencesCountUpFromNothing) {
  zbtest::ScopedTestRoot root;
  const char* path = "C:\\Program Files\\Kelvanta\\ZBExt.dll";
  CRegistryKey key;
  DWORD count = 99;
  ASSERT_TRUE(key.GetSharedDllCount(path, count));
  EXPECT_EQ(0u, count);
  ASSERT_TRUE(key.AddSharedDllReference(path));
  ASSERT_TRUE(key.AddSharedDllReference(path));
  ASSERT_TRUE(key.GetSharedDllCount(path, count));
  EXPECT_EQ(2u, count);
}

}  // namespace
