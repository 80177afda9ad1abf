// What the system asks of Windows itself: the logged-on user, the Windows name and version,
// the running processes (single instance, whether the mail client still runs) and the
// network's disk resources for the folder tree.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CNetResource.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"
#include "platform/win/WinNetwork.h"

class CSystemInfo {
 public:
  CSystemInfo();
  ~CSystemInfo();
  CSystemInfo(const CSystemInfo&) = delete;
  CSystemInfo& operator=(const CSystemInfo&) = delete;

  // Appends one CNetResource per disk resource below the container (NULL: the network's top
  // level) to the parent's children, or to m_NetResources without a parent. With
  // bOneMoreLevel the containers found are enumerated too, one level deep.
  BOOL EnumNetworkResources(LPNETRESOURCEA pContainer, CNetResource* pParent, BOOL bOneMoreLevel);
  // The resources inside one resource, into its children.
  BOOL EnumNetworkChildren(CNetResource& resource);

  BOOL GetLogonUserName(CString& strName);
  // The Windows name and edition ("Microsoft Windows XP Professional "), the service-pack and
  // build text, and whether Windows is of the NT family.
  BOOL GetOSVersion(CString& strName, CString& strVersion, BOOL& bIsNT);

  // The module paths of the running processes.
  BOOL GetProcessList(CStringArray& paths);
  BOOL GetProcessListNT(CStringArray& paths);
  BOOL GetProcessListWin9x(CStringArray& paths);

  // Whether a process of that file name runs; the name is compared with the file-name part of
  // each process path, ignoring case. FALSE when the process list cannot be read.
  BOOL IsProcessRunning(LPCTSTR pszFileName, BOOL& bRunning);
  // Whether at least two processes of that file name run (the caller's own is one of them).
  BOOL IsSecondInstance(LPCTSTR pszFileName, BOOL& bSecond);
  // Whether the window belongs to a process whose image is that full path (case ignored).
  // FALSE also when the window or its process cannot be asked.
  static BOOL IsWindowOfProgram(HWND hWnd, LPCTSTR pszImagePath);
  // The top-level window with that title that belongs to the program at that full path; any
  // program may title a window so, and each of them is passed over. FALSE and NULL when none.
  static BOOL FindProgramWindow(LPCTSTR pszTitle, LPCTSTR pszImagePath, HWND& hWnd);

  CString GetStatusText() const { return m_Status.GetText(); }

  CStatusMessage m_Status;
  CIndexedArray<CNetResource> m_NetResources;

 private:
  int CountProcesses(LPCTSTR pszFileName, int nEnough);
};
