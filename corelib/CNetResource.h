// One network disk resource found by the network enumeration: the fields of the system's
// record, the share path and display name the folder tree shows, and its child resources.
#pragma once

#include "corelib/CIndexedArray.h"
#include "platform/mfc/Afx.h"
#include "platform/win/WinNetwork.h"

class CNetResource {
 public:
  CNetResource();
  CNetResource(CNetResource&& other) noexcept;
  CNetResource& operator=(CNetResource&& other) noexcept;
  // Destroys the child resources first.
  ~CNetResource();

  // Copies the eight fields of the system's record; share path and display name stay.
  void CopyFrom(const NETRESOURCEA& resource);

  CString m_strLocalName;
  CString m_strRemoteName;
  CString m_strComment;
  CString m_strProvider;
  DWORD m_dwScope = 0;
  DWORD m_dwType = 0;
  DWORD m_dwDisplayType = 0;
  DWORD m_dwUsage = 0;
  CString m_strSharePath;  // a share's remote name with a trailing "\"; empty otherwise
  CString m_strDisplayName;
  CIndexedArray<CNetResource> m_Children;
};
