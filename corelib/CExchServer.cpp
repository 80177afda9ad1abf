// Exchange servers of the directory model. Neither DAPI nor LDAP is part of this system: each
// read adds one line saying so to the server's status and fails, and the organisation keeps
// only what its callers added.
#include "corelib/CExchServer.h"

#include <utility>

#include "corelib/CExchOrg.h"
#include "corelib/StringUtils.h"

IMPLEMENT_DYNCREATE(CExchServer, CObject)

namespace {

const char kDirectoryNotAvailable[] = "DAPI and LDAP are not available.";

}  // namespace

CExchServer::CExchServer(CExchServer&& other) noexcept
    : CObject(),
      m_Status(other.m_Status),
      m_pItemData(other.m_pItemData),
      m_bUseDirectoryService(other.m_bUseDirectoryService),
      m_SiteNames(std::move(other.m_SiteNames)),
      m_strServerName(std::move(other.m_strServerName)),
      m_strServerDistinguishedName(std::move(other.m_strServerDistinguishedName)),
      m_strOrgName(std::move(other.m_strOrgName)),
      m_strSiteName(std::move(other.m_strSiteName)),
      m_strOrgDistinguishedName(std::move(other.m_strOrgDistinguishedName)),
      m_Attributes(std::move(other.m_Attributes)),
      m_Users(std::move(other.m_Users)),
      m_DistributionLists(std::move(other.m_DistributionLists)),
      m_DirEntries(std::move(other.m_DirEntries)),
      m_nEntriesRead(other.m_nEntriesRead) {
  other.m_pItemData = NULL;
  CopyStringMap(m_Properties, other.m_Properties);
}

CExchServer::~CExchServer() {
  delete m_pItemData;
  m_pItemData = NULL;
}

BOOL CExchServer::DirectoryNotAvailable() {
  m_Status.AddLine(kDirectoryNotAvailable, TRUE);
  return FALSE;
}

BOOL CExchServer::Connect(CString serverName) {
  m_strServerName = serverName;
  m_Status.SetText("Could not connect to the Exchange Server '" + m_strServerName + "'");
  return DirectoryNotAvailable();
}

BOOL CExchServer::ReadOrganizationInfo() { return DirectoryNotAvailable(); }

BOOL CExchServer::GetOrganization(CExchOrg* org) {
  if (!ReadOrganizationInfo()) return FALSE;
  if (org != NULL) {
    org->m_strName = m_strOrgName;
    org->m_strDistinguishedName = m_strOrgDistinguishedName;
  }
  return TRUE;
}

BOOL CExchServer::ReadOrganization(CExchOrg* org, BOOL refresh) {
  if (!refresh && org != NULL && !org->m_strDistinguishedName.IsEmpty()) return TRUE;
  return DirectoryNotAvailable();
}

BOOL CExchServer::ReadSites(CExchOrg* org, BOOL refresh) {
  if (!refresh && org != NULL && !org->m_Sites.IsEmpty()) return TRUE;
  CStringArray attributes;
  CStringArray values;
  attributes.Add("Obj-Class");
  attributes.Add("Obj-Dist-Name");
  attributes.Add("Admin-Display-Name");
  return SearchDirectory(attributes, values);
}

BOOL CExchServer::ReadServers(CExchOrg*, BOOL, CExchSite*) { return DirectoryNotAvailable(); }

BOOL CExchServer::SearchDirectory(CStringArray&, CStringArray& values) {
  values.RemoveAll();
  return DirectoryNotAvailable();
}
