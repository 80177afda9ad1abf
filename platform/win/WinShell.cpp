/*
 * Looks up the current user's shell folders in the registry and keeps shell links as text files.
 * Windows paths go through platform::MapPath to a host path before the disk is touched.
 * WriteShellLink and ReadShellLink share the header line and the "Target=" and "Description="
 * prefixes, so a change of format has to be made in both.
 */
#include "platform/win/WinShell.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/PathMap.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinRegistry.h"

namespace {

const char kLinkHeader[] = "[ZB-SHELL-LINK]";

// Gives the registry value name for a folder id; an id outside these three gives null, which the
// caller turns into FALSE.
const char* ShellFolderName(int csidl) {
  switch (csidl) {
    case CSIDL_PROGRAMS: return "Programs";
    case CSIDL_STARTMENU: return "Start Menu";
    case CSIDL_DESKTOPDIRECTORY: return "Desktop";
    default: return nullptr;
  }
}

}  // namespace

BOOL SHGetSpecialFolderPathA(HWND, LPSTR lpszPath, int csidl, BOOL fCreate) {
  const char* name = ShellFolderName(csidl);
  if (name == nullptr || lpszPath == nullptr) return FALSE;
  HKEY key = NULL;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_READ, &key) != ERROR_SUCCESS) {
    return FALSE;
  }
  char value[MAX_PATH] = {};
  // One byte less than the zeroed buffer, so the value ends in a zero even if the stored data has
  // none.
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  const LONG result = RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<LPBYTE>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ || value[0] == 0) return FALSE;
  // Trailing backslashes go, but a root of three characters keeps its own: "C:\Work\" becomes
  // "C:\Work" and "C:\" stays.
  std::string folder = value;
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  if (fCreate) {
    std::filesystem::path mapped;
    if (platform::MapPath(folder, &mapped) != ERROR_SUCCESS) return FALSE;
    std::error_code error;
    std::filesystem::create_directories(mapped, error);
  }
  // The caller's buffer must hold MAX_PATH characters, since strncpy fills the unused rest with
  // zeros.
  std::strncpy(lpszPath, folder.c_str(), MAX_PATH - 1);
  lpszPath[MAX_PATH - 1] = 0;
  return TRUE;
}

namespace platform {

bool WriteShellLink(const std::string& linkPath, const std::string& target, const std::string& description) {
  std::filesystem::path mapped;
  const DWORD error = MapPath(linkPath, &mapped);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  std::ofstream out(mapped, std::ios::binary | std::ios::trunc);
  if (!out) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  out << kLinkHeader << "\r\nTarget=" << target << "\r\nDescription=" << description << "\r\n";
  return bool(out);
}

bool ReadShellLink(const std::string& linkPath, std::string* target, std::string* description) {
  std::filesystem::path mapped;
  if (MapPath(linkPath, &mapped) != ERROR_SUCCESS) return false;
  std::ifstream in(mapped, std::ios::binary);
  std::string line;
  // A file that did not open fails here too, as getline then reads nothing. Only the start of the
  // line is compared, so the CR left before the line feed does not matter.
  if (!std::getline(in, line) || line.rfind(kLinkHeader, 0) != 0) return false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // 7 and 12 are the lengths of the prefixes, so a further "=" stays in the value. Either
    // pointer may be null, and a missing line leaves its output as it was.
    if (line.rfind("Target=", 0) == 0 && target) *target = line.substr(7);
    if (line.rfind("Description=", 0) == 0 && description) *description = line.substr(12);
  }
  return true;
}

}  // namespace platform
