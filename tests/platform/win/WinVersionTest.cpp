// VerInstallFileA: the swap through a temporary file, and the checks that stop it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/PathMap.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinVersion.h"
#include "support/MachineFiles.h"
#include "support/TestRoot.h"

namespace {

using zbtest::FileBytes;
using zbtest::Mapped;
using zbtest::PutFile;

// Installs the same source over the same target each time, so results differ only through the
// flags and the state of the files. Callers that don't need the temporary file's name get a local
// buffer of MAX_PATH.
DWORD Install(DWORD flags, char* temp = nullptr, UINT* tempSize = nullptr) {
  char buffer[MAX_PATH] = {0};
  UINT size = MAX_PATH;
  return VerInstallFileA(flags, "Lib.dll", "Lib.dll", "C:\\Src\\", "C:\\Dst", NULL, temp ? temp : buffer,
                         tempSize ? tempSize : &size);
}

TEST(WinVersionTest, VersionMarkersAreReadFromTheFileBytes) {
  zbtest::ScopedTestRoot root;
  // The literal is split because E is a hex digit and would join the \x7f escape. The explicit
  // length of 6 keeps the two zero bytes.
  PutFile("C:\\Src\\Lib.dll", std::string("\x7f" "ELF\0\0", 6) + "ZB-FILEVERSION:6.0.12.3\0rest");
  DWORD ms = 0, ls = 0;
  ASSERT_TRUE(platform::ReadFileVersion("c:\\src\\lib.dll", &ms, &ls));
  EXPECT_EQ(ms, DWORD(6 << 16 | 0));
  // Each half packs two parts, the first in the upper 16 bits: 12 and 3 give 12 * 65536 + 3 =
  // 786435.
  EXPECT_EQ(ls, DWORD(12 << 16 | 3));
  PutFile("C:\\Src\\Plain.txt", "no marker");
  EXPECT_FALSE(platform::ReadFileVersion("C:\\Src\\Plain.txt", &ms, &ls));
  EXPECT_FALSE(platform::ReadFileVersion("C:\\Src\\Missing.dll", &ms, &ls));
}

TEST(WinVersionTest, InstallReplacesTheTargetOrLeavesTheTemporaryCopy) {
  zbtest::ScopedTestRoot root;
  EXPECT_EQ(Install(0), DWORD(VIF_CANNOTREADSRC));

  PutFile("C:\\Src\\Lib.dll", "ZB-FILEVERSION:6.0.1.0");
  PutFile("C:\\Dst\\Lib.dll", "ZB-FILEVERSION:5.2.0.0");
  EXPECT_EQ(Install(0), DWORD(0));
  EXPECT_EQ(FileBytes("C:\\Dst\\Lib.dll"), "ZB-FILEVERSION:6.0.1.0");

  // An older source stops at the temporary copy, which the caller gets by name.
  PutFile("C:\\Dst\\Lib.dll", "ZB-FILEVERSION:7.0.0.0");
  char temp[MAX_PATH] = {0};
  UINT size = MAX_PATH;
  EXPECT_EQ(Install(0, temp, &size), DWORD(VIF_SRCOLD | VIF_TEMPFILE));
  EXPECT_EQ(FileBytes(std::string("C:\\Dst\\") + temp), "ZB-FILEVERSION:6.0.1.0");
  EXPECT_EQ(FileBytes("C:\\Dst\\Lib.dll"), "ZB-FILEVERSION:7.0.0.0");
  char small[4] = {0};
  UINT smallSize = sizeof(small);
  // A buffer of 4 bytes adds its own flag to the result, and the size comes back as the length
  // needed.
  EXPECT_EQ(Install(0, small, &smallSize), DWORD(VIF_SRCOLD | VIF_TEMPFILE | VIF_BUFFTOOSMALL));
  EXPECT_EQ(smallSize, UINT(12));  // "VERxxxx.tmp" and its zero
  // Forcing overrides the version check. Source and target are equal afterwards, so the refusals
  // below can't come from an older source.
  EXPECT_EQ(Install(VIFF_FORCEINSTALL), DWORD(0));
  EXPECT_EQ(FileBytes("C:\\Dst\\Lib.dll"), "ZB-FILEVERSION:6.0.1.0");

  // Read-only, and held open by another open that does not share deletion.
  ASSERT_TRUE(SetFileAttributesA("C:\\Dst\\Lib.dll", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Install(0), DWORD(VIF_WRITEPROT | VIF_TEMPFILE));
  // Clears the read-only state, leaving the open handle as the only obstacle for the next install.
  ASSERT_TRUE(SetFileAttributesA("C:\\Dst\\Lib.dll", FILE_ATTRIBUTE_NORMAL));
  // Sharing reads but not deletion lets others read the target while blocking its replacement.
  HANDLE holder = CreateFileA("C:\\Dst\\Lib.dll", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Install(0), DWORD(VIF_FILEINUSE | VIF_TEMPFILE));
  CloseHandle(holder);

  // A source held without shared reading cannot be read.
  holder = CreateFileA("C:\\Src\\Lib.dll", GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The temporary-file flag is absent here, unlike in the refusals above, because the source
  // couldn't be read for copying.
  EXPECT_EQ(Install(0), DWORD(VIF_SHARINGVIOLATION));
  CloseHandle(holder);
}

}  // namespace
