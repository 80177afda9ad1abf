// The shell's special folders and shell links. A link is kept as a small text file at its
// path ("[ZB-SHELL-LINK]", then "Target=" and "Description=" lines) that ReadShellLink, and
// so a test or the desktop, can read back.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_STARTMENU 0x000b

// The folder of the current user's shell folder (from HKCU "...\Explorer\Shell Folders"),
// without a trailing "\". With fCreate the folder is made when missing. FALSE when the
// folder is not known.
BOOL SHGetSpecialFolderPathA(HWND hwndOwner, LPSTR lpszPath, int csidl, BOOL fCreate);
#define SHGetSpecialFolderPath SHGetSpecialFolderPathA

namespace platform {

// Writes the link file (replacing one there); false with the last error set when it cannot.
bool WriteShellLink(const std::string& linkPath, const std::string& target, const std::string& description);
// Reads a link file back; false when there is none or it is not a link.
bool ReadShellLink(const std::string& linkPath, std::string* target, std::string* description);

}  // namespace platform
