// User name, Windows version, the process list through the process-status library, and the
// network disk resources.
#include "corelib/CSystemInfo.h"

#include <cstring>

#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinMemory.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinSystem.h"
#include "platform/win/WinWindows.h"

namespace {

// Gathers facts from Windows and hands them back through out-parameters or arrays, with FALSE as
// the sign of failure. Most members also leave the reason in m_Status; the two static window tests
// have no object and so leave none. Network entries go into m_NetResources or a parent's
// m_Children, and a second pass over a container is a recursive call. The process questions form a
// chain: IsProcessRunning and IsSecondInstance ask CountProcesses, which asks GetProcessList,
// which picks the reader for the platform. PSAPI functions are looked up at run time, so their
// library must stay loaded until the last call through the pointers.
typedef BOOL (*EnumProcessesProc)(DWORD* pProcessIds, DWORD cb, DWORD* pBytesReturned);
typedef BOOL (*EnumProcessModulesProc)(HANDLE hProcess, HMODULE* phModules, DWORD cb, LPDWORD pcbNeeded);
typedef DWORD (*GetModuleFileNameExAProc)(HANDLE hProcess, HMODULE hModule, LPSTR pszFileName, DWORD nSize);

const DWORD kNetBufferSize = 0x4000;
// In bytes, not IDs: 1024 bytes hold 256 four-byte process IDs in the first attempt.
const DWORD kFirstIdBufferSize = 1024;

// Loads a library of the system folder by its full path, so that a file of the same name in
// the program's or the current folder is never taken instead.
HMODULE LoadSystemLibrary(LPCTSTR pszName) {
  char szFolder[MAX_PATH] = {0};
  UINT nLength = GetSystemDirectoryA(szFolder, MAX_PATH);
  // GetSystemDirectoryA returns 0 on failure and the size it needs when the buffer is too small,
  // so a result of MAX_PATH or more means szFolder holds no usable path.
  if (nLength == 0 || nLength >= MAX_PATH) return NULL;
  CString strPath = szFolder;
  AddTrailingBackslash(strPath);
  strPath += pszName;
  return LoadLibraryA(strPath);
}

// The file-name part of a path: the text after its last "\".
CString FileNamePart(const CString& strPath) { return strPath.Mid(strPath.ReverseFind('\\') + 1); }

}  // namespace

CSystemInfo::CSystemInfo() {}

CSystemInfo::~CSystemInfo() { m_NetResources.RemoveAll(); }

// Entries are appended and the target list is never emptied here, so a caller that wants a fresh
// list clears it first. FALSE does not mean that nothing was added: entries read before an error
// stay in the list.
BOOL CSystemInfo::EnumNetworkResources(LPNETRESOURCEA pContainer, CNetResource* pParent, BOOL bOneMoreLevel) {
  HANDLE hEnum = NULL;
  DWORD dwResult = WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, pContainer, &hEnum);
  // No enumeration was opened, so there is no handle to close and no buffer to free yet.
  if (dwResult != NO_ERROR) {
    m_Status.AddWin32Error(dwResult);
    return FALSE;
  }
  CIndexedArray<CNetResource>& target = pParent != NULL ? pParent->m_Children : m_NetResources;

  BYTE* pBuffer = new BYTE[kNetBufferSize];
  BOOL bResult = TRUE;
  for (;;) {
    memset(pBuffer, 0, kNetBufferSize);
    // The count and the size are both in and out values, so they are set again before each call. A
    // count of -1 asks for as many entries as fit into the buffer.
    DWORD dwCount = (DWORD)-1;
    DWORD dwSize = kNetBufferSize;
    dwResult = WNetEnumResourceA(hEnum, &dwCount, pBuffer, &dwSize);
    if (dwResult == ERROR_NO_MORE_ITEMS) break;
    if (dwResult != NO_ERROR) {
      // Keep what was found and report why the list may be incomplete.
      m_Status.SetText("Could not list the resources of the network.");
      m_Status.AddWin32Error(dwResult);
      bResult = FALSE;
      break;
    }
    // A successful call without entries also ends the loop, which would otherwise have no progress
    // to make.
    if (dwCount == 0) break;
    const NETRESOURCEA* pEntries = (const NETRESOURCEA*)pBuffer;
    for (DWORD i = 0; i < dwCount; ++i) {
      // The list grows by one and the new last element is filled in place, so nIndex is the old
      // size.
      INT_PTR nIndex = target.GetSize();
      target.SetSize(nIndex + 1);
      CNetResource& resource = target[nIndex];
      resource.CopyFrom(pEntries[i]);
      resource.m_strDisplayName = resource.m_strRemoteName;
      if (resource.m_dwDisplayType == RESOURCEDISPLAYTYPE_SERVER) {
        // A server's remote name loses its two leading backslashes for display: \\ALPHA becomes
        // ALPHA.
        if (resource.m_strDisplayName.Left(2) == "\\\\") resource.m_strDisplayName = resource.m_strDisplayName.Mid(2);
      } else if (resource.m_dwDisplayType == RESOURCEDISPLAYTYPE_SHARE) {
        resource.m_strSharePath = resource.m_strRemoteName;
        AddTrailingBackslash(resource.m_strSharePath);
        if (resource.m_strDisplayName.Left(2) == "\\\\") resource.m_strDisplayName = resource.m_strDisplayName.Mid(2);
        int nSlash = resource.m_strDisplayName.Find('\\');
        if (nSlash >= 0) resource.m_strDisplayName = resource.m_strDisplayName.Mid(nSlash + 1);
      }
      if (bOneMoreLevel && (resource.m_dwUsage & RESOURCEUSAGE_CONTAINER) != 0) {
        // The child list may move the target's storage only through this resource's own
        // array, so the reference stays valid.
        NETRESOURCEA container = pEntries[i];
        // Passing FALSE ends the recursion after one level. The inner call allocates its own
        // buffer, so pEntries stays intact for the rest of this loop. Its result is not looked at:
        // a container that cannot be listed does not stop its neighbours.
        EnumNetworkResources(&container, &resource, FALSE);
      }
    }
  }
  delete[] pBuffer;

  dwResult = WNetCloseEnum(hEnum);
  // A failed close turns the result into FALSE even when the listing itself succeeded; the entries
  // stay in the target.
  if (dwResult != NO_ERROR) {
    m_Status.AddWin32Error(dwResult);
    return FALSE;
  }
  return bResult;
}

// Rebuilds the Windows structure from the stored fields, so that a resource found earlier can be
// opened as a container later. The children are appended, so calling this twice for one resource
// lists them twice unless m_Children is cleared in between.
BOOL CSystemInfo::EnumNetworkChildren(CNetResource& resource) {
  NETRESOURCEA container = {};
  container.dwScope = resource.m_dwScope;
  container.dwType = resource.m_dwType;
  container.dwDisplayType = resource.m_dwDisplayType;
  container.dwUsage = resource.m_dwUsage;
  // The structure wants writable char pointers, which GetBuffer supplies from the strings
  // themselves. They must stay unchanged until the enumeration returns; it only adds to the
  // resource's children. Each GetBuffer is paired with a ReleaseBuffer below.
  container.lpLocalName = resource.m_strLocalName.GetBuffer(0);
  container.lpRemoteName = resource.m_strRemoteName.GetBuffer(0);
  container.lpComment = resource.m_strComment.GetBuffer(0);
  container.lpProvider = resource.m_strProvider.GetBuffer(0);
  BOOL bResult = EnumNetworkResources(&container, &resource, FALSE);
  resource.m_strLocalName.ReleaseBuffer();
  resource.m_strRemoteName.ReleaseBuffer();
  resource.m_strComment.ReleaseBuffer();
  resource.m_strProvider.ReleaseBuffer();
  return bResult;
}

BOOL CSystemInfo::GetLogonUserName(CString& strName) {
  char szName[256] = {0};
  // Goes in as the buffer's size in characters, which for char equals its size in bytes.
  DWORD dwSize = sizeof(szName);
  if (!GetUserNameA(szName, &dwSize)) {
    m_Status.SetText("Could not retrieve the name of the currently logged in user.");
    m_Status.AddWin32Error(GetLastError());
    return FALSE;
  }
  strName = szName;
  return TRUE;
}

// Builds the name from pieces that each end in a space. Several branches append to strName without
// assigning it first, so callers must pass it in empty. strVersion is written for the NT platform
// only.
BOOL CSystemInfo::GetOSVersion(CString& strName, CString& strVersion, BOOL& bIsNT) {
  OSVERSIONINFOEXA info = {};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  // The extended structure begins with the same fields as the plain one, so one variable serves
  // both attempts. If the larger size is refused, the call is repeated with the smaller one.
  // bExtended then remembers whether the product type and suite mask were filled in.
  BOOL bExtended = GetVersionExA((LPOSVERSIONINFOA)&info);
  if (!bExtended) {
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA((LPOSVERSIONINFOA)&info)) {
      m_Status.SetText("Could not retrieve operating system information.");
      m_Status.AddWin32Error(GetLastError());
      return FALSE;
    }
  }

  bIsNT = FALSE;
  DWORD dwMajor = info.dwMajorVersion;
  DWORD dwMinor = info.dwMinorVersion;
  // On the Windows 95 family this text can be a space followed by a release letter, so the letter
  // is at index 1. With version 4.10 and " A" the name becomes "Microsoft Windows 98 SE ". An
  // empty text gives 0, which matches no letter.
  char chRelease = info.szCSDVersion[0] != 0 ? info.szCSDVersion[1] : 0;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (dwMajor == 4 && dwMinor == 0) {
      strName = "Microsoft Windows 95 ";
      if (chRelease == 'C' || chRelease == 'B') strName += "OSR2 ";
    } else if (dwMajor == 4 && dwMinor == 10) {
      strName = "Microsoft Windows 98 ";
      if (chRelease == 'A') strName += "SE ";
    } else if (dwMajor == 4 && dwMinor == 90) {
      strName = "Microsoft Windows Millennium Edition ";
    }
  } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    // Every Windows of this platform is of the NT family, later versions included.
    bIsNT = TRUE;
    if (dwMajor <= 4) {
      strName = "Microsoft Windows NT ";
    } else if (dwMajor == 5 && dwMinor == 0) {
      strName = "Microsoft Windows 2000 ";
    }
    if (bExtended) {
      if (info.wProductType == VER_NT_WORKSTATION) {
        if (dwMajor == 5 && dwMinor == 1) strName += "Microsoft Windows XP ";
        strName += (info.wSuiteMask & VER_SUITE_PERSONAL) ? "Home Edition " : "Professional ";
      } else if (info.wProductType == VER_NT_SERVER) {
        if (dwMajor == 5 && dwMinor == 1) strName += "Microsoft Windows .NET ";
        // The order decides: a mask that carries both the data center and the enterprise bit is
        // named after the data center.
        if (info.wSuiteMask & VER_SUITE_DATACENTER) {
          strName += "DataCenter Server ";
        } else if (info.wSuiteMask & VER_SUITE_ENTERPRISE) {
          strName += dwMajor == 4 ? "Advanced Server " : "Enterprise Server ";
        } else if (info.wSuiteMask == VER_SUITE_BLADE) {
          strName += "Web Server ";
        } else {
          strName += "Server ";
        }
      }
    } else {
      // Without the extended structure the edition is read from the registry. If the key or the
      // value cannot be read, the name simply stays without an edition.
      CRegistryKey key;
      CString strType;
      if (key.Open(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", KEY_QUERY_VALUE, FALSE) &&
          key.GetStringValue("ProductType", strType, "", FALSE)) {
        strType = strType.Left(64);
        if (strType.CompareNoCase("WINNT") == 0) {
          strName += "Professional ";
        } else if (strType.CompareNoCase("LANMANNT") == 0) {
          strName += "Server ";
        } else if (strType.CompareNoCase("SERVERNT") == 0) {
          strName += "Advanced Server ";
        }
      }
    }
    if (dwMajor > 4) {
      // For example "Service Pack 3 (Build 2600)". Without a service pack the text starts with the
      // space before the bracket.
      strVersion.Format("%s (Build %d)", info.szCSDVersion, (int)(info.dwBuildNumber & 0xFFFF));
    } else {
      strVersion.Format("Version %d.%d %s (Build %d)", (int)dwMajor, (int)dwMinor, info.szCSDVersion,
                        (int)info.dwBuildNumber);
    }
  }
  return TRUE;
}

// Empties the list first, so old paths never survive a failure. The platform ID picks the reader.
BOOL CSystemInfo::GetProcessList(CStringArray& paths) {
  paths.RemoveAll();
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  BOOL bResult;
  if (!GetVersionExA(&info)) {
    m_Status.SetText("Could not determine the operating system version.");
    m_Status.AddWin32Error(GetLastError());
    bResult = FALSE;
  } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    bResult = GetProcessListNT(paths);
  } else {
    bResult = GetProcessListWin9x(paths);
  }
  // Added after the reader's own message, so the status names the specific cause together with the
  // general outcome.
  if (!bResult) m_Status.AddLine("Could not retrieve a list of processes on this machine.", FALSE);
  return bResult;
}

BOOL CSystemInfo::GetProcessListWin9x(CStringArray& paths) {
  paths.RemoveAll();
  return FALSE;
}

// Takes a snapshot of the process IDs and then asks each process for the path of its main module.
// TRUE means the IDs could be listed, not that every process has a path in the result.
BOOL CSystemInfo::GetProcessListNT(CStringArray& paths) {
  HMODULE hPsapi = LoadSystemLibrary("PSAPI.DLL");
  if (hPsapi == NULL) {
    m_Status.SetText("Could not load the file 'PSAPI.DLL'.");
    m_Status.AddWin32Error(GetLastError());
    return FALSE;
  }
  HMODULE hVdmDbg = LoadSystemLibrary("VDMDBG.DLL");
  if (hVdmDbg == NULL) {
    m_Status.SetText("Could not load the file 'VDMDBG.DLL'.");
    m_Status.AddWin32Error(GetLastError());
    // From here on each exit must release what is already loaded, so the first library is freed
    // before returning.
    FreeLibrary(hPsapi);
    return FALSE;
  }

  BOOL bResult = FALSE;
  EnumProcessesProc pEnumProcesses = (EnumProcessesProc)GetProcAddress(hPsapi, "EnumProcesses");
  EnumProcessModulesProc pEnumProcessModules = (EnumProcessModulesProc)GetProcAddress(hPsapi, "EnumProcessModules");
  GetModuleFileNameExAProc pGetModuleFileNameExA =
      (GetModuleFileNameExAProc)GetProcAddress(hPsapi, "GetModuleFileNameExA");
  if (pEnumProcesses == NULL) {
    m_Status.SetText("Could not locate the function 'EnumProcesses' in the file 'PSAPI.DLL'.");
  } else if (pEnumProcessModules == NULL) {
    m_Status.SetText("Could not locate the function 'EnumProcessModules' in the file 'PSAPI.DLL'.");
  } else if (pGetModuleFileNameExA == NULL) {
    m_Status.SetText("Could not locate the function 'GetModuleFileNameExA' in the file 'PSAPI.DLL'.");
  } else if (GetProcAddress(hVdmDbg, "VDMEnumTaskWOWEx") == NULL) {
    m_Status.SetText("Could not locate the function 'VDMEnumTaskWOWEx' in the file 'VDMDBG.DLL'.");
  } else {
    // Grow the ID buffer until the list no longer fills it.
    HANDLE hHeap = GetProcessHeap();
    DWORD cbBuffer = kFirstIdBufferSize;
    DWORD cbReturned = 0;
    DWORD* pIds = NULL;
    BOOL bListed = FALSE;
    for (;;) {
      pIds = (DWORD*)HeapAlloc(hHeap, 0, cbBuffer);
      if (pIds == NULL) {
        m_Status.SetText("Could not allocate memory.");
        break;
      }
      if (!pEnumProcesses(pIds, cbBuffer, &cbReturned)) {
        m_Status.SetText("Could not retrieve a list of running process IDs.");
        break;
      }
      // EnumProcesses does not report a buffer that is too small. A completely filled one may
      // therefore be cut short, and only a result smaller than the buffer counts as complete.
      if (cbReturned < cbBuffer) {
        bListed = TRUE;
        break;
      }
      HeapFree(hHeap, 0, pIds);
      // Cleared after the free, so that the release behind the loop never sees a block that is
      // already gone.
      pIds = NULL;
      cbBuffer *= 2;
    }
    if (bListed) {
      // cbReturned is in bytes: 400 bytes are 100 IDs.
      for (DWORD i = 0; i < cbReturned / sizeof(DWORD); ++i) {
        HANDLE hProcess = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pIds[i]);
        // Some processes may not be opened by this user, and others have ended since the snapshot.
        // They are left out and do not fail the list.
        if (hProcess == NULL) continue;
        HMODULE hModule = NULL;
        DWORD cbNeeded = 0;
        // There is room for one module handle only, which is enough: the first module of a process
        // is its executable.
        if (pEnumProcessModules(hProcess, &hModule, sizeof(hModule), &cbNeeded)) {
          char szPath[MAX_PATH] = {0};
          if (pGetModuleFileNameExA(hProcess, hModule, szPath, MAX_PATH) > 0 && szPath[0] != 0) paths.Add(szPath);
        }
        CloseHandle(hProcess);
      }
      bResult = TRUE;
    }
    // Covers success as well as a failed EnumProcesses call; after a failed allocation pIds is
    // NULL.
    if (pIds != NULL) HeapFree(hHeap, 0, pIds);
  }
  FreeLibrary(hVdmDbg);
  FreeLibrary(hPsapi);
  return bResult;
}

// Counts the processes whose file name is pszFileName, stopping at nEnough; -1 when the list
// cannot be read.
int CSystemInfo::CountProcesses(LPCTSTR pszFileName, int nEnough) {
  CStringArray paths;
  if (!GetProcessList(paths)) return -1;
  CString strName = pszFileName;
  strName.MakeUpper();
  int nFound = 0;
  // Stopping at nEnough saves the remaining comparisons, so the result is the smaller of the true
  // count and nEnough. Asked for 2 with five matching processes, it returns 2.
  for (INT_PTR i = 0; i < paths.GetSize() && nFound < nEnough; ++i) {
    CString strPath = paths[i];
    strPath.MakeUpper();
    if (FileNamePart(strPath) == strName) ++nFound;
  }
  return nFound;
}

BOOL CSystemInfo::IsProcessRunning(LPCTSTR pszFileName, BOOL& bRunning) {
  int nFound = CountProcesses(pszFileName, 1);
  // The -1 must be caught before the comparison, or an unreadable list would look like "not
  // running". bRunning keeps its old value then.
  if (nFound < 0) return FALSE;
  bRunning = nFound >= 1;
  return TRUE;
}

BOOL CSystemInfo::IsSecondInstance(LPCTSTR pszFileName, BOOL& bSecond) {
  // Two matches settle the question, so the count stops there; bSecond is left alone when the list
  // cannot be read.
  int nFound = CountProcesses(pszFileName, 2);
  if (nFound < 0) return FALSE;
  bSecond = nFound >= 2;
  return TRUE;
}

BOOL CSystemInfo::IsWindowOfProgram(HWND hWnd, LPCTSTR pszImagePath) {
  DWORD pid = 0;
  // An empty path is refused at once, and a window that no longer exists yields no process ID.
  if (!pszImagePath || !*pszImagePath || !::GetWindowThreadProcessId(hWnd, &pid) || !pid) return FALSE;
  HMODULE hPsapi = ::LoadLibraryA("PSAPI.DLL");
  if (!hPsapi) return FALSE;
  BOOL bMatch = FALSE;
  auto pGetName = (GetModuleFileNameExAProc)::GetProcAddress(hPsapi, "GetModuleFileNameExA");
  HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (pGetName && hProcess) {
    char path[MAX_PATH + 1] = {0};
    // A NULL module asks for the path of the process's executable. The whole path is compared, so
    // a program of the same file name in another folder does not match.
    if (pGetName(hProcess, NULL, path, MAX_PATH)) bMatch = CString(path).CompareNoCase(pszImagePath) == 0;
  }
  // Reached whether or not the lookup worked; the handle and the library are released on their own
  // conditions.
  if (hProcess) ::CloseHandle(hProcess);
  ::FreeLibrary(hPsapi);
  return bMatch;
}

BOOL CSystemInfo::FindProgramWindow(LPCTSTR pszTitle, LPCTSTR pszImagePath, HWND& hWnd) {
  // Each search continues behind the window found last, so every window with the title gets its
  // turn. When none is left the search returns NULL, which is also the value hWnd then keeps for
  // the caller.
  for (hWnd = ::FindWindowExA(NULL, NULL, NULL, pszTitle); hWnd; hWnd = ::FindWindowExA(NULL, hWnd, NULL, pszTitle)) {
    if (IsWindowOfProgram(hWnd, pszImagePath)) return TRUE;
  }
  return FALSE;
}
