// Open, read, write and position of one mapped file under its share lock.
#include "platform/win/OpenFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/Clock.h"
#include "platform/win/FileSupport.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinFiles.h"

namespace platform {

DWORD OpenFile::Open(std::string_view windows_path, unsigned access, unsigned share, Disposition disposition) {
  Close();
  std::filesystem::path p;
  if (DWORD err = MapPath(windows_path, &p)) return err;
  DWORD attrs = ReadAttributes(p);
  const bool exists = attrs != INVALID_FILE_ATTRIBUTES;
  const bool writing = (access & FileShareLock::kWrite) != 0;
  if (exists) {
    if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return ERROR_ACCESS_DENIED;
    if (disposition == kCreateNew) return ERROR_FILE_EXISTS;
    if ((writing || disposition == kCreateAlways || disposition == kTruncateExisting) &&
        (attrs & FILE_ATTRIBUTE_READONLY))
      return ERROR_ACCESS_DENIED;
  } else if (disposition == kOpenExisting || disposition == kTruncateExisting) {
    return MissingFileError(p);
  }
  int flags = O_CLOEXEC | (writing ? ((access & FileShareLock::kRead) ? O_RDWR : O_WRONLY) : O_RDONLY);
  bool created = false;
  int fd = ::open(p.c_str(), flags | (exists ? 0 : O_CREAT | O_EXCL), 0644);
  if (fd < 0 && !exists && errno == EEXIST) fd = ::open(p.c_str(), flags);  // lost a race: it exists now
  else created = !exists && fd >= 0;
  if (fd < 0) return errno == ENOENT ? MissingFileError(p) : ErrorFromErrno(errno);
  if (DWORD err = lock_.AcquireOpen(fd, access, share)) {
    ::close(fd);
    if (created) ::unlink(p.c_str());
    return err;
  }
  // Truncation waits for the lock: a file held elsewhere must not lose its contents.
  if (exists && (disposition == kCreateAlways || disposition == kTruncateExisting)) {
    if (::ftruncate(fd, 0) != 0) {
      DWORD err = ErrorFromErrno(errno);
      ::close(fd);
      lock_.Release();
      return err;
    }
  }
  fd_ = fd;
  windows_path_ = std::string(windows_path);
  linux_path_ = p;
  if (created || (exists && (disposition == kCreateAlways || disposition == kTruncateExisting))) StampWrite();
  return ERROR_SUCCESS;
}

void OpenFile::StampWrite() {
  if (fd_ < 0 || !Clock::IsVirtual()) return;
  const int64_t micros = Clock::NowUnixMicros();
  struct timespec now;
  now.tv_sec = time_t(micros / 1000000);
  now.tv_nsec = long(micros % 1000000) * 1000;
  const struct timespec times[2] = {now, now};
  ::futimens(fd_, times);
}

void OpenFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  lock_.Release();
}

DWORD OpenFile::Read(void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  for (;;) {
    ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) {
      *done = uint32_t(n);
      return ERROR_SUCCESS;
    }
    if (errno != EINTR) return ErrorFromErrno(errno);
  }
}

DWORD OpenFile::Write(const void* buffer, uint32_t size) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  const char* p = static_cast<const char*>(buffer);
  for (uint32_t done = 0; done < size;) {
    ssize_t n = ::write(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
    done += uint32_t(n);
  }
  if (size) StampWrite();
  return ERROR_SUCCESS;
}

DWORD OpenFile::Seek(int64_t offset, int whence, uint64_t* position) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  if (whence < 0 || whence > 2) return ERROR_INVALID_PARAMETER;
  off_t base = whence == 0 ? 0 : ::lseek(fd_, 0, whence == 1 ? SEEK_CUR : SEEK_END);
  if (base < 0) return ErrorFromErrno(errno);
  if (int64_t(base) + offset < 0) return 131;  // ERROR_NEGATIVE_SEEK
  off_t at = ::lseek(fd_, off_t(base + offset), SEEK_SET);
  if (at < 0) return ErrorFromErrno(errno);
  if (position) *position = uint64_t(at);
  return ERROR_SUCCESS;
}

DWORD OpenFile::Size(uint64_t* size) const {
  struct stat st;
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  if (::fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
  *size = uint64_t(st.st_size);
  return ERROR_SUCCESS;
}

DWORD OpenFile::SetSize(uint64_t size) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  if (::ftruncate(fd_, off_t(size)) != 0) return ErrorFromErrno(errno == EINVAL ? EBADF : errno);
  StampWrite();
  return ERROR_SUCCESS;
}

DWORD OpenFile::Flush() {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  return ::fsync(fd_) == 0 || errno == EINVAL ? ERROR_SUCCESS : ErrorFromErrno(errno);
}

DWORD OpenFile::GetTimes(FILETIME* creation, FILETIME* access, FILETIME* write) const {
  struct stat st;
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  if (::fstat(fd_, &st) != 0) return ErrorFromErrno(errno);
  if (creation) *creation = ToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  if (access) *access = ToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  if (write) *write = ToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return ERROR_SUCCESS;
}

DWORD OpenFile::SetTimes(const FILETIME* access, const FILETIME* write) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  struct timespec times[2];
  const FILETIME* given[2] = {access, write};
  for (int i = 0; i < 2; ++i) {
    if (!given[i]) {
      times[i].tv_sec = 0;
      times[i].tv_nsec = UTIME_OMIT;
      continue;
    }
    int64_t sec, nsec;
    FromFileTime(*given[i], &sec, &nsec);
    times[i].tv_sec = time_t(sec);
    times[i].tv_nsec = long(nsec);
  }
  return ::futimens(fd_, times) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
}

}  // namespace platform
