// Win32 file, folder and drive functions over the mapped paths of the machine root.
#include "platform/win/WinFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/win/FileFaults.h"
#include "platform/win/FileShareLock.h"
#include "platform/win/FileSupport.h"
#include "platform/win/KernelObject.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/OpenFile.h"
#include "platform/win/PathMap.h"

namespace fs = std::filesystem;
using platform::FileShareLock;

namespace {

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Copies `text` into a caller's buffer by the Win32 rule: the length stored, or the size
// needed (zero included) when it does not fit.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer || size <= text.size()) return DWORD(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return DWORD(text.size());
}

bool EndsWithSeparator(LPCSTR path) {
  size_t n = std::strlen(path);
  return n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/');
}

// Maps a path argument; on failure sets the last error and returns false.
bool Map(LPCSTR path, fs::path* out, unsigned flags = platform::kMapPlain) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (DWORD err = platform::MapPath(path, out, flags)) {
    SetLastError(err);
    return false;
  }
  return true;
}

bool Exists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// ---- Searches ----------------------------------------------------------------------------
struct FindState {
  std::vector<WIN32_FIND_DATAA> matches;
  size_t next = 0;
};

struct FindTable {
  std::mutex mu;
  std::map<HANDLE, std::unique_ptr<FindState>> open;
};

FindTable& Finds() {
  static FindTable* t = new FindTable();
  return *t;
}

WIN32_FIND_DATAA Describe(const fs::path& p, const std::string& name) {
  WIN32_FIND_DATAA d;
  std::memset(&d, 0, sizeof d);
  d.dwFileAttributes = platform::ReadAttributes(p);
  struct stat st;
  if (::lstat(p.c_str(), &st) == 0) {
    d.ftCreationTime = platform::ToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    d.ftLastAccessTime = platform::ToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    d.ftLastWriteTime = platform::ToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) {
      d.nFileSizeLow = DWORD(uint64_t(st.st_size) & 0xFFFFFFFFu);
      d.nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
    }
  }
  std::strncpy(d.cFileName, name.c_str(), MAX_PATH - 1);
  return d;
}

bool IsShareOrDriveRoot(const fs::path& dir) {
  return platform::FullWindowsPath(platform::ToWindowsPath(dir) + "\\..") ==
         platform::FullWindowsPath(platform::ToWindowsPath(dir));
}

// ---- Drives ------------------------------------------------------------------------------
std::string DriveKey(char letter) { return std::string("Drive.") + char(std::toupper(letter)); }

fs::path DriveFolder(char letter) {
  return platform::MachineRoot::Path() / (std::string("drive_") + char(std::tolower(letter)));
}

UINT DeclaredDriveType(char letter) {
  std::string v = platform::MachineRoot::Setting(DriveKey(letter));
  return v.empty() ? 0 : UINT(std::strtoul(v.c_str(), nullptr, 10));
}

UINT DriveTypeOf(char letter) {
  UINT declared = DeclaredDriveType(letter);
  if (declared >= DRIVE_REMOVABLE) return declared;
  std::error_code ec;
  return fs::is_directory(DriveFolder(letter), ec) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

// The drive letter of a root text "X:\" or "X:" (current drive for NULL); 0 otherwise.
char RootLetter(LPCSTR root) {
  std::string r = root ? root : platform::CurrentDirectory().substr(0, 3);
  if (r.size() >= 2 && r[1] == ':' && std::isalpha(static_cast<unsigned char>(r[0])) &&
      (r.size() == 2 || (r.size() == 3 && (r[2] == '\\' || r[2] == '/'))))
    return char(std::tolower(static_cast<unsigned char>(r[0])));
  return 0;
}

// A share root "\\server\share\" that exists.
bool IsShareRoot(LPCSTR root) {
  if (!root || !(root[0] == '\\' && root[1] == '\\')) return false;
  std::string full = platform::FullWindowsPath(root);
  size_t a = full.find('\\', 2);
  if (a == std::string::npos) return false;
  size_t b = full.find('\\', a + 1);
  if (b != std::string::npos && b + 1 != full.size()) return false;
  fs::path p;
  std::error_code ec;
  return platform::MapPath(full, &p) == ERROR_SUCCESS && fs::is_directory(p, ec);
}

// ---- Copying -----------------------------------------------------------------------------
DWORD CopyContents(const fs::path& from, const fs::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return platform::ErrorFromErrno(errno);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    DWORD err = platform::ErrorFromErrno(errno);
    ::close(in);
    return err;
  }
  DWORD err = ERROR_SUCCESS;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) err = platform::ErrorFromErrno(errno);
      break;
    }
    // Each block is a step of the fault switch: a copy cut short leaves what it wrote so far.
    if (DWORD fault = platform::FileFaults::Hit()) err = fault;
    for (ssize_t done = 0; done < n && !err;) {
      ssize_t w = ::write(out, buf + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) err = platform::ErrorFromErrno(errno);
      else done += w;
    }
    if (err) break;
  }
  struct stat st;
  if (!err && ::fstat(in, &st) == 0) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  if (::close(out) != 0 && !err) err = platform::ErrorFromErrno(errno);
  ::close(in);
  return err;
}

}  // namespace

// ---- Searching -------------------------------------------------------------------------
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  fs::path pattern_path;
  if (!Map(lpFileName, &pattern_path, platform::kMapAllowWildcards)) return INVALID_HANDLE_VALUE;
  if (EndsWithSeparator(lpFileName)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const fs::path dir = pattern_path.parent_path();
  const std::string pattern = pattern_path.filename().string();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto state = std::make_unique<FindState>();
  std::vector<std::string> names;
  if (pattern.find_first_of("*?") == std::string::npos && pattern != "." && pattern != "..") {
    // One name: the mapping found the entry by it, in any case, when there is one.
    if (fs::symlink_status(pattern_path, ec).type() != fs::file_type::not_found && !ec) names.push_back(pattern);
  } else {
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (platform::MatchesWildcard(pattern, name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
      });
    });
    if (!IsShareOrDriveRoot(dir)) {
      if (platform::MatchesWildcard(pattern, "..")) names.insert(names.begin(), "..");
      if (platform::MatchesWildcard(pattern, ".")) names.insert(names.begin(), ".");
    }
  }
  for (const std::string& name : names) {
    fs::path p = name == "." ? dir : name == ".." ? dir.parent_path() : dir / name;
    state->matches.push_back(Describe(p, name));
  }
  if (state->matches.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *lpFindFileData = state->matches[0];
  state->next = 1;
  HANDLE h = state.get();
  FindTable& t = Finds();
  std::lock_guard<std::mutex> lock(t.mu);
  t.open[h] = std::move(state);
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  FindTable& t = Finds();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.open.find(hFindFile);
  if (it == t.open.end()) return Fail(ERROR_INVALID_HANDLE);
  FindState& s = *it->second;
  if (s.next >= s.matches.size()) return Fail(ERROR_NO_MORE_FILES);
  *lpFindFileData = s.matches[s.next++];
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  FindTable& t = Finds();
  std::lock_guard<std::mutex> lock(t.mu);
  if (t.open.erase(hFindFile) == 0) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

// ---- Attributes and folders ------------------------------------------------------------
DWORD GetFileAttributesA(LPCSTR lpFileName) {
  fs::path p;
  if (!Map(lpFileName, &p)) return INVALID_FILE_ATTRIBUTES;
  DWORD attrs = platform::ReadAttributes(p);
  if (attrs == INVALID_FILE_ATTRIBUTES) SetLastError(platform::MissingFileError(p));
  return attrs;
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  fs::path p;
  if (!Map(lpFileName, &p)) return FALSE;
  if (!Exists(p)) return Fail(platform::MissingFileError(p));
  if (!platform::WriteAttributes(p, dwFileAttributes)) return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  fs::path p;
  if (!Map(lpPathName, &p)) return FALSE;
  if (Exists(p)) return Fail(ERROR_ALREADY_EXISTS);
  if (::mkdir(p.c_str(), 0755) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(platform::ErrorFromErrno(errno));
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName) {
  fs::path p;
  if (!Map(lpPathName, &p)) return FALSE;
  DWORD attrs = platform::ReadAttributes(p);
  if (attrs == INVALID_FILE_ATTRIBUTES) return Fail(platform::MissingFileError(p));
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return Fail(ERROR_DIRECTORY);
  if (attrs & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  if (::rmdir(p.c_str()) != 0) return Fail(platform::ErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno));
  return TRUE;
}

// ---- Deleting, copying, moving ---------------------------------------------------------
BOOL DeleteFileA(LPCSTR lpFileName) {
  if (DWORD fault = platform::FileFaults::Hit()) return Fail(fault);
  fs::path p;
  if (!Map(lpFileName, &p)) return FALSE;
  DWORD attrs = platform::ReadAttributes(p);
  if (attrs == INVALID_FILE_ATTRIBUTES) return Fail(platform::MissingFileError(p));
  if (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return Fail(ERROR_ACCESS_DENIED);
  FileShareLock lock;
  if (!(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (DWORD err = lock.Acquire(p, FileShareLock::kDelete | FileShareLock::kDiscard, FileShareLock::kAll))
      return Fail(err);
  }
  if (::unlink(p.c_str()) != 0) return Fail(platform::ErrorFromErrno(errno));
  return TRUE;
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  if (DWORD fault = platform::FileFaults::Hit()) return Fail(fault);
  fs::path from, to;
  if (!Map(lpExistingFileName, &from) || !Map(lpNewFileName, &to)) return FALSE;
  DWORD from_attrs = platform::ReadAttributes(from);
  if (from_attrs == INVALID_FILE_ATTRIBUTES) return Fail(platform::MissingFileError(from));
  if (from_attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return Fail(ERROR_ACCESS_DENIED);
  DWORD to_attrs = platform::ReadAttributes(to);
  FileShareLock read_lock, write_lock;
  if (DWORD err = read_lock.Acquire(from, FileShareLock::kRead, FileShareLock::kRead)) return Fail(err);
  if (to_attrs != INVALID_FILE_ATTRIBUTES) {
    if (bFailIfExists) return Fail(ERROR_FILE_EXISTS);
    if (to_attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT))
      return Fail(ERROR_ACCESS_DENIED);
    if (DWORD err = write_lock.Acquire(to, FileShareLock::kWrite, 0)) return Fail(err);
  } else {
    std::error_code ec;
    if (!fs::is_directory(to.parent_path(), ec)) return Fail(ERROR_PATH_NOT_FOUND);
  }
  if (DWORD err = CopyContents(from, to)) return Fail(err);
  platform::WriteAttributes(to, from_attrs | FILE_ATTRIBUTE_ARCHIVE);
  return TRUE;
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (DWORD fault = platform::FileFaults::Hit()) return Fail(fault);
  if ((dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
  fs::path from, to;
  if (!Map(lpExistingFileName, &from) || !Map(lpNewFileName, &to)) return FALSE;
  DWORD from_attrs = platform::ReadAttributes(from);
  if (from_attrs == INVALID_FILE_ATTRIBUTES) return Fail(platform::MissingFileError(from));
  std::error_code ec;
  // Both files stay open until their share locks are gone: locks are kept by inode, and a file
  // made meanwhile must not take over the number of one that another replace removed while
  // its lock is still held.
  struct KeptOpen {
    int fd = -1;
    ~KeptOpen() {
      if (fd >= 0) ::close(fd);
    }
  } moved, replaced;
  moved.fd = ::open(from.c_str(), O_PATH | O_CLOEXEC);
  FileShareLock from_lock, to_lock;
  if (!(from_attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    if (DWORD err = from_lock.Acquire(from, FileShareLock::kDelete, FileShareLock::kAll)) return Fail(err);
  }
  if (Exists(to) && fs::equivalent(from, to, ec)) {
    // Same entry under another case: a rename to the name as the caller wrote it.
    to = to.parent_path() / std::string(platform::LastComponent(lpNewFileName));
  } else if (Exists(to)) {
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    DWORD to_attrs = platform::ReadAttributes(to);
    if ((to_attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) || (from_attrs & FILE_ATTRIBUTE_DIRECTORY))
      return Fail(ERROR_ACCESS_DENIED);
    // Kept open first, and locked again when another replace came between.
    for (;;) {
      replaced.fd = ::open(to.c_str(), O_PATH | O_CLOEXEC);
      if (DWORD err = to_lock.Acquire(to, FileShareLock::kDelete | FileShareLock::kDiscard, FileShareLock::kAll))
        return Fail(err);
      struct stat kept, now;
      if (replaced.fd < 0 || ::fstat(replaced.fd, &kept) != 0 || ::stat(to.c_str(), &now) != 0 ||
          (kept.st_dev == now.st_dev && kept.st_ino == now.st_ino))
        break;
      to_lock.Release();
      ::close(replaced.fd);
    }
  } else if (!fs::is_directory(to.parent_path(), ec)) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return TRUE;
  if (errno != EXDEV) return Fail(platform::ErrorFromErrno(errno));
  if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || (from_attrs & FILE_ATTRIBUTE_DIRECTORY))
    return Fail(ERROR_NOT_SAME_DEVICE);
  // Across volumes the source is deleted after the copy, which a loaded module's file refuses.
  FileShareLock discard_lock;
  if (DWORD err = discard_lock.Acquire(from, FileShareLock::kDelete | FileShareLock::kDiscard, FileShareLock::kAll))
    return Fail(err);
  if (DWORD err = CopyContents(from, to)) return Fail(err);
  platform::WriteAttributes(to, from_attrs);
  if (::unlink(from.c_str()) != 0) return Fail(platform::ErrorFromErrno(errno));
  return TRUE;
}

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

// ---- Path texts ------------------------------------------------------------------------
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string temp = platform::MachineRoot::Setting(
      "TempPath", "C:\\Documents and Settings\\" + platform::MachineRoot::UserName() + "\\Local Settings\\Temp\\");
  if (temp.empty() || temp.back() != '\\') temp += '\\';
  return CopyOut(temp, lpBuffer, nBufferLength);
}

DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
  std::string full = lpFileName ? platform::FullWindowsPath(lpFileName) : "";
  if (full.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  DWORD n = CopyOut(full, lpBuffer, nBufferLength);
  if (lpFilePart && n == full.size()) {
    size_t slash = full.find_last_of('\\');
    *lpFilePart = slash + 1 < full.size() ? lpBuffer + slash + 1 : nullptr;
  }
  return n;
}

DWORD GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
  fs::path p;
  if (!Map(lpszLongPath, &p)) return 0;
  if (!Exists(p)) {
    SetLastError(platform::MissingFileError(p));
    return 0;
  }
  return CopyOut(lpszLongPath, lpszShortPath, cchBuffer);
}

DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
  return GetShortPathNameA(lpszShortPath, lpszLongPath, cchBuffer);
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  return CopyOut(platform::CurrentDirectory(), lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName) return Fail(ERROR_INVALID_PARAMETER);
  if (DWORD err = platform::ChangeCurrentDirectory(lpPathName)) return Fail(err);
  return TRUE;
}

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyOut("C:\\WINDOWS", lpBuffer, uSize); }

UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyOut("C:\\WINDOWS\\system32", lpBuffer, uSize); }

// ---- Drives ----------------------------------------------------------------------------
DWORD GetLogicalDrives() {
  DWORD mask = 0;
  for (char c = 'a'; c <= 'z'; ++c)
    if (DriveTypeOf(c) != DRIVE_NO_ROOT_DIR) mask |= 1u << (c - 'a');
  return mask;
}

DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string all;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) all += std::string(1, char('A' + i)) + ":\\" + '\0';
  if (!lpBuffer || nBufferLength < all.size() + 1) return DWORD(all.size() + 1);
  std::memcpy(lpBuffer, all.data(), all.size());
  lpBuffer[all.size()] = 0;
  return DWORD(all.size());
}

UINT GetDriveTypeA(LPCSTR lpRootPathName) {
  if (char letter = RootLetter(lpRootPathName)) return DriveTypeOf(letter);
  return IsShareRoot(lpRootPathName) ? DRIVE_REMOTE : DRIVE_NO_ROOT_DIR;
}

BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
  std::string label, fs_name = "NTFS";
  DWORD serial;
  if (char letter = RootLetter(lpRootPathName)) {
    UINT type = DriveTypeOf(letter);
    if (type == DRIVE_NO_ROOT_DIR) return Fail(ERROR_PATH_NOT_FOUND);
    std::error_code ec;
    if (!fs::is_directory(DriveFolder(letter), ec)) return Fail(ERROR_NOT_READY);
    label = platform::MachineRoot::Setting(DriveKey(letter) + ".Label");
    if (type == DRIVE_CDROM) fs_name = "CDFS";
    serial = 0x1C2D3E00u + DWORD(std::toupper(letter));
  } else if (IsShareRoot(lpRootPathName)) {
    serial = 0x5E4D3C00u;
  } else {
    return Fail(lpRootPathName && EndsWithSeparator(lpRootPathName) ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
  }
  if ((lpVolumeNameBuffer && nVolumeNameSize <= label.size()) ||
      (lpFileSystemNameBuffer && nFileSystemNameSize <= fs_name.size()))
    return Fail(ERROR_MORE_DATA);
  if (lpVolumeNameBuffer) std::memcpy(lpVolumeNameBuffer, label.c_str(), label.size() + 1);
  if (lpFileSystemNameBuffer) std::memcpy(lpFileSystemNameBuffer, fs_name.c_str(), fs_name.size() + 1);
  if (lpVolumeSerialNumber) *lpVolumeSerialNumber = serial;
  if (lpMaximumComponentLength) *lpMaximumComponentLength = 255;
  if (lpFileSystemFlags)
    *lpFileSystemFlags = fs_name == "CDFS" ? (FILE_CASE_SENSITIVE_SEARCH | FILE_READ_ONLY_VOLUME)
                                           : (FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES |
                                              FILE_UNICODE_ON_DISK | FILE_PERSISTENT_ACLS);
  return TRUE;
}

// ---- Open files ------------------------------------------------------------------------
namespace {

class FileObject : public platform::KernelObject {
 public:
  const char* Kind() const override { return "File"; }
  platform::OpenFile file;
  unsigned access = 0;
};

std::shared_ptr<FileObject> LookupFile(HANDLE h) { return platform::Kernel::LookupAs<FileObject>(h); }

// A 64-bit result the Win32 way: the low half returned, the high half in *high; `failure`
// with the last error set when `err` is not 0.
DWORD LowHalf(DWORD err, uint64_t value, DWORD* high, DWORD failure) {
  if (err) {
    SetLastError(err);
    return failure;
  }
  if (high) *high = DWORD(value >> 32);
  SetLastError(ERROR_SUCCESS);
  return DWORD(value & 0xFFFFFFFFu);
}

unsigned AccessBits(DWORD desired) {
  unsigned bits = 0;
  if (desired & (GENERIC_READ | GENERIC_ALL)) bits |= FileShareLock::kRead;
  if (desired & (GENERIC_WRITE | GENERIC_ALL)) bits |= FileShareLock::kWrite;
  if (desired & (DELETE | GENERIC_ALL)) bits |= FileShareLock::kDelete;
  return bits;
}

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD, HANDLE) {
  if (DWORD fault = platform::FileFaults::Hit()) {
    SetLastError(fault);
    return INVALID_HANDLE_VALUE;
  }
  if (!lpFileName || dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  fs::path p;
  if (!Map(lpFileName, &p)) return INVALID_HANDLE_VALUE;
  const bool existed = Exists(p);
  if (!existed && dwCreationDisposition != OPEN_EXISTING && dwCreationDisposition != TRUNCATE_EXISTING &&
      platform::FileFaults::DeniesNewFile(lpFileName)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  auto obj = std::make_shared<FileObject>();
  obj->access = AccessBits(dwDesiredAccess);
  DWORD err = obj->file.Open(lpFileName, obj->access, dwShareMode & FileShareLock::kAll,
                             platform::OpenFile::Disposition(dwCreationDisposition));
  if (err) {
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = platform::Kernel::Insert(obj);
  SetLastError(existed && (dwCreationDisposition == OPEN_ALWAYS || dwCreationDisposition == CREATE_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPVOID) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto f = LookupFile(hFile);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!(f->access & FileShareLock::kRead)) return Fail(ERROR_ACCESS_DENIED);
  uint32_t done = 0;
  if (DWORD err = f->file.Read(lpBuffer, nNumberOfBytesToRead, &done)) return Fail(err);
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten, LPVOID) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  if (DWORD fault = platform::FileFaults::Hit()) return Fail(fault);
  auto f = LookupFile(hFile);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!(f->access & FileShareLock::kWrite)) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD err = f->file.Write(lpBuffer, nNumberOfBytesToWrite)) return Fail(err);
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto f = LookupFile(hFile);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is a signed 32-bit value, as on Windows.
  int64_t distance = lpDistanceToMoveHigh
                         ? int64_t((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) | uint32_t(lDistanceToMove))
                         : int64_t(lDistanceToMove);
  uint64_t pos = 0;
  DWORD err = f->file.Seek(distance, int(dwMoveMethod), &pos);
  return LowHalf(err, pos, reinterpret_cast<DWORD*>(lpDistanceToMoveHigh), INVALID_SET_FILE_POINTER);
}

BOOL SetEndOfFile(HANDLE hFile) {
  if (DWORD fault = platform::FileFaults::Hit()) return Fail(fault);
  auto f = LookupFile(hFile);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  uint64_t pos = 0;
  if (DWORD err = f->file.Seek(0, FILE_CURRENT, &pos)) return Fail(err);
  if (DWORD err = f->file.SetSize(pos)) return Fail(err);
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = LookupFile(hFile);
  uint64_t size = 0;
  DWORD err = f ? f->file.Size(&size) : ERROR_INVALID_HANDLE;
  return LowHalf(err, size, lpFileSizeHigh, INVALID_FILE_SIZE);
}

BOOL FlushFileBuffers(HANDLE hFile) {
  if (DWORD fault = platform::FileFaults::Hit()) return Fail(fault);
  auto f = LookupFile(hFile);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (DWORD err = f->file.Flush()) return Fail(err);
  return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
  auto f = LookupFile(hFile);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (DWORD err = f->file.GetTimes(lpCreationTime, lpLastAccessTime, lpLastWriteTime)) return Fail(err);
  return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
  auto f = LookupFile(hFile);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!(f->access & FileShareLock::kWrite)) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD err = f->file.SetTimes(lpLastAccessTime, lpLastWriteTime)) return Fail(err);
  return TRUE;
}
