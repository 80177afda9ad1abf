// File installation with version checks (VerInstallFileA) on the simulated machine. A file's
// version is a marker in its bytes, "ZB-FILEVERSION:" followed by "a.b.c.d" (any program or
// library of ours can carry it as a string); a file without one has no version.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// ---- VerInstallFile ----------------------------------------------------------------------
#define VIFF_FORCEINSTALL 0x0001
#define VIFF_DONTDELETEOLD 0x0002

#define VIF_TEMPFILE 0x00000001L
#define VIF_MISMATCH 0x00000002L
#define VIF_SRCOLD 0x00000004L
#define VIF_DIFFLANG 0x00000008L
#define VIF_DIFFCODEPG 0x00000010L
#define VIF_DIFFTYPE 0x00000020L
#define VIF_WRITEPROT 0x00000040L
#define VIF_FILEINUSE 0x00000080L
#define VIF_OUTOFSPACE 0x00000100L
#define VIF_ACCESSVIOLATION 0x00000200L
#define VIF_SHARINGVIOLATION 0x00000400L
#define VIF_CANNOTCREATE 0x00000800L
#define VIF_CANNOTDELETE 0x00001000L
#define VIF_CANNOTRENAME 0x00002000L
#define VIF_CANNOTDELETECUR 0x00004000L
#define VIF_OUTOFMEMORY 0x00008000L
#define VIF_CANNOTREADSRC 0x00010000L
#define VIF_CANNOTREADDST 0x00020000L
#define VIF_BUFFTOOSMALL 0x00040000L

// Installs szSrcDir\szSrcFileName as szDestDir\szDestFileName. The source is first copied to a
// temporary file "VER*.tmp" in the target folder (contents, attributes and last-write time).
// When a target exists, the copy stops there, leaving the temporary file (VIF_TEMPFILE, its
// name in szTmpFile), when the target's version is newer than the source's (VIF_SRCOLD; both
// need a version, and VIFF_FORCEINSTALL overrides), when the target is read-only
// (VIF_WRITEPROT) or while an open anywhere in the machine denies deleting it (VIF_FILEINUSE).
// Otherwise the target is replaced and the result is 0. Other results: VIF_CANNOTREADSRC (no
// readable source), VIF_SHARINGVIOLATION (the source is held), VIF_CANNOTCREATE (no temporary
// file), VIF_CANNOTDELETE, VIF_CANNOTRENAME, VIF_BUFFTOOSMALL (szTmpFile too small for the
// name; *puTmpFileLen gets the size needed). szCurDir (may be NULL) is not used.
DWORD VerInstallFileA(DWORD uFlags, LPCSTR szSrcFileName, LPCSTR szDestFileName, LPCSTR szSrcDir, LPCSTR szDestDir,
                      LPCSTR szCurDir, LPSTR szTmpFile, UINT* puTmpFileLen);
#define VerInstallFile VerInstallFileA

// ---- Version information -------------------------------------------------------------------
// A file's version information holds only the fixed part, read from its version marker; the
// root block "\\" is the one query answered. No marker: 0 / FALSE with
// ERROR_RESOURCE_TYPE_NOT_FOUND; no file: ERROR_FILE_NOT_FOUND.
typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);
#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA

namespace platform {

// The version marker of a file at a Windows path: true with the four parts packed as
// (a << 16 | b, c << 16 | d); false for a missing file or one without a marker.
bool ReadFileVersion(const std::string& windowsPath, DWORD* versionMS, DWORD* versionLS);

// Test switch of this process: every VerInstallFileA call answers `result` without touching a
// file (0 turns the switch off).
void SetVerInstallResult(DWORD result);

}  // namespace platform
