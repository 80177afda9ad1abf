// Windows paths of the simulated machine and the Linux files behind them. "C:\x" lives at
// ROOT/drive_c/x, "\\server\share\x" at ROOT/unc/server/share/x. Every stand-in that takes a
// Windows path (files, processes, modules, message stores) maps it here and nowhere else.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/win/WinTypes.h"

namespace platform {

// Options of MapPath.
enum MapPathFlags : unsigned {
  kMapPlain = 0,
  // "*" and "?" are allowed in the last component (a FindFirstFile pattern).
  kMapAllowWildcards = 1,
};

// Maps `windows_path` (absolute, drive-relative or relative to the current directory; "\" or
// "/" as separators) to the Linux path of its file in the machine root and stores it in *out.
// Components are looked up ignoring letter case; an existing file or folder keeps the case it
// has on disk, the rest keep the case given. Whether the file itself exists is not checked.
// Returns ERROR_SUCCESS, or on failure leaves *out empty and returns:
//   ERROR_PATH_NOT_FOUND (3)   empty path, or a drive the machine does not have;
//   ERROR_ACCESS_DENIED (5)    ".." above a drive or share root, or a symbolic link that
//                              leads out of the machine root (never followed);
//   ERROR_BAD_NETPATH (53)     "\\server\..." with a server the machine does not know;
//   ERROR_BAD_NET_NAME (67)    a share the server does not have;
//   ERROR_INVALID_NAME (123)   a character Windows forbids in names (< > : " | ? * or a
//                              control character; wildcards only with kMapAllowWildcards);
//   ERROR_BAD_PATHNAME (161)   "\\server" without a share.
DWORD MapPath(std::string_view windows_path, std::filesystem::path* out, unsigned flags = kMapPlain);

// The Windows path of a Linux path inside the machine root ("X:\..." for ROOT/drive_x/...,
// "\\server\share\..." for ROOT/unc/server/share/...), or "" when it lies elsewhere.
std::string ToWindowsPath(const std::filesystem::path& linux_path);

// The absolute, normalised Windows form of `windows_path` as GetFullPathName gives it:
// resolved against the current directory, "/" turned into "\", "." and ".." applied (".."
// stops at the drive or share root, as on Windows). Text only: nothing is looked up.
// Returns "" for an empty or malformed path.
std::string FullWindowsPath(std::string_view windows_path);

// The current directory of this process ("C:\..." without a trailing "\" except at a drive
// root). It starts as the Windows form of the Linux working directory when that lies in the
// machine root (so a process started in a mapped folder begins there), else "C:\".
std::string CurrentDirectory();
// Sets the current directory; the folder must exist. Returns ERROR_SUCCESS or the error code
// (2, 3, 5, 53, 67, 123, or ERROR_DIRECTORY 267 for a file).
DWORD ChangeCurrentDirectory(std::string_view windows_path);

// Windows name comparison: ASCII letters compare without regard to case.
bool NamesEqual(std::string_view a, std::string_view b);
// Windows wildcard match of one file name: "*" any run, "?" one character, case ignored;
// "*.*" matches every name, with or without a dot.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace platform
