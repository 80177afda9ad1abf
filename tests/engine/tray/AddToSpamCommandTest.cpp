// The Add to SPAM Rules command on Outlook's selection: the reject form for an Inbox message,
// whose sender's mail moves to the junk folder at once; the accept form for a message in the
// junk folder; and a message of another folder refused.
#include <gtest/gtest.h>

#include "tests/engine/tray/CommandAppFixture.h"

namespace {

class AddToSpamCommandTest : public zbtest::CommandAppTest {
 protected:
  // Command 7 on one message, saved into the folder, as the add-in sends it.
  void Command(CMapiFolder& folder, const char* sender) {
    const CString id = zbtest::SaveMailFrom(folder, "Offer", sender);
    app_->RouteCommandText("%%%Main ID$$$COMADDIN%%%Context$$$2%%%Event ID$$$2%%%Command Index$$$7%%%Folder ID$$$" +
                           folder.m_EntryID.ToHex() + "%%%Store ID$$$" + folder.m_StoreEntryID.ToHex() +
                           "%%%Total Messages$$$1%%%Message 0 Class$$$IPM.Note%%%Message 0 ID$$$" + id);
  }
};

TEST_F(AddToSpamCommandTest, RejectedSenderMovesToTheJunkFolderAtOnceAndTheChoiceIsKept) {
  CConfigZB& config = *app_->GetConfig();
  driver_.Look([](HWND w) { EXPECT_EQ(::IsDlgButtonChecked(w, 1193), UINT(BST_CHECKED)); });
  driver_.Click(1194);
  driver_.Click(IDOK);
  Command(config.m_InboxFolder, "spam@junk.example");
  EXPECT_TRUE(driver_.boxes.empty());
  EXPECT_EQ(zbtest::SubjectsOf(config.m_InboxFolder), "");
  EXPECT_EQ(zbtest::SubjectsOf(config.m_Spam.SpamLocation), "Offer");
  CConfigZB fresh;
  fresh.m_strProfileName = "Test";
  ASSERT_TRUE(fresh.ReadAll());
  EXPECT_EQ(fresh.m_Spam.nLastAddAction, 5);
  ASSERT_EQ(fresh.m_Spam.RejectSenders.GetSize(), 1);
  EXPECT_EQ(std::string(fresh.m_Spam.RejectSenders[0]), "spam@junk.example");
}

TEST_F(AddToSpamCommandTest, JunkMessageOpensTheAcceptFormAndOtherFoldersAreRefused) {
  CConfigZB& config = *app_->GetConfig();
  driver_.Look([](HWND w) {
    EXPECT_EQ(::GetDlgItem(w, 1196), HWND(NULL));
    EXPECT_EQ(::IsDlgButtonChecked(w, 1194), UINT(BST_CHECKED));
  });
  driver_.Click(1192);
  driver_.Click(IDOK);
  Command(config.m_Spam.SpamLocation, "friend@mail.example.com");
  EXPECT_EQ(zbtest::SubjectsOf(config.m_InboxFolder), "Offer");
  EXPECT_EQ(config.m_Spam.nLastAddActionAccept, 1);
  ASSERT_EQ(config.m_Spam.AcceptDomains.GetSize(), 1);
  EXPECT_EQ(std::string(config.m_Spam.AcceptDomains[0]), "@mail.example.com");

  Command(config.m_SentItemsFolder, "me@example.com");
  EXPECT_EQ(driver_.boxes, (std::vector<std::string>{
                               "You must select a message that belongs to your default Inbox folder, your default "
                               "Junk E-mail folder or your default Deleted Items folder."}));
}

}  // namespace
