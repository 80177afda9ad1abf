/*
 * Checks the Windows registry calls by writing keys and values and reading them back by path,
 * through an open handle or from another process. A ScopedTestRoot stands at the top of each test,
 * ahead of the first registry call. Create and SetString build the state, and GetString reads it
 * back through a handle of its own, so that a result does not hang on the handle that wrote it.
 * The last two tests start the reg_writer program and wait for it to end before they compare what
 * it wrote.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/MachineRoot.h"
#include "platform/win/WinRegistry.h"
#include "support/TestRoot.h"

// POSIX leaves the declaration of environ to the program. The two tests that spawn reg_writer pass
// it on, so that the child runs with the environment of this process.
extern char** environ;

namespace {

// Opens the key if it exists and creates it otherwise, so it also serves to get a second handle on
// a key. The root may be an open key as well as a predefined one. The caller owns the handle and
// closes it. A failure is recorded with EXPECT, which does not stop the test.
HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  return key;
}

// Returns the code instead of checking it, because several tests expect the write to be refused.
// The size counts the ending zero, as REG_SZ data does: "the default" has 11 characters and is
// stored as 12 bytes.
LONG SetString(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

// The REG_SZ value as text, or "<error n>".
std::string GetString(HKEY root, const char* path, const char* name) {
  HKEY key = nullptr;
  // The key is opened anew and closed again in each call, so the path itself is tested too, in
  // whatever letter case the caller gives it.
  if (LONG rc = RegOpenKeyExA(root, path, 0, KEY_READ, &key)) return "<error " + std::to_string(rc) + ">";
  // The array holds 512 bytes with the zero. A longer value fails with ERROR_MORE_DATA and comes
  // back as "<error 234>", not as cut text.
  char buf[512] = {};
  DWORD size = sizeof buf, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  // An error becomes text so that a failed comparison prints the code beside the expected string.
  // A missing value gives "<error 2>".
  if (rc) return "<error " + std::to_string(rc) + ">";
  return buf;
}

TEST(Registry, NamesIgnoreCaseAndKeepTheCaseTheyWereCreatedWith) {
  zbtest::ScopedTestRoot root;
  // The path ends in a backslash here, and the key is found below without one, so one trailing
  // separator is accepted.
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Kelvanta\\MixedCase\\");
  ASSERT_EQ(SetString(key, "ValueName", "first"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "VALUENAME", "second"), ERROR_SUCCESS);  // same value, other case
  RegCloseKey(key);

  // Key path and value name both differ in case from what was created, and the second write must
  // have replaced the first.
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, "SOFTWARE\\kelvanta\\MIXEDCASE", "valuename"), "second");

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\KELVANTA", 0, KEY_READ, &parent), ERROR_SUCCESS);
  char name[64];
  ASSERT_EQ(RegEnumKeyA(parent, 0, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "MixedCase");
  RegCloseKey(parent);

  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kelvanta\\MixedCase", 0, KEY_READ, &key), ERROR_SUCCESS);
  // name_size goes in as the room in the buffer and comes out as the length without the zero, 9
  // for "ValueName".
  DWORD name_size = sizeof name;
  ASSERT_EQ(RegEnumValueA(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "ValueName");
  EXPECT_EQ(name_size, 9u);
  // Set again because the last call left 9 in it, which would be too little room for nine letters
  // and a zero.
  name_size = sizeof name;
  // Nothing at index 1 proves that the write as "VALUENAME" changed the existing value and did not
  // add another.
  EXPECT_EQ(RegEnumValueA(key, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);

  // A second create of the same path in other letters opens the existing key.
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\KELVANTA\\mixedcase", 0, nullptr, 0, KEY_READ, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
}

TEST(Registry, QueryReportsTypeSizeAndMoreData) {
  zbtest::ScopedTestRoot root;
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test");
  ASSERT_EQ(SetString(key, "", "the default"), ERROR_SUCCESS);
  DWORD number = 0x12345678;
  ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
  // The zeros at the start and the end show that binary data is kept by its size: handled as a
  // string, it would end at the first byte.
  const BYTE bytes[] = {0, 1, 2, 0xFF, 0};
  ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);

  // A size-0 probe of the binary value, then the read with the size it asked for.
  DWORD type = 0, size = 0;
  // A real pointer with a size of 0 counts as a buffer that is too small, so the answer is
  // ERROR_MORE_DATA. With a null pointer the same question succeeds, as the default value shows
  // further down.
  BYTE small[1];
  EXPECT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof bytes);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // The probe left 5 in size, which serves both as the length of the vector and as the room given
  // to the second read.
  std::vector<BYTE> buf(size);
  ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, buf.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(0, std::memcmp(buf.data(), bytes, sizeof bytes));

  // No buffer: only the size. Both NULL and "" name the default value.
  size = 0;
  EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  // Eleven characters of "the default" and the ending zero that SetString stored.
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test", ""), "the default");

  DWORD read = 0;
  size = sizeof read;
  ASSERT_EQ(RegQueryValueExA(key, "count", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(read, number);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  // Any type reads as bytes, so a DWORD read through a text buffer gives its four bytes.
  char text[8];
  // One byte short of a DWORD: the call must fail and still report the 4 bytes it needs.
  size = 3;
  EXPECT_EQ(RegQueryValueExA(key, "Count", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);

  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // The deletion goes by a name in other letters. The second one uses the original spelling and
  // finds nothing, so both named one value.
  EXPECT_EQ(RegDeleteValueA(key, "BLOB"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "Blob"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // A key without a default value answers 2 for it.
  key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test\\Empty");
  EXPECT_EQ(RegQueryValueExA(key, "", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST(Registry, DeleteKeyRefusesAKeyWithSubKeys) {
  zbtest::ScopedTestRoot root;
  // Creating the child makes the missing parent on the way, and the next line then opens that
  // parent.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Parent\\Child"));
  // This handle stays open across the deletion of its key, for the check on a deleted key below.
  HKEY parent = Create(HKEY_CURRENT_USER, "Software\\Parent");
  ASSERT_EQ(SetString(parent, "v", "x"), ERROR_SUCCESS);

  // The order matters: the parent is refused while the child exists, and the same call succeeds
  // once the child is gone. The value in the parent does not stand in the way.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Parent\\child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Parent\\Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Parent"), ERROR_SUCCESS);

  // The handle still open on the deleted key is told so; the key and its values are gone.
  EXPECT_EQ(SetString(parent, "v", "y"), ERROR_KEY_DELETED);
  RegCloseKey(parent);
  HKEY again = Create(HKEY_CURRENT_USER, "Software\\Parent");
  // With all output pointers null the call just asks whether the value exists. The "v" of the
  // deleted key must not come back with the new key of that name.
  EXPECT_EQ(RegQueryValueExA(again, "v", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(again);
}

TEST(Registry, RightsOfTheHandleAreEnforced) {
  zbtest::ScopedTestRoot root;
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Rights"));

  HKEY reader = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Rights", 0, KEY_READ, &reader), ERROR_SUCCESS);
  // KEY_READ covers querying values, listing sub-keys and notification, but neither setting values
  // nor creating sub-keys.
  EXPECT_EQ(SetString(reader, "v", "x"), ERROR_ACCESS_DENIED);
  // No "v" exists yet, but the answer is access denied and not file not found: the rights of the
  // handle are checked before the value is looked up.
  EXPECT_EQ(RegDeleteValueA(reader, "v"), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExA(reader, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_ACCESS_DENIED);
  // A refused create leaves the caller's handle as it was, here null, so there is nothing to
  // close.
  EXPECT_EQ(sub, nullptr);
  RegCloseKey(reader);

  HKEY writer = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Rights", 0, KEY_WRITE, &writer), ERROR_SUCCESS);
  EXPECT_EQ(SetString(writer, "v", "x"), ERROR_SUCCESS);
  DWORD size = 0;
  // The value was written one step earlier, so this refusal comes from the rights: KEY_WRITE does
  // not include the right to query.
  EXPECT_EQ(RegQueryValueExA(writer, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  RegCloseKey(writer);

  // A protected key opens for reading only, and nothing can be made or removed below it.
  ASSERT_EQ(platform::RegistryProtectKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Rights", true), ERROR_SUCCESS);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Rights", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  // The handle asks for KEY_READ alone. The refusal is about making a sub-key below the protected
  // one.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Rights\\Below", 0, nullptr, 0, KEY_READ, nullptr, &key,
                            nullptr),
            ERROR_ACCESS_DENIED);
  // The key has no sub-keys, since both attempts to make one were refused, so it is the protection
  // that stops this deletion.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Rights"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Rights", "v"), "x");
  // Asking for the most allowed gives a reading handle.
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Rights", &key), ERROR_SUCCESS);
  EXPECT_EQ(SetString(key, "v", "y"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST(Registry, EnumerationOrderBuffersAndBadHandles) {
  zbtest::ScopedTestRoot root;
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Enum");
  for (const char* sub : {"beta", "Alpha", "_under", "Gamma"}) RegCloseKey(Create(key, sub));
  // The names are set in an order that is not alphabetical in either letter case, so a sorted
  // listing would be noticed.
  for (const char* value : {"zeta", "Eta", "alpha"}) ASSERT_EQ(SetString(key, value, value), ERROR_SUCCESS);

  // Sub-keys in upper-cased order ("_" after the letters), values in the order first set.
  std::vector<std::string> keys, values;
  char name[64];
  for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) keys.push_back(name);
  DWORD name_size = sizeof name;
  // The size is reset in the loop step, because each successful call replaces it with the length
  // of the name just read.
  for (DWORD i = 0; RegEnumValueA(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, name_size = sizeof name)
    values.push_back(name);
  // "_" is 0x5F, after "Z" (0x5A) and before "a" (0x61). Comparing in upper case puts "_under"
  // last; comparing in lower case would put it first.
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "Gamma", "_under"}));
  EXPECT_EQ(values, (std::vector<std::string>{"zeta", "Eta", "alpha"}));
  EXPECT_EQ(RegEnumKeyA(key, 4, name, sizeof name), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyA(key, 0, name, 5), ERROR_MORE_DATA);  // "Alpha" needs 6

  DWORD sub_keys = 0, value_count = 0, longest = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &sub_keys, &longest, nullptr, &value_count, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 4u);
  EXPECT_EQ(value_count, 3u);
  // The longest sub-key name is "_under" with 6 characters; this length leaves out the zero.
  EXPECT_EQ(longest, 6u);

  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The variable still holds the old handle value, and both the second close and a write through
  // it must be turned down.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetString(key, "v", "x"), ERROR_INVALID_HANDLE);
  HKEY out = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &out), ERROR_BAD_PATHNAME);
  // The literal stands for two backslashes in a row, thus an empty name within the path. That is a
  // malformed path, unlike the next one, which is well formed but names no key.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\\\Enum", 0, KEY_READ, &out), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, FreshRootHoldsWhatWindowsHas) {
  zbtest::ScopedTestRoot root;
  // The expected text is a std::string because the Desktop path is put together at run time from
  // the current user name.
  struct Case {
    HKEY root;
    const char* path;
    const char* name;
    std::string expected;
  } cases[] = {
      {HKEY_CURRENT_USER, "Control Panel\\International", "sShortDate", "M/d/yyyy"},
      {HKEY_CURRENT_USER, "Control Panel\\International", "sTimeFormat", "h:mm:ss tt"},
      {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop",
       "C:\\Documents and Settings\\" + platform::MachineRoot::UserName() + "\\Desktop"},
      {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType", "WinNT"},
      {HKEY_CLASSES_ROOT, ".htm", "", "htmlfile"},
      {HKEY_CLASSES_ROOT, "htmlfile", "", "HTML Document"},
      {HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "",
       "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome"},
      {HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "",
       "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetString(c.root, c.path, c.name), c.expected) << c.path << " " << c.name;

  // HKEY_CLASSES_ROOT is the classes key of the machine.
  HKEY key = Create(HKEY_CLASSES_ROOT, "KLVSZBCOM.AddIn");
  ASSERT_EQ(SetString(key, "", "Add-in"), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, "Software\\Classes\\klvszbcom.addin", ""), "Add-in");
}

TEST(Registry, TwoProcessesWritingOneKeyAtOnceLoseNothing) {
  zbtest::ScopedTestRoot root;
  const char* key_path = "Software\\Kelvanta\\Shared";
  const int per_process = 150;
  std::string program = zbtest::TestProgram("reg_writer");
  std::string count = std::to_string(per_process);
  std::vector<pid_t> pids;
  // Both children are started before either is waited for, so that their writes can overlap.
  // Waiting inside this loop would run them one after the other.
  for (const char* prefix : {"A", "B"}) {
    // posix_spawn takes an array of char* that ends with a null pointer. The casts drop const for
    // that type alone; the strings are not changed.
    std::vector<char*> argv = {program.data(), const_cast<char*>(key_path), const_cast<char*>(prefix),
                               count.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not set errno, hence the comparison
    // with 0.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child that was ended by a signal has no exit code, so WIFEXITED is tested before
    // WEXITSTATUS is used.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  HKEY key = nullptr;
  // This process never created the key, so finding it already shows that the children's work is
  // visible here.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key_path, 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const char* prefix : {"A", "B"}) {
    for (int i = 0; i < per_process; ++i) {
      // The names run from A0 to A149 and from B0 to B149, and the number in the name is also the
      // value expected in it.
      std::string name = prefix + std::to_string(i);
      DWORD value = 0, size = sizeof value;
      ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS)
          << name;
      EXPECT_EQ(value, static_cast<DWORD>(i));
    }
  }
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // The loop finds lost values; the total of 300 also finds surplus ones.
  EXPECT_EQ(values, 2u * per_process);
  RegCloseKey(key);
}

// Reads are kept in the process, yet a key or value another process made or changed since is
// read as it is now.
TEST(Registry, WhatAnotherProcessWritesIsReadAtOnce) {
  zbtest::ScopedTestRoot root;
  const char* key_path = "Software\\Kelvanta\\Later";
  // Gives the value, or the error code as a negative number. The 64-bit result keeps the two
  // apart, as a DWORD up to 4294967295 stays positive.
  auto dword = [&](const char* name) {
    HKEY key = nullptr;
    if (LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, key_path, 0, KEY_READ, &key)) return -int64_t(rc);
    DWORD value = 0, size = sizeof value;
    LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc ? -int64_t(rc) : int64_t(value);
  };
  EXPECT_EQ(dword("N0"), -ERROR_FILE_NOT_FOUND);  // no key yet
  HKEY key = Create(HKEY_CURRENT_USER, key_path);
  const DWORD seven = 7;
  ASSERT_EQ(RegSetValueExA(key, "N1", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven), ERROR_SUCCESS);
  RegCloseKey(key);
  // These two reads come before the child runs on purpose: a "not found" and a 7 have now been
  // read in this process and could wrongly be repeated later.
  EXPECT_EQ(dword("N0"), -ERROR_FILE_NOT_FOUND);  // no value yet
  EXPECT_EQ(dword("N1"), 7);

  std::string program = zbtest::TestProgram("reg_writer");
  // The prefix "N" and the count 2 make the child write N0 = 0 and N1 = 1.
  std::vector<char*> argv = {program.data(), const_cast<char*>(key_path), const_cast<char*>("N"),
                             const_cast<char*>("2"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // N0 went from missing to present and N1 from 7 to 1, so both a remembered absence and a
  // remembered value must give way.
  EXPECT_EQ(dword("N0"), 0);
  EXPECT_EQ(dword("N1"), 1);
}

}  // namespace
