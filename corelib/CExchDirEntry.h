// One entry of an Exchange server's directory as the directory model would keep it: names,
// addresses and entry ID of a mailbox, list or container. Nothing fills it while the directory
// itself cannot be reached.
#pragma once

#include "corelib/CBinaryValue.h"
#include "platform/mfc/Afx.h"

class CExchDirEntry {
 public:
  CString m_strObjectClass;
  CString m_strDistinguishedName;
  CString m_strDisplayName;
  CString m_strAlias;
  CString m_strEmailAddress;
  CString m_strAddressType;
  CBinaryValue m_EntryID;
  CStringArray m_ProxyAddresses;
  CStringArray m_Members;
  CString m_strServerName;
  CString m_strContainerName;
  int m_nObjectType = 0;
};
