// The Exchange directory model without a directory: every read fails with the same line, reads
// that find their data already present succeed untouched, and sites are added once per name.
#include "corelib/CExchOrg.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// The line break is part of the constant, so the same literal serves whether the status was empty
// or already held text.
const char kLine[] = "\nDAPI and LDAP are not available.";

TEST(CExchServer, ConnectNamesTheServer) {
  for (const char* name : {"", "MAIL01"}) {
    CExchServer server;
    // The expected text starts with the connect message, so Connect has to replace what the status
    // held before instead of adding to it.
    server.m_Status.SetText("earlier text");
    EXPECT_FALSE(server.Connect(name));
    EXPECT_EQ(server.m_Status.GetText(), CString("Could not connect to the Exchange Server '") + name + "'" + kLine);
    // The name is stored although the connection failed, and this also holds for the empty name.
    EXPECT_EQ(server.m_strServerName, name);
  }
}

TEST(CExchServer, EveryDirectoryReadAddsTheLine) {
  CExchOrg org;
  CExchServer server;
  CStringArray attributes, values;
  // Put in beforehand so that the size check after the loop shows SearchDirectory emptying its
  // result array even when it fails.
  values.Add("stale");
  // The lambdas capture by reference and share one server and one model. The status is therefore
  // cleared before each read, or the lines would pile up from one read to the next.
  const std::pair<const char*, std::function<BOOL()>> reads[] = {
      {"ReadOrganizationInfo", [&] { return server.ReadOrganizationInfo(); }},
      {"GetOrganization", [&] { return server.GetOrganization(&org); }},
      {"ReadOrganization", [&] { return server.ReadOrganization(&org, FALSE); }},
      {"ReadSites", [&] { return server.ReadSites(&org, FALSE); }},
      {"ReadServers", [&] { return server.ReadServers(&org, FALSE); }},
      {"SearchDirectory", [&] { return server.SearchDirectory(attributes, values); }},
  };
  for (const auto& read : reads) {
    server.m_Status.ClearText();
    EXPECT_FALSE(read.second()) << read.first;
    EXPECT_EQ(server.m_Status.GetText(), kLine) << read.first;  // one line, even on an empty text
  }
  EXPECT_EQ(values.GetSize(), 0);
  EXPECT_EQ(org.m_strName, "");  // a failed GetOrganization copies nothing
}

TEST(CExchServer, ReadsOfPresentDataSucceedUntouchedUnlessRefreshed) {
  CExchOrg org;
  // A distinguished name is the data that lets ReadOrganization succeed at once, and one site does
  // the same for ReadSites.
  org.m_strDistinguishedName = "/o=Org";
  org.AddSite("Site", "/o=Org/ou=Site");
  CExchServer server;
  EXPECT_TRUE(server.ReadOrganization(&org, FALSE));
  EXPECT_TRUE(server.ReadSites(&org, FALSE));
  EXPECT_EQ(server.m_Status.GetText(), "");
  EXPECT_FALSE(server.ReadOrganization(&org, TRUE));
  EXPECT_FALSE(server.ReadSites(&org, TRUE));
  // Nothing clears the status between the two forced reads, so each adds its own line and the text
  // holds two.
  EXPECT_EQ(server.m_Status.GetText(), CString(kLine) + kLine);
  EXPECT_EQ(org.m_Sites.GetSize(), 1);
}

TEST(CExchOrg, AddSiteOncePerExactName) {
  CExchOrg org;
  org.m_strName = "Org";
  org.m_strDistinguishedName = "/o=Org";
  CExchSite* first = org.AddSite("East", "/o=Org/ou=East");
  EXPECT_EQ(first->m_strOrgName, "Org");
  EXPECT_EQ(first->m_strOrgDistinguishedName, "/o=Org");
  EXPECT_EQ(first->m_strSiteDistinguishedName, "/o=Org/ou=East");
  // The second call returns the existing site and ignores the new distinguished name, "/other".
  EXPECT_EQ(org.AddSite("East", "/other"), first);
  EXPECT_EQ(first->m_strSiteDistinguishedName, "/o=Org/ou=East");
  EXPECT_EQ(org.m_Sites.GetSize(), 1);
  // Names that differ only in case are separate sites. The pointer in first is not used after this
  // call, because adding a site can move the array's storage.
  org.AddSite("EAST", "/o=Org/ou=EAST");
  EXPECT_EQ(org.m_Sites.GetSize(), 2);
}

TEST(CExchOrg, OwnedItemDataSurvivesGrowingAndDiesWithTheModel) {
  CExchOrg org;
  CExchSite* site = org.AddSite("A", "");
  site->m_pItemData = new CStringArray;
  site->m_Servers.SetSize(1);
  site->m_Servers[0].m_pItemData = new CStringArray;
  site->m_Servers[0].m_Properties["k"] = "v";
  for (int i = 0; i < 20; ++i) org.AddSite(CString("S") + char('a' + i), "");  // storage moves
  // The site is reached through the array again, since the pointer from before the loop may point
  // into storage that was given up.
  ASSERT_NE(org.m_Sites[0].m_pItemData, nullptr);
  CString value;
  EXPECT_TRUE(org.m_Sites[0].m_Servers[0].m_Properties.Lookup("k", value));
  EXPECT_TRUE(org.m_Sites[0].m_Servers[0].m_pItemData->IsKindOf(RUNTIME_CLASS(CStringArray)));
}

}  // namespace
