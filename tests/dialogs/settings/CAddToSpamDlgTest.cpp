// The Add to SPAM Rules window as a user drives it: the selected message refused with its own
// reason, the sub-domain pattern of a sender's domain, the reject form adding to the rejected
// lists (a rejected sender's mail then goes to the junk folder), the empty word, and the accept
// form moving the message back to the Inbox.
#include <gtest/gtest.h>

#include "dialogs/settings/CAddToSpamDlg.h"
#include "engine/CommandMap.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

using platform::Desktop;

// Drives the Add to SPAM Rules window against real mail folders and checks the lists, folders and
// message boxes it leaves behind. A test first queues clicks, typing and looks on driver_, then
// calls Run, which saves a message, loads it as the selection and opens the modal window, where
// the queued steps are played in order. The lambdas therefore execute while the window is up, not
// where they are written. Refusals are tested without a window, because LoadSelectedMessage fails
// before one would open. All results are read from the shared config_, and one test also reads
// them back through a second configuration object.
class CAddToSpamDlgTest : public zbtest::RuleWindowTest {
 protected:
  void SetUp() override {
    zbtest::RuleWindowTest::SetUp();
    config_->m_General.nCpuUsageType = 4;
    // The tests use the Inbox, junk and Deleted Items members directly, so they must be open
    // first. A fatal failure here makes the framework skip the test body.
    ASSERT_TRUE(config_->InitFolders()) << config_->m_Status.GetText();
  }

  // The command text of a selection of these messages in the folder.
  static void Select(CommandMap& map, CMapiFolder& folder, const std::vector<CString>& ids) {
    // The folder and store are passed as hex text. Messages are numbered from 0, so two ids give
    // "Message 0 ID" and "Message 1 ID" with a total of 2; an empty list writes a total of 0 and
    // no message keys.
    map.SetAt(CMDKEY_FOLDER_ID, folder.m_EntryID.ToHex());
    map.SetAt(CMDKEY_STORE_ID, folder.m_StoreEntryID.ToHex());
    CString total;
    total.Format("%d", int(ids.size()));
    map.SetAt(CMDKEY_TOTAL_MESSAGES, total);
    for (size_t i = 0; i < ids.size(); ++i) {
      CString prefix;
      prefix.Format("Message %d", int(i));
      map.SetAt(prefix + " Class", "IPM.Note");
      map.SetAt(prefix + " ID", ids[i]);
    }
  }

  // The window on one message of the folder, driven by the steps queued before.
  INT_PTR Run(CMapiFolder& folder, const char* sender, BOOL accept, int choice) {
    // Each call saves a new message with the subject "Offer" into the folder, so two calls on one
    // folder leave two of them. The choice is set before DoModal and is what OK acts on unless a
    // queued step selects another.
    CommandMap map;
    Select(map, folder, {zbtest::SaveMailFrom(folder, "Offer", sender)});
    CAddToSpamDlg dlg(NULL, accept);
    dlg.m_pConfig = config_.get();
    dlg.m_nChoice = choice;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(dlg.LoadSelectedMessage(map)) << dlg.m_Status.GetText();
    return dlg.DoModal();
  }
  // Copying into a vector lets one comparison check the number, order and spelling of the entries.
  static std::vector<std::string> Texts(const CStringArray& list) {
    std::vector<std::string> texts;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) texts.push_back(std::string(list[i]));
    return texts;
  }
};

// Normally the last two labels are kept, so "a.b.mail.example.org" gives "*.example.org". Three
// are kept for endings such as "co.uk" and "ac.jp". "info.uk" is not such an ending, and "co"
// before "com" does not count either, so those keep two. Letter case is preserved, and a single
// label just gets the prefix.
TEST(CAddToSpamDlgPatternTest, SubDomainPatternKeepsTheRegisteredDomain) {
  const struct {
    const char* domain;
    const char* pattern;
  } cases[] = {{"example.com", "*.example.com"},           {"mail.Example.com", "*.Example.com"},
               {"a.b.mail.example.org", "*.example.org"},  {"mail.example.co.uk", "*.example.co.uk"},
               {"example.CO.UK", "*.example.CO.UK"},        {"a.b.example.ac.jp", "*.example.ac.jp"},
               {"mail.example.de", "*.example.de"},         {"mail.example.info.uk", "*.info.uk"},
               {"mail.example.co.com", "*.co.com"},         {"localhost", "*.localhost"}};
  for (const auto& c : cases) EXPECT_EQ(std::string(CAddToSpamDlg::GetSubDomainPattern(c.domain)), c.pattern);
}

// No message and two messages get the same text, worded by the form. For a sender that is not an
// SMTP address, only the reject form adds the hint about the SPAM Rules setting.
TEST_F(CAddToSpamDlgTest, SelectionsWithoutOneSmtpSenderAreRefusedWithTheirReason) {
  CMapiFolder& inbox = config_->m_InboxFolder;
  const CString first = zbtest::SaveMailFrom(inbox, "One", "a@example.com");
  const CString second = zbtest::SaveMailFrom(inbox, "Two", "b@example.com");
  const CString empty = zbtest::SaveMailFrom(inbox, "Empty", "");
  const CString exchange = zbtest::SaveMailFrom(inbox, "Exchange", "/O=ORG/CN=BOB");
  const std::string invalid = "The sender of the message you selected has an invalid SMTP e-mail address.";
  const struct {
    std::vector<CString> ids;
    BOOL accept;
    std::string text;
  } cases[] = {
      {{first, second}, FALSE,
       "Please select a message you believe to be SPAM before selecting the Zorbel SPAM toolbar button."},
      {{first, second}, TRUE,
       "Please select a message you believe to NOT be SPAM before selecting the Zorbel SPAM toolbar button."},
      {{}, FALSE, "Please select a message you believe to be SPAM before selecting the Zorbel SPAM toolbar button."},
      {{empty}, FALSE, "The sender of the message you selected is empty."},
      {{exchange}, TRUE, invalid},
      {{exchange}, FALSE,
       invalid + "\n\nYou can use the SPAM Rules setting 'If no return address is available, consider it to be "
                 "SPAM.' to include these types of senders."},
  };
  for (const auto& c : cases) {
    CommandMap map;
    Select(map, inbox, c.ids);
    CAddToSpamDlg dlg(NULL, c.accept);
    dlg.m_pConfig = config_.get();
    EXPECT_FALSE(dlg.LoadSelectedMessage(map));
    EXPECT_EQ(std::string(dlg.m_Status.GetText()), c.text);
  }
}

TEST_F(CAddToSpamDlgTest, RejectFormAddsTheChosenEntryAndTheSenderIsThenJunk) {
  driver_.Look([](HWND w) {
    EXPECT_EQ(Desktop::ControlText(w, 1071), "Offer");
    EXPECT_EQ(Desktop::ControlText(w, 1069), "Seller@Mail.Example.co.uk");
    EXPECT_EQ(Desktop::ControlText(w, 1192), "All messages from [Mail.Example.co.uk] should be treated as SPAM.");
    // The label shows the sub-domain pattern without its "*.": "Mail.Example.co.uk" is reduced to
    // "Example.co.uk".
    EXPECT_EQ(Desktop::ControlText(w, 1193),
              "All messages from [Example.co.uk] and its child domains should be treated as SPAM.");
    EXPECT_EQ(Desktop::ControlText(w, 1194),
              "All messages from the sender [Seller@Mail.Example.co.uk] should be treated as SPAM.");
    // The word field is off until the word choice, 1196, is clicked.
    EXPECT_FALSE(zbtest::IsEnabled(w, 1208));
  });
  driver_.Click(IDOK);  // the preset choice: the domain and its sub-domains
  EXPECT_EQ(Run(config_->m_InboxFolder, "Seller@Mail.Example.co.uk", FALSE, 2), IDOK);
  // The stored entry is "@" followed by the sub-domain pattern, in the sender's own letter case.
  EXPECT_EQ(Texts(config_->m_Spam.RejectDomains), (std::vector<std::string>{"@*.Example.co.uk"}));

  // Selecting the sender overrides the preset choice 2, so this run must add no second domain.
  driver_.Click(1194);
  driver_.Click(IDOK);
  EXPECT_EQ(Run(config_->m_InboxFolder, "spam@junk.example", FALSE, 2), IDOK);
  // A second object reading the same profile shows that the entries were saved, not just held in
  // memory, and that the second run kept the first run's domain.
  CConfigZB fresh;
  fresh.m_strProfileName = "Test";
  ASSERT_TRUE(fresh.ReadAll());
  EXPECT_EQ(Texts(fresh.m_Spam.RejectSenders), (std::vector<std::string>{"spam@junk.example"}));
  EXPECT_EQ(Texts(fresh.m_Spam.RejectDomains), (std::vector<std::string>{"@*.Example.co.uk"}));

  // One message matches the domain pattern and the other the sender entry, so both kinds of rule
  // are exercised by the two "Offer" mails.
  ASSERT_TRUE(config_->ProcessJunkMail(NULL, NULL, NULL, NULL, NULL)) << config_->m_Status.GetText();
  EXPECT_EQ(zbtest::SubjectsOf(config_->m_InboxFolder), "");
  EXPECT_EQ(zbtest::SubjectsOf(config_->m_Spam.SpamLocation), "Offer,Offer");
}

TEST_F(CAddToSpamDlgTest, AnEmptyWordKeepsTheWindowOpen) {
  driver_.Click(1196);
  driver_.Look([](HWND w) { EXPECT_TRUE(zbtest::IsEnabled(w, 1208)); });
  driver_.Click(IDOK);
  // Runs after the first OK and needs the window still open. The exact comparison also proves that
  // just one box was shown.
  driver_.Look([this](HWND) {
    EXPECT_EQ(driver_.boxes, (std::vector<std::string>{"You must enter a word for your new SPAM Reject Content."}));
  });
  driver_.Type(1208, "Viagra");
  driver_.Click(IDOK);
  EXPECT_EQ(Run(config_->m_InboxFolder, "a@example.com", FALSE, 2), IDOK);
  EXPECT_EQ(Texts(config_->m_Spam.RejectContent), (std::vector<std::string>{"Viagra"}));
}

TEST_F(CAddToSpamDlgTest, AcceptFormSavesTheSenderAndMovesTheMessageBackToTheInbox) {
  driver_.Look([](HWND w) {
    EXPECT_EQ(Desktop::ControlText(w, 1194),
              "All messages from the sender [friend@example.com] should NOT be treated as SPAM.");
    // With only two labels there is nothing to drop, so the whole domain is shown.
    EXPECT_EQ(Desktop::ControlText(w, 1193),
              "All messages from [example.com] and its child domains should NOT be treated as SPAM.");
  });
  driver_.Click(IDOK);  // the preset choice: the sender
  // The message is saved in the junk folder here, so finding it in the Inbox afterwards proves the
  // move.
  EXPECT_EQ(Run(config_->m_Spam.SpamLocation, "friend@example.com", TRUE, 5), IDOK);
  EXPECT_TRUE(driver_.boxes.empty());
  EXPECT_EQ(Texts(config_->m_Spam.AcceptSenders), (std::vector<std::string>{"friend@example.com"}));
  EXPECT_EQ(zbtest::SubjectsOf(config_->m_Spam.SpamLocation), "");
  EXPECT_EQ(zbtest::SubjectsOf(config_->m_InboxFolder), "Offer");
}

// Choice 3 writes no list: the reject form moves the message to Deleted Items, the accept form
// empties the junk folder.
TEST_F(CAddToSpamDlgTest, DeleteMovesTheMessageOrEmptiesTheJunkFolder) {
  CMapiFolder& junk = config_->m_Spam.SpamLocation;
  zbtest::SaveMailFrom(junk, "Old", "x@junk.example");
  driver_.Click(IDOK);
  EXPECT_EQ(Run(config_->m_InboxFolder, "a@example.com", FALSE, 3), IDOK);
  EXPECT_EQ(zbtest::SubjectsOf(config_->m_InboxFolder), "");
  EXPECT_EQ(zbtest::SubjectsOf(config_->m_DeletedItemsFolder), "Offer");
  // The reject form must leave mail already in the junk folder alone.
  EXPECT_EQ(zbtest::SubjectsOf(junk), "Old");

  driver_.Click(IDOK);
  // "Offer" is added beside "Old", so an empty folder afterwards shows that more than the selected
  // message was removed.
  EXPECT_EQ(Run(junk, "b@example.com", TRUE, 3), IDOK);
  EXPECT_TRUE(driver_.boxes.empty());
  EXPECT_EQ(zbtest::SubjectsOf(junk), "");
  // Sizes are not negative, so a sum of 0 means both sender lists are empty.
  EXPECT_EQ(config_->m_Spam.AcceptSenders.GetSize() + config_->m_Spam.RejectSenders.GetSize(), 0);
}

}  // namespace
