// VerInstallFileA over the Win32 file stand-ins: a temporary copy beside the target, the
// version, write-protection and in-use checks, then the swap.
#include "platform/win/WinVersion.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/win/FileShareLock.h"
#include "platform/win/FileSupport.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinThreads.h"

namespace {

std::atomic<DWORD> g_forcedResult{0};

const char kVersionMarker[] = "ZB-FILEVERSION:";

std::string JoinPath(LPCSTR folder, LPCSTR name) {
  std::string path = folder ? folder : "";
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + (name ? name : "");
}

bool Exists(const std::string& windowsPath) { return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A free name "VERxxxx.tmp" in the folder.
std::string TemporaryName(LPCSTR folder) {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    char name[16];
    std::snprintf(name, sizeof(name), "VER%04X.tmp", (counter++ + unsigned(GetCurrentProcessId())) & 0xFFFF);
    std::string path = JoinPath(folder, name);
    if (!Exists(path)) return path;
  }
}

// Whether an open or a loaded module anywhere in the machine keeps the file from being deleted.
bool InUse(const std::string& windowsPath) {
  std::filesystem::path mapped;
  if (platform::MapPath(windowsPath, &mapped) != ERROR_SUCCESS) return false;
  platform::FileShareLock lock;
  const DWORD err = lock.Acquire(mapped, platform::FileShareLock::kDelete | platform::FileShareLock::kDiscard,
                                 platform::FileShareLock::kAll);
  return err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED;
}

// Leaves the temporary file for the caller and reports its name.
DWORD KeepTemporary(DWORD result, const std::string& tempPath, LPSTR szTmpFile, UINT* puTmpFileLen) {
  std::string name(platform::LastComponent(tempPath));
  result |= VIF_TEMPFILE;
  if (puTmpFileLen) {
    if (!szTmpFile || *puTmpFileLen <= name.size()) {
      *puTmpFileLen = UINT(name.size() + 1);
      return result | VIF_BUFFTOOSMALL;
    }
    std::memcpy(szTmpFile, name.c_str(), name.size() + 1);
    *puTmpFileLen = UINT(name.size() + 1);
  }
  return result;
}

bool IsNewer(DWORD ms1, DWORD ls1, DWORD ms2, DWORD ls2) { return ms1 > ms2 || (ms1 == ms2 && ls1 > ls2); }

}  // namespace

DWORD VerInstallFileA(DWORD uFlags, LPCSTR szSrcFileName, LPCSTR szDestFileName, LPCSTR szSrcDir, LPCSTR szDestDir,
                      LPCSTR /*szCurDir*/, LPSTR szTmpFile, UINT* puTmpFileLen) {
  if (DWORD forced = g_forcedResult.load()) return forced;
  const std::string source = JoinPath(szSrcDir, szSrcFileName);
  const std::string target = JoinPath(szDestDir, szDestFileName);
  DWORD sourceAttributes = GetFileAttributesA(source.c_str());
  if (sourceAttributes == INVALID_FILE_ATTRIBUTES || (sourceAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return VIF_CANNOTREADSRC;

  const std::string temp = TemporaryName(szDestDir);
  if (!CopyFileA(source.c_str(), temp.c_str(), TRUE)) {
    DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return VIF_SHARINGVIOLATION;
    if (error == ERROR_DISK_FULL) return VIF_OUTOFSPACE;
    return VIF_CANNOTCREATE;
  }
  SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);

  DWORD targetAttributes = GetFileAttributesA(target.c_str());
  if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
    DWORD checks = 0;
    DWORD srcMS = 0, srcLS = 0, dstMS = 0, dstLS = 0;
    if (!(uFlags & VIFF_FORCEINSTALL) && platform::ReadFileVersion(source, &srcMS, &srcLS) &&
        platform::ReadFileVersion(target, &dstMS, &dstLS) && IsNewer(dstMS, dstLS, srcMS, srcLS))
      checks |= VIF_SRCOLD;
    if (targetAttributes & FILE_ATTRIBUTE_READONLY) checks |= VIF_WRITEPROT;
    if (InUse(target)) checks |= VIF_FILEINUSE;
    if (checks) return KeepTemporary(checks, temp, szTmpFile, puTmpFileLen);
    if (!DeleteFileA(target.c_str())) return KeepTemporary(VIF_CANNOTDELETE, temp, szTmpFile, puTmpFileLen);
  }
  if (!MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temp.c_str());
    return VIF_CANNOTRENAME;
  }
  return 0;
}

namespace platform {

bool ReadFileVersion(const std::string& windowsPath, DWORD* versionMS, DWORD* versionLS) {
  std::filesystem::path mapped;
  if (MapPath(windowsPath, &mapped) != ERROR_SUCCESS) return false;
  std::ifstream in(mapped, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A program of ours holds the bare marker text of this reader too; the first marker that is
  // followed by a number is the version.
  for (size_t at = bytes.find(kVersionMarker); at != std::string::npos; at = bytes.find(kVersionMarker, at + 1)) {
    unsigned parts[4] = {0, 0, 0, 0};
    if (std::sscanf(bytes.c_str() + at + sizeof(kVersionMarker) - 1, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2],
                    &parts[3]) < 1)
      continue;
    *versionMS = DWORD((parts[0] & 0xFFFF) << 16 | (parts[1] & 0xFFFF));
    *versionLS = DWORD((parts[2] & 0xFFFF) << 16 | (parts[3] & 0xFFFF));
    return true;
  }
  return false;
}

void SetVerInstallResult(DWORD result) { g_forcedResult.store(result); }

}  // namespace platform

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  DWORD ms = 0, ls = 0;
  if (!lptstrFilename || !Exists(lptstrFilename)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (!platform::ReadFileVersion(lptstrFilename, &ms, &ls)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return DWORD(sizeof(VS_FIXEDFILEINFO));
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  DWORD ms = 0, ls = 0;
  if (!lpData || dwLen < sizeof(VS_FIXEDFILEINFO)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (!lptstrFilename || !Exists(lptstrFilename)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!platform::ReadFileVersion(lptstrFilename, &ms, &ls)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  VS_FIXEDFILEINFO info{};
  info.dwSignature = 0xFEEF04BD;
  info.dwStrucVersion = 0x00010000;
  info.dwFileVersionMS = info.dwProductVersionMS = ms;
  info.dwFileVersionLS = info.dwProductVersionLS = ls;
  std::memcpy(lpData, &info, sizeof(info));
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
  if (!pBlock || !lpSubBlock || std::strcmp(lpSubBlock, "\\") != 0 || !lplpBuffer) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  *lplpBuffer = const_cast<LPVOID>(pBlock);
  if (puLen) *puLen = UINT(sizeof(VS_FIXEDFILEINFO));
  return TRUE;
}
