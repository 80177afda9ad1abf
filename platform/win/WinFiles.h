// Win32 files, folders and drives of the simulated machine. Paths are Windows paths mapped
// into the machine root (platform/win/PathMap.h); failures return FALSE (or the documented
// failure value) and set the thread's last error to the Windows code.
#pragma once

#include "platform/win/WinErrors.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinTypes.h"

#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif

// ---- Attributes ------------------------------------------------------------------------
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400

// ---- Drives ----------------------------------------------------------------------------
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001
#define FILE_CASE_PRESERVED_NAMES 0x00000002
#define FILE_UNICODE_ON_DISK 0x00000004
#define FILE_PERSISTENT_ACLS 0x00000008
#define FILE_READ_ONLY_VOLUME 0x00080000

// ---- Moving ----------------------------------------------------------------------------
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004  // not supported: ERROR_INVALID_PARAMETER
#define MOVEFILE_WRITE_THROUGH 0x00000008

// ---- Searching -------------------------------------------------------------------------
typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];  // always empty: the machine has no 8.3 names
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;

// Starts a search of the folder of lpFileName for the names that match its last component
// ("*" and "?"; case ignored). The matches are taken when the search starts, sorted by name
// ignoring case, "." and ".." first in folders below a drive or share root. No match:
// INVALID_HANDLE_VALUE with 2 (no name matches; also for a path ending in "\"), 3 (no such
// folder), 53/67 (unknown server or share), 5 (refused path).
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
// The next match; FALSE with ERROR_NO_MORE_FILES (18) after the last.
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
// Ends a search; FALSE with ERROR_INVALID_HANDLE for a handle that is not an open search.
BOOL FindClose(HANDLE hFindFile);
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA

// ---- Attributes and folders ------------------------------------------------------------
// INVALID_FILE_ATTRIBUTES with 2 (missing file), 3 (missing folder), 53, 67, 5, 123.
DWORD GetFileAttributesA(LPCSTR lpFileName);
// Sets READONLY, HIDDEN, SYSTEM, ARCHIVE, TEMPORARY (NORMAL alone clears them). As on Windows,
// a file open without sharing may still have its attributes set.
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
// 183 when a file or folder of that name exists, 3 when the parent folder is missing.
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Only an empty folder: 145 when it has entries, 267 for a file, 5 when read-only.
BOOL RemoveDirectoryA(LPCSTR lpPathName);
#define GetFileAttributes GetFileAttributesA
#define SetFileAttributes SetFileAttributesA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA

// ---- Deleting, copying, moving ---------------------------------------------------------
// 2/3 missing, 5 for a folder or a read-only file, 32 while another open denies deleting.
BOOL DeleteFileA(LPCSTR lpFileName);
// Copies contents, attributes and last-write time. 80 (ERROR_FILE_EXISTS) when the target
// exists and bFailIfExists is set; 5 for a read-only target or a folder; 32 while an open
// elsewhere denies reading the source or holds the target.
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
// Renames or moves a file or folder (a case-only rename included). 183 when the target exists
// and MOVEFILE_REPLACE_EXISTING is not given; 5 when a replaced target is read-only or a
// folder; 32 while an open denies deleting the source or the target.
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
#define DeleteFile DeleteFileA
#define CopyFile CopyFileA
#define MoveFile MoveFileA
#define MoveFileEx MoveFileExA

// ---- Path texts ------------------------------------------------------------------------
// Functions that fill a buffer return the length stored (without the zero) or, when the
// buffer is too small, the size needed including the zero, leaving the buffer alone.

// The user's temporary folder with a trailing "\" (machine setting "TempPath", default
// "C:\Documents and Settings\<user>\Local Settings\Temp\").
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// The absolute form of a path (text only); *lpFilePart, when given, points at its last
// component inside lpBuffer (NULL when the path ends in "\"). 0 with 123 for an empty path.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
// The machine has no 8.3 names: the path as given when it exists; 0 with 2/3 when it does not.
DWORD GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
// "C:\WINDOWS" and "C:\WINDOWS\system32".
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
#define GetTempPath GetTempPathA
#define GetFullPathName GetFullPathNameA
#define GetShortPathName GetShortPathNameA
#define GetLongPathName GetLongPathNameA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetWindowsDirectory GetWindowsDirectoryA
#define GetSystemDirectory GetSystemDirectoryA

// ---- Drives ----------------------------------------------------------------------------
// A drive X exists when ROOT/drive_x exists or the machine setting "Drive.X" declares its
// type (DRIVE_* number; e.g. "Drive.D=5" for a CD drive, which has no disc while its folder
// is missing). Undeclared drives are fixed. "Drive.X.Label" names the volume.

// "C:\", "D:\", ... each followed by a zero, then a final zero; the length without the
// final zero, or the size needed (as above).
DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer);
DWORD GetLogicalDrives();
// Type of "X:\" ("X:" too; NULL for the current drive), or of a share root
// "\\server\share\" (DRIVE_REMOTE); DRIVE_NO_ROOT_DIR for anything else.
UINT GetDriveTypeA(LPCSTR lpRootPathName);
// Label, serial number, name length, flags and file system name ("NTFS", "CDFS" for CD
// drives) of a drive or share root. 21 (ERROR_NOT_READY) for a drive without its medium, 3
// for a drive the machine does not have; 234 when a buffer is too small.
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);
#define GetLogicalDriveStrings GetLogicalDriveStringsA
#define GetDriveType GetDriveTypeA
#define GetVolumeInformation GetVolumeInformationA

// ---- Open files ------------------------------------------------------------------------
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_ALL 0x10000000u
#ifndef DELETE
#define DELETE 0x00010000u
#endif
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif

// Opens a file (folders are refused with 5) with the access and share mode given; the share
// modes hold across processes (32 on a clash). OPEN_ALWAYS and CREATE_ALWAYS on an existing
// file succeed with the last error ERROR_ALREADY_EXISTS. Other failures: 2/3 missing, 80
// exists (CREATE_NEW), 5 read-only for writing, and the path codes of FindFirstFileA. The
// handle is closed with CloseHandle.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
#define CreateFile CreateFileA
// lpOverlapped must be NULL. 5 reading a handle opened without read access (or writing one
// without write access); 6 for a handle that is not an open file.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPVOID lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPVOID lpOverlapped);
// The new position's low 32 bits (high ones in *lpDistanceToMoveHigh when given), or
// INVALID_SET_FILE_POINTER with 131 before the start.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL SetEndOfFile(HANDLE hFile);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL FlushFileBuffers(HANDLE hFile);
BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime);
// The creation time cannot be changed and is ignored.
BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime);
