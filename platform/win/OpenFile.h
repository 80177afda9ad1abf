// One open file of the simulated machine: a Linux descriptor on the mapped file plus the
// share lock that makes other opens of it fail as on Windows. The class library's CFile and
// any Win32 file handle sit on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/win/FileShareLock.h"
#include "platform/win/WinTypes.h"

namespace platform {

class OpenFile {
 public:
  // How Open treats an existing or missing file (the Win32 creation dispositions).
  enum Disposition { kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4, kTruncateExisting = 5 };

  OpenFile() = default;
  ~OpenFile() { Close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Opens `windows_path` for `access` (FileShareLock::kRead/kWrite) letting others do
  // `share`. Returns ERROR_SUCCESS or: the MapPath codes; 2/3 missing (kOpenExisting,
  // kTruncateExisting); 80 exists (kCreateNew); 5 a folder, or writing a read-only file;
  // 32 an open elsewhere clashes. A file created here is removed again when its lock fails.
  DWORD Open(std::string_view windows_path, unsigned access, unsigned share, Disposition disposition);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to `size` bytes at the file position; *done 0 at the end.
  DWORD Read(void* buffer, uint32_t size, uint32_t* done);
  // Writes all of `size` bytes at the file position (at the end in append mode).
  DWORD Write(const void* buffer, uint32_t size);
  // Moves the position (whence: 0 begin, 1 current, 2 end) and gives the new one.
  // ERROR_NEGATIVE_SEEK (131) before the start.
  DWORD Seek(int64_t offset, int whence, uint64_t* position);
  DWORD Size(uint64_t* size) const;
  DWORD SetSize(uint64_t size);
  DWORD Flush();
  // Times as FILETIMEs; a NULL pointer skips that time (creation time cannot be set).
  DWORD GetTimes(FILETIME* creation, FILETIME* access, FILETIME* write) const;
  DWORD SetTimes(const FILETIME* access, const FILETIME* write);

  // The path as the caller gave it, and the Linux file behind it.
  const std::string& WindowsPath() const { return windows_path_; }
  const std::filesystem::path& LinuxPath() const { return linux_path_; }

 private:
  // A program on a virtual clock leaves its own time on what it writes, as the file system
  // leaves the machine's time.
  void StampWrite();

  int fd_ = -1;
  FileShareLock lock_;
  std::string windows_path_;
  std::filesystem::path linux_path_;
};

}  // namespace platform
