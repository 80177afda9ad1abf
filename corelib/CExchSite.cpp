// Sites of the Exchange directory model.
#include "corelib/CExchSite.h"

#include <utility>

IMPLEMENT_DYNCREATE(CExchSite, CObject)

CExchSite::CExchSite(CExchSite&& other) noexcept
    : CObject(),
      m_pItemData(other.m_pItemData),
      m_Status(other.m_Status),
      m_strOrgName(std::move(other.m_strOrgName)),
      m_strSiteName(std::move(other.m_strSiteName)),
      m_strOrgDistinguishedName(std::move(other.m_strOrgDistinguishedName)),
      m_strSiteDistinguishedName(std::move(other.m_strSiteDistinguishedName)),
      m_hOrgTreeItem(other.m_hOrgTreeItem),
      m_Attributes(std::move(other.m_Attributes)),
      m_Servers(std::move(other.m_Servers)),
      m_RecipContainers(std::move(other.m_RecipContainers)) {
  other.m_pItemData = NULL;
}

CExchSite::~CExchSite() {
  m_Servers.RemoveAll();
  m_RecipContainers.RemoveAll();
  delete m_pItemData;
  m_pItemData = NULL;
}
