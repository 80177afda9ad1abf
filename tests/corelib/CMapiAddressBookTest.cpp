// The address book's user list: names as text, the address list built from the users and read
// back, comparing and copying lists, removing one user.
#include "corelib/CMapiAddressBook.h"

#include <gtest/gtest.h>

namespace {

void AddUsers(CMapiAddressBook& book, std::vector<std::pair<const char*, const char*>> people) {
  for (auto [name, address] : people) {
    CMailUser* user = book.AddUser();
    user->m_strDisplayName = name;
    user->m_strEmailAddress = address;
    user->m_strAddressType = "SMTP";
  }
}

TEST(CMapiAddressBook, FormatUserNames) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> people;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{{"", "a@x.com"}}, "a@x.com"},
      {{{"A", "a@x.com"}}, "A"},
      {{{"A", "a@x.com"}, {"B", "b@x.com"}}, "A and B"},
      {{{"A", "a@x.com"}, {"B", "b@x.com"}, {"C", "c@x.com"}}, "A, B and C"},
      {{{"A", "a@x.com"}, {"", "b@x.com"}, {"C", "c@x.com"}}, "A,  and C"},
  };
  for (const Case& c : cases) {
    CMapiAddressBook book;
    AddUsers(book, c.people);
    EXPECT_EQ(book.FormatUserNames(), c.text);
  }
}

TEST(CMapiAddressBook, AddressListRoundTripCompareCopyRemove) {
  CMapiAddressBook book;
  AddUsers(book, {{"Ann", "ann@x.com"}, {"Bob", "bob@x.com"}, {"Cy", "cy@x.com"}});
  ADRLIST* list = nullptr;
  ASSERT_TRUE(book.BuildAddressList(&list));
  ASSERT_EQ(list->cEntries, 3u);
  EXPECT_EQ(list->aEntries[2].cValues, 4u);
  EXPECT_EQ(PpropFindProp(list->aEntries[2].rgPropVals, 4, PR_RECIPIENT_TYPE)->Value.l, MAPI_TO);

  CMapiAddressBook back;
  back.SetUsersFromAddressList(list);
  MAPIFreeBuffer(list);
  ASSERT_EQ(back.GetUserCount(), 3);
  EXPECT_EQ(back.GetUser(1)->m_strDisplayName, "Bob");
  EXPECT_EQ(back.GetUser(1)->m_strEmailAddress, "bob@x.com");
  EXPECT_EQ(back.GetUser(1)->m_strAddressType, "SMTP");
  EXPECT_TRUE(book.CompareUsers(back));

  back.GetUser(0)->m_Addresses["ann@old.com"] = "SMTP";
  EXPECT_FALSE(book.CompareUsers(back));
  CMapiAddressBook empty, alsoEmpty;
  EXPECT_FALSE(empty.CompareUsers(alsoEmpty));

  CMapiAddressBook copy;
  copy.CopyUsers(book, FALSE);
  copy.CopyUsers(book, FALSE);
  EXPECT_EQ(copy.GetUserCount(), 6);
  copy.CopyUsers(back, TRUE);
  EXPECT_EQ(copy.GetUserCount(), 3);
  EXPECT_TRUE(copy.CompareUsers(back));

  CMailUser stranger;
  copy.RemoveUser(&stranger);
  EXPECT_EQ(copy.GetUserCount(), 3);
  copy.RemoveUser(copy.GetUser(1));
  EXPECT_EQ(copy.FormatUserNames(), "Ann and Cy");
}

}  // namespace
