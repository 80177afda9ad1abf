// One site of an Exchange organisation: its names, its servers and its recipient containers.
#pragma once

#include "corelib/CExchRecipContainer.h"
#include "corelib/CExchServer.h"
#include "corelib/CIndexedArray.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"
#include "platform/win/WinTypes.h"

class CExchSite : public CObject {
  DECLARE_DYNCREATE(CExchSite)

 public:
  CExchSite() = default;
  CExchSite(CExchSite&& other) noexcept;
  ~CExchSite() override;

  // The tree control's item data for this site; owned.
  CObject* m_pItemData = NULL;
  CStatusMessage m_Status;
  CString m_strOrgName;
  CString m_strSiteName;
  CString m_strOrgDistinguishedName;
  CString m_strSiteDistinguishedName;
  // The organisation's node in a directory tree.
  HTREEITEM m_hOrgTreeItem = NULL;
  CStringArray m_Attributes;
  CIndexedArray<CExchServer> m_Servers;
  CIndexedArray<CExchRecipContainer> m_RecipContainers;
};
