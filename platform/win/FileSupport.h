// Pieces shared by the file stand-ins (the Win32 file functions, OpenFile, the class
// library's files): Windows attributes and times of mapped files, and Linux errors as Win32
// codes.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/win/WinTypes.h"

namespace platform {

// The Windows attributes of a mapped file (FILE_ATTRIBUTE_*), or INVALID_FILE_ATTRIBUTES when
// it does not exist. READONLY is the missing owner-write bit; HIDDEN, SYSTEM and ARCHIVE are
// kept in an extended attribute (a file without one counts as ARCHIVE); a file with none of
// them is NORMAL. A symbolic link is reported as a reparse point and not followed.
DWORD ReadAttributes(const std::filesystem::path& p);
// Stores `attributes` (READONLY, HIDDEN, SYSTEM, ARCHIVE; NORMAL clears them). FALSE when the
// file does not exist or cannot be changed.
bool WriteAttributes(const std::filesystem::path& p, DWORD attributes);

// Unix seconds and nanoseconds as a FILETIME, and back.
FILETIME ToFileTime(int64_t unix_seconds, int64_t nanoseconds);
void FromFileTime(const FILETIME& ft, int64_t* unix_seconds, int64_t* nanoseconds);

// The Win32 code of a Linux errno value.
DWORD ErrorFromErrno(int error);
// The code of a mapped path that does not exist: ERROR_FILE_NOT_FOUND when its folder
// exists, else ERROR_PATH_NOT_FOUND.
DWORD MissingFileError(const std::filesystem::path& p);

// The last component of a Windows path as the caller wrote it ("" after a trailing "\").
std::string_view LastComponent(std::string_view windows_path);

}  // namespace platform
