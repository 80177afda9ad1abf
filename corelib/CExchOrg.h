// An Exchange organisation as the server chooser shows it: its names and its sites. Sites come
// only from callers (AddSite), since the directory cannot be read in this system.
#pragma once

#include "corelib/CExchSite.h"
#include "corelib/CIndexedArray.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"
#include "platform/win/WinTypes.h"

class CExchOrg : public CObject {
  DECLARE_DYNCREATE(CExchOrg)

 public:
  CExchOrg() = default;
  ~CExchOrg() override;

  // The site of that name (compared exactly); else a new site of this organisation with the
  // name and distinguished name, appended. The pointer is valid until the next site is added.
  CExchSite* AddSite(CString siteName, CString siteDistinguishedName);

  CStatusMessage m_Status;
  CString m_strName;
  CString m_strDistinguishedName;
  // The organisation's node in a directory tree.
  HTREEITEM m_hTreeItem = NULL;
  // The class of the tree control's item data.
  CRuntimeClass* m_pItemDataClass = NULL;
  CIndexedArray<CExchSite> m_Sites;
};
