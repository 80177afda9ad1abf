// Attributes, times and error codes of mapped files.
#include "platform/win/FileSupport.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>

#include "platform/win/WinFiles.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* kAttrName = "user.zorbel.attributes";
constexpr DWORD kStoredBits =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;
constexpr int64_t kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970

}  // namespace

DWORD ReadAttributes(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  if (S_ISLNK(st.st_mode)) return FILE_ATTRIBUTE_REPARSE_POINT;
  const bool dir = S_ISDIR(st.st_mode);
  DWORD attrs = dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  char buf[32];
  ssize_t n = ::getxattr(p.c_str(), kAttrName, buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = 0;
    attrs = (attrs & FILE_ATTRIBUTE_DIRECTORY) | (DWORD(std::strtoul(buf, nullptr, 10)) & kStoredBits);
  }
  if (!(st.st_mode & S_IWUSR)) attrs |= FILE_ATTRIBUTE_READONLY;
  return attrs == 0 ? FILE_ATTRIBUTE_NORMAL : attrs;
}

bool WriteAttributes(const fs::path& p, DWORD attributes) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (::chmod(p.c_str(), mode) != 0) return false;
  std::string value = std::to_string(attributes & kStoredBits);
  // A file system without extended attributes keeps only the read-only bit.
  ::setxattr(p.c_str(), kAttrName, value.data(), value.size(), 0);
  return true;
}

FILETIME ToFileTime(int64_t unix_seconds, int64_t nanoseconds) {
  uint64_t ticks = uint64_t(unix_seconds + kEpochDifference) * 10000000ULL + uint64_t(nanoseconds / 100);
  FILETIME ft;
  ft.dwLowDateTime = DWORD(ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = DWORD(ticks >> 32);
  return ft;
}

void FromFileTime(const FILETIME& ft, int64_t* unix_seconds, int64_t* nanoseconds) {
  uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  *unix_seconds = int64_t(ticks / 10000000ULL) - kEpochDifference;
  *nanoseconds = int64_t(ticks % 10000000ULL) * 100;
}

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EISDIR and the rest
  }
}

DWORD MissingFileError(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

std::string_view LastComponent(std::string_view windows_path) {
  size_t at = windows_path.find_last_of("\\/");
  std::string_view last = at == std::string_view::npos ? windows_path : windows_path.substr(at + 1);
  if (last.size() >= 2 && last[1] == ':' && at == std::string_view::npos) last = last.substr(2);
  return last;
}

}  // namespace platform
