// One Exchange server of the directory model: its names, its users and directory entries.
// The directory cannot be reached from this system, so every read reports so and fails;
// the server holds only what a caller puts into it.
#pragma once

#include "corelib/CExchDirEntryArray.h"
#include "corelib/CMailUserArray.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"

class CExchOrg;
class CExchSite;

class CExchServer : public CObject {
  DECLARE_DYNCREATE(CExchServer)

 public:
  CExchServer() = default;
  CExchServer(CExchServer&& other) noexcept;
  ~CExchServer() override;

  // Takes the name as the server's; fails with "Could not connect to the Exchange Server '"
  // + name + "'" and the line of the unreachable directory.
  BOOL Connect(CString serverName);
  // Adds the line of the unreachable directory; FALSE.
  BOOL ReadOrganizationInfo();
  // Would copy the server's organisation names into the organisation once they were read;
  // FALSE as the reading fails.
  BOOL GetOrganization(CExchOrg* org);
  // TRUE without a read when refresh is FALSE and the organisation has its distinguished
  // name; otherwise adds the line of the unreachable directory and fails.
  BOOL ReadOrganization(CExchOrg* org, BOOL refresh);
  // TRUE without a read when refresh is FALSE and the organisation has sites; otherwise the
  // directory search for the sites fails.
  BOOL ReadSites(CExchOrg* org, BOOL refresh);
  // The servers of one site, or of every site when site is NULL; adds the line of the
  // unreachable directory and fails.
  BOOL ReadServers(CExchOrg* org, BOOL refresh, CExchSite* site = NULL);
  // Would return the values of the attributes; adds the line of the unreachable directory.
  BOOL SearchDirectory(CStringArray& attributes, CStringArray& values);

  CStatusMessage m_Status;
  // The tree control's item data for this server; owned.
  CObject* m_pItemData = NULL;
  BOOL m_bUseDirectoryService = TRUE;
  CStringArray m_SiteNames;
  CString m_strServerName;
  CString m_strServerDistinguishedName;
  CString m_strOrgName;
  CString m_strSiteName;
  CString m_strOrgDistinguishedName;
  CStringArray m_Attributes;
  CMailUserArray m_Users;
  CMailUserArray m_DistributionLists;
  CExchDirEntryArray m_DirEntries;
  CMapStringToString m_Properties;
  int m_nEntriesRead = 0;

 private:
  BOOL DirectoryNotAvailable();
};
