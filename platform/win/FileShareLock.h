// Windows share modes across processes. Every open of a file (a CFile, CreateFile, the open
// inside CopyFile or DeleteFile) holds a share lock that states what it does to the file and
// what it lets others do; an open that clashes with a lock held anywhere in the machine
// fails with ERROR_SHARING_VIOLATION. A loaded module holds its file as an image: it lets others
// read it and rename it, but its bytes cannot be written and the file cannot be deleted or
// replaced (ERROR_ACCESS_DENIED) until it is unloaded. Locks die with their holder, also when it
// is killed.
#pragma once

#include <filesystem>

#include "platform/win/WinTypes.h"

namespace platform {

class FileShareLock {
 public:
  // What an open does, and what it lets others do (FILE_SHARE_READ/WRITE/DELETE). kImage
  // holds the file as a loaded module's image; kDiscard deletes or replaces the file itself
  // (a rename of it needs kDelete only). The two exclude each other.
  enum : unsigned { kRead = 1, kWrite = 2, kDelete = 4, kAll = 7, kImage = 8, kDiscard = 16 };

  FileShareLock() = default;
  ~FileShareLock() { Release(); }
  FileShareLock(FileShareLock&& other) noexcept : fd_(other.fd_), file_fd_(other.file_fd_) {
    other.fd_ = -1;
    other.file_fd_ = -1;
  }
  FileShareLock& operator=(FileShareLock&& other) noexcept;
  FileShareLock(const FileShareLock&) = delete;
  FileShareLock& operator=(const FileShareLock&) = delete;

  // Takes the lock of the existing file at `linux_path` (a mapped path) for `access` while
  // letting others do `share`. Fails with ERROR_SHARING_VIOLATION when a holder (in any
  // process, this one included) denies part of `access` or does something `share` denies;
  // with ERROR_ACCESS_DENIED when kDiscard meets an image or kImage a discard; with
  // ERROR_FILE_NOT_FOUND when the file is gone. Any lock held before is released first.
  DWORD Acquire(const std::filesystem::path& linux_path, unsigned access, unsigned share);
  // The same for the file open as `open_fd`, whatever its path names by now.
  DWORD AcquireOpen(int open_fd, unsigned access, unsigned share);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  DWORD AcquireKept(int file_fd, unsigned access, unsigned share);

  int fd_ = -1;       // open file description of the lock file; its record locks are the lock
  int file_fd_ = -1;  // the locked file, referenced while the lock is held
};

}  // namespace platform
