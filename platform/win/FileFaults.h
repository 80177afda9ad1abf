// The fault switch of the file calls, for tests: counts the calls that open, write, flush, move,
// copy or delete files (CreateFileA, WriteFile, SetEndOfFile, FlushFileBuffers, MoveFileExA,
// CopyFileA, DeleteFileA) and fails the chosen ones with a Windows error code, so that a test can
// stop a multi-step write at every step in turn:
//   FileFaults::Arm(ERROR_DISK_FULL, /*skip=*/n, /*times=*/1);   // the (n+1)th call fails
// With times -1 every call from there on fails, which leaves the files as a crash at that step
// would. The process's other files fail too while it is armed. CopyFileA counts once more for
// each block of 64 KiB it writes (an empty file has none): a copy stopped there leaves the
// destination truncated and partly written, as a crash during the copy would.
#pragma once

#include "platform/win/WinTypes.h"

namespace platform {

class FileFaults {
 public:
  // Counting starts anew; `skip` calls still succeed, then `times` fail (-1: until cleared).
  static void Arm(DWORD error, int skip, int times);
  // Disarms and stops counting.
  static void Clear();
  // The file calls made since the switch was last armed.
  static int Calls();
  // Called by each of the file calls above on entry: the error it must fail with, or 0.
  static DWORD Hit();

  // A folder the user may read and whose files he may change, but in which he may make no new
  // file (its permissions, on Windows): from now until Clear, CreateFileA making a file there
  // fails with ERROR_ACCESS_DENIED. `folder` is a Windows path ending in a backslash; case is ignored.
  static void DenyNewFilesIn(const char* folder);
  // Whether making the file at the Windows path is denied so.
  static bool DeniesNewFile(const char* path);
};

}  // namespace platform
