// Share locks as open-file-description record locks on a lock file per file (by device and
// inode) in the machine root: bytes stand for "holds read/write/delete/image/discard" and
// "denies read/write/delete"; a gate byte makes check-and-take atomic between processes.
#include "platform/win/FileShareLock.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/win/MachineRoot.h"

namespace platform {

namespace {

constexpr off_t kGate = 0x40000000;
constexpr off_t kHolds = kGate + 1;   // + 0 read, 1 write, 2 delete, 3 image, 4 discard
constexpr off_t kDenies = kGate + 6;  // + 0 read, 1 write, 2 delete
constexpr unsigned kImageBit = 3, kDiscardBit = 4;

bool Lock(int fd, int cmd, short type, off_t at) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  while (::fcntl(fd, cmd, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// True when another open file description holds a lock on byte `at`.
bool Taken(int fd, off_t at) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

}  // namespace

FileShareLock& FileShareLock::operator=(FileShareLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    file_fd_ = other.file_fd_;
    other.fd_ = -1;
    other.file_fd_ = -1;
  }
  return *this;
}

void FileShareLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the description drops its locks
  fd_ = -1;
  // Only once the locks are gone may the file's number go to a new file.
  if (file_fd_ >= 0) ::close(file_fd_);
  file_fd_ = -1;
}

DWORD FileShareLock::Acquire(const std::filesystem::path& linux_path, unsigned access, unsigned share) {
  Release();
  const int file_fd = ::open(linux_path.c_str(), O_PATH | O_CLOEXEC);
  if (file_fd < 0) return ERROR_FILE_NOT_FOUND;
  return AcquireKept(file_fd, access, share);
}

DWORD FileShareLock::AcquireOpen(int open_fd, unsigned access, unsigned share) {
  Release();
  const int file_fd = ::fcntl(open_fd, F_DUPFD_CLOEXEC, 0);
  if (file_fd < 0) return ERROR_INVALID_HANDLE;
  return AcquireKept(file_fd, access, share);
}

DWORD FileShareLock::AcquireKept(int file_fd, unsigned access, unsigned share) {
  // The lock is kept by the file's number, and the file stays referenced for as long as its lock
  // is held: a file removed meanwhile cannot hand its number, and with it this lock, to a file
  // made after it.
  file_fd_ = file_fd;
  struct stat st;
  if (::fstat(file_fd, &st) != 0) {
    Release();
    return ERROR_FILE_NOT_FOUND;
  }
  std::filesystem::path dir = MachineRoot::Path() / "locks";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string name = std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
  int fd = ::open((dir / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    Release();
    return ERROR_ACCESS_DENIED;
  }
  if (!Lock(fd, F_OFD_SETLKW, F_WRLCK, kGate)) {
    ::close(fd);
    Release();
    return ERROR_ACCESS_DENIED;
  }
  DWORD clash = ERROR_SUCCESS;
  for (unsigned bit = 0; bit < 3 && !clash; ++bit) {
    if ((access & (1u << bit)) && Taken(fd, kDenies + bit)) clash = ERROR_SHARING_VIOLATION;
    if (!(share & (1u << bit)) && Taken(fd, kHolds + bit)) clash = ERROR_SHARING_VIOLATION;
  }
  // A loaded module's file may be renamed but not deleted or replaced while it is loaded.
  if (!clash && (((access & kDiscard) && Taken(fd, kHolds + kImageBit)) ||
                 ((access & kImage) && Taken(fd, kHolds + kDiscardBit))))
    clash = ERROR_ACCESS_DENIED;
  if (!clash) {
    for (unsigned bit = 0; bit < 5; ++bit)
      if (access & (1u << bit)) Lock(fd, F_OFD_SETLK, F_RDLCK, kHolds + bit);
    for (unsigned bit = 0; bit < 3; ++bit)
      if (!(share & (1u << bit))) Lock(fd, F_OFD_SETLK, F_RDLCK, kDenies + bit);
  }
  Lock(fd, F_OFD_SETLK, F_UNLCK, kGate);
  if (clash) {
    ::close(fd);
    Release();
    return clash;
  }
  fd_ = fd;
  return ERROR_SUCCESS;
}

}  // namespace platform
