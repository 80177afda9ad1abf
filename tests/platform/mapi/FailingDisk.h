// A disk that fails on request, for the stores of this process: a file layer under SQLite, made
// the default for the stores opened after Install, whose writes fail with the chosen SQLite code
// (SQLITE_FULL for a full disk, SQLITE_IOERR_WRITE for a failing one) while they are failed.
#pragma once

namespace zbtest {

class FailingDisk {
 public:
  static void Install();
  // 0: writes reach the disk again.
  static void FailWrites(int code);
};

}  // namespace zbtest
