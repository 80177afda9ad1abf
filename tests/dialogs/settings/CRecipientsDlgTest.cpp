// The recipient pickers as a user drives them: people typed in (with the refusals of the Add
// check and the merging of namesakes), people chosen from the address book with addresses left
// out, the match choice of "sent to", Delete asking once with the count, and Cancel.
#include <gtest/gtest.h>

#include "dialogs/settings/CRecipientsDlg.h"
#include "platform/mapi/AddressBook.h"
#include "platform/mapi/MapiDialogs.h"
#include "platform/win/DesktopControls.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"

namespace {

using platform::Desktop;
using platform::DesktopControls;

// Runs the people picker on a condition the test owns: steps are queued on driver_, Pick opens the
// window, and the outcome is read from the condition's people, its choice and the recorded boxes.
// OK changes the condition, while Cancel must leave it as it was. People come in by two ways,
// typed or chosen from the address book, and the entry ID tells them apart: it is empty for a
// typed person.
const int kUsers = 1126;
const int kAdd = 1118;
const int kSelect = 1119;
const int kModify = 1024;
const int kDelete = 1026;

class CRecipientsDlgTest : public zbtest::RuleWindowTest {
 protected:
  BOOL Pick(CKLVRuleCondition& condition) {
    // The condition goes in twice: its people list to be edited, and the condition itself, in
    // which the match choice is found afterwards.
    return CRecipientsDlg::PickPeople(NULL, &config_->m_Session, &condition.m_People, &condition);
  }
  void Add(const std::string& name, const std::string& address) {
    driver_.Click(kAdd);
    driver_.Type(1109, name);
    driver_.Type(1110, address);
    driver_.Click(IDOK);
  }
  // Type 0 is "from" and 1 is "sent to"; the condition starts without people.
  static CKLVRuleCondition People(int type) {
    CKLVRuleCondition c;
    c.SetType(type, nullptr, "");
    return c;
  }
};

TEST_F(CRecipientsDlgTest, TypedPeopleAreCheckedAndNamesakesMerged) {
  const std::string kAt =
      "You must enter a valid internet e-mail address that contains the @ character. (Example: someone@example.com)";
  const std::string kDomain =
      "You must enter a valid internet e-mail address that contains a domain name. (Example: someone@example.com)";
  struct Case {
    const char* name;
    const char* address;
    std::string refusal;
  } refused[] = {
      {"", "", "You did not enter a name or an e-mail address for this new user."},
      {"Bob", "bob.example.com", kAt},
      {"Bob", "bob@example", kDomain},
      {"bob@host", "", kAt},
  };
  CKLVRuleCondition from = People(0);
  for (const Case& c : refused) {
    driver_.Click(kAdd);
    driver_.Type(1109, c.name);
    driver_.Type(1110, c.address);
    driver_.Click(IDOK);
    // A refused OK keeps the entry window open, so it must be cancelled before the next Add.
    driver_.Click(IDCANCEL);
  }
  Add("Ann", "ann@example.com");
  // Differs from "Ann" in case alone, so it becomes a second address of that entry, and the first
  // spelling stays.
  Add("ANN", "ann@work.example.com");
  Add("carl@example.com", "");  // a name that is an address is both
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::ListTexts(w, kUsers), (std::vector<std::string>{"Ann", "carl@example.com"}));
    EXPECT_FALSE(zbtest::IsEnabled(w, kModify));
    EXPECT_FALSE(zbtest::IsEnabled(w, kDelete));
  });
  driver_.Click(IDOK);
  ASSERT_TRUE(Pick(from));
  ASSERT_EQ(driver_.boxes.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(driver_.boxes[i], refused[i].refusal) << i;
  ASSERT_EQ(from.m_People.GetUserCount(), 2);
  CMailUser* pAnn = from.m_People.GetUser(0);
  EXPECT_EQ(pAnn->m_strDisplayName, "Ann");
  CString type;
  EXPECT_TRUE(pAnn->m_Addresses.Lookup("ann@work.example.com", type));
  EXPECT_EQ(from.m_People.GetUser(1)->m_strEmailAddress, "carl@example.com");
  EXPECT_TRUE(from.m_People.GetUser(1)->m_EntryID.IsEmpty());
}

TEST_F(CRecipientsDlgTest, AddressBookPeopleKeepExcludedAddressesAndSentToKeepsItsChoice) {
  platform::AbPerson carol{"Carol Example", "SMTP", "carol@example.com", {}, "", DT_MAILUSER};
  std::string carolId;
  ASSERT_EQ(platform::AddressBook::AddMailUser("Test", "Global Address List", carol, &carolId), S_OK);
  CKLVRuleCondition sentTo = People(1);
  driver_.Click(kSelect);
  driver_.Then(zbtest::PickFromAddressBook("Carol"));
  // Closes the address book; the steps after it go back to the picker.
  driver_.Click(IDOK);
  driver_.Then([](HWND w) { return DesktopControls::ClickListItem(w, kUsers, 0); });
  driver_.Click(kModify);
  // 1126 is now the address list of the person's own window, which uses the same ID as the
  // picker's list.
  driver_.Look([](HWND w) { EXPECT_EQ(zbtest::ListTexts(w, 1126), (std::vector<std::string>{"carol@example.com"})); });
  // Changing the tick of this row leaves the address out: it ends up in m_ExcludedAddresses.
  driver_.Then([](HWND w) { return DesktopControls::CheckListItem(w, 1126, 0); });
  driver_.Click(IDOK);
  // Sets the match choice that is read back below as m_nChoice 1.
  driver_.Click(1208);
  driver_.Click(IDOK);
  ASSERT_TRUE(Pick(sentTo));
  EXPECT_TRUE(driver_.boxes.empty());
  ASSERT_EQ(sentTo.m_People.GetUserCount(), 1);
  CMailUser* pCarol = sentTo.m_People.GetUser(0);
  EXPECT_EQ(pCarol->m_strDisplayName, "Carol Example");
  EXPECT_FALSE(pCarol->m_EntryID.IsEmpty());
  CString type;
  EXPECT_TRUE(pCarol->m_ExcludedAddresses.Lookup("carol@example.com", type));
  EXPECT_EQ(sentTo.m_nChoice, 1);
}

TEST_F(CRecipientsDlgTest, DeleteAsksOnceWithTheCountAndCancelKeepsThePeople) {
  CKLVRuleCondition from = People(0);
  // Put straight into the condition, so the window opens with three rows.
  for (const char* name : {"Ann", "Bob", "Cy"}) {
    CMailUser* pUser = from.m_People.AddUser();
    pUser->m_strDisplayName = name;
    pUser->m_strEmailAddress = CString(name) + "@example.com";
    pUser->m_strAddressType = "SMTP";
  }
  driver_.Then([](HWND w) { return DesktopControls::ClickListItem(w, kUsers, 0); });
  // Rows 0 and 2 are now selected together, Ann and Cy: Modify needs a single entry, Delete takes
  // several.
  driver_.Then([](HWND w) { return DesktopControls::CtrlClickListItem(w, kUsers, 2); });
  driver_.Look([](HWND w) {
    EXPECT_FALSE(zbtest::IsEnabled(w, kModify));
    EXPECT_TRUE(zbtest::IsEnabled(w, kDelete));
  });
  driver_.Click(kDelete);
  driver_.Look([](HWND w) { EXPECT_EQ(zbtest::ListTexts(w, kUsers), (std::vector<std::string>{"Bob"})); });
  Add("Dee", "dee@example.com");
  driver_.Click(IDCANCEL);
  EXPECT_FALSE(Pick(from));
  ASSERT_EQ(driver_.boxes.size(), 1u);
  EXPECT_EQ(driver_.boxes[0], "Are you sure you want to delete the 2 recipients you selected?");
  // Neither the deletion nor the added Dee reached the condition.
  EXPECT_EQ(from.m_People.FormatUserNames(), "Ann, Bob and Cy");
}

}  // namespace
