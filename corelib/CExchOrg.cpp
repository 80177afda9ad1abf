// Exchange organisations of the directory model.
#include "corelib/CExchOrg.h"

IMPLEMENT_DYNCREATE(CExchOrg, CObject)

CExchOrg::~CExchOrg() { m_Sites.RemoveAll(); }

CExchSite* CExchOrg::AddSite(CString siteName, CString siteDistinguishedName) {
  for (INT_PTR i = 0; i < m_Sites.GetSize(); ++i)
    if (m_Sites[i].m_strSiteName == siteName) return &m_Sites[i];
  CExchSite& site = m_Sites[m_Sites.Add(CExchSite())];
  site.m_strOrgName = m_strName;
  site.m_strOrgDistinguishedName = m_strDistinguishedName;
  site.m_hOrgTreeItem = m_hTreeItem;
  site.m_strSiteName = siteName;
  site.m_strSiteDistinguishedName = siteDistinguishedName;
  return &site;
}
