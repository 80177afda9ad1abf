// Mail users without a directory: proxy addresses, the collection of all addresses with case
// collapse, the SMTP and internet addresses, copies and the missing-address text.
#include "corelib/CMailUser.h"

#include <gtest/gtest.h>

namespace {

CMailUser UserWithProxies(const char* address, const char* type, std::vector<const char*> proxies) {
  CMailUser user;
  user.m_strEmailAddress = address;
  user.m_strAddressType = type;
  CPropArray props;
  CStringArray list;
  for (const char* p : proxies) list.Add(p);
  props.AddStrings(PR_EMS_AB_PROXY_ADDRESSES, list, "");
  user.FillMembers(props);
  return user;
}

TEST(CMailUser, ProxiesAndAddressCollection) {
  CMailUser user = UserWithProxies("/o=Org/cn=a", "EX", {"SMTP:a@x.com", "smtp:A@X.COM", "NOCOLON"});
  CString type;
  EXPECT_TRUE(user.m_Addresses.Lookup("NOCOLON", type));
  EXPECT_EQ(type, "");
  user.LoadAllAddresses(nullptr);
  EXPECT_EQ(user.m_UpperAddresses.GetCount(), 3);  // the two spellings collapse to one
  EXPECT_EQ(user.m_Addresses.GetCount(), 3);
  EXPECT_TRUE(user.m_UpperAddresses.Lookup("A@X.COM", type));
}

TEST(CMailUser, SmtpAndInternetAddresses) {
  struct Case {
    const char* address;
    const char* type;
    std::vector<const char*> proxies;
    const char* smtp;
    const char* internet;
  } cases[] = {
      {"a@b.com", "SMTP", {}, "a@b.com", "a@b.com"},
      {"/o=Org/cn=u", "EX", {"SMTP:u@org.com"}, "u@org.com", "u@org.com"},
      {"/o=Org/cn=u", "EX", {"smtp:u@org.com"}, "", "u@org.com"},
      {"/o=Org/cn=u", "EX", {"EX:/o=Org/cn=u"}, "", "/o=Org/cn=u"},
  };
  for (Case& c : cases) {
    CMailUser user = UserWithProxies(c.address, c.type, c.proxies);
    EXPECT_EQ(user.GetSmtpAddress(nullptr), c.smtp) << c.address;
    EXPECT_EQ(user.GetInternetAddress(nullptr), c.internet) << c.address;
  }
}

TEST(CMailUser, CopiesAndTexts) {
  CMailUser user = UserWithProxies("a@b.com", "SMTP", {"SMTP:a@b.com"});
  user.m_strDisplayName = "A";
  user.m_ExcludedAddresses["old@b.com"] = "SMTP";
  user.m_nRecipientType = MAPI_CC;
  CMailUser copy;
  copy.CopyFrom(user);
  EXPECT_EQ(copy.m_strDisplayName, "A");
  EXPECT_EQ(copy.m_Addresses.GetCount(), 1);
  EXPECT_EQ(copy.m_ExcludedAddresses.GetCount(), 1);
  EXPECT_EQ(copy.m_nRecipientType, -1);

  CMailUser nobody;
  EXPECT_FALSE(nobody.ReadEmailAddress());
  EXPECT_EQ(nobody.GetStatusText(), "Could not locate the e-mail address for a mail user.");
  CPropArray row;
  row.AddString(PR_DISPLAY_NAME, "Row", "");
  row.AddLong(PR_OBJECT_TYPE, MAPI_DISTLIST, "");
  nobody.SetFromRow(row);
  EXPECT_TRUE(nobody.m_bDistributionList);
  EXPECT_FALSE(nobody.ReadEmailAddress());
  EXPECT_EQ(nobody.GetStatusText(), "Could not locate the e-mail address for 'Row'");
}

}  // namespace
