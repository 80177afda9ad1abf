// The domain and sender scan driven as a user would: the lists against a count made here from
// the generated mail, ticked domains hiding their senders, entries typed in, and OK adding to
// the accept lists only when every entry was agreed to.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialogs/tools/CDomainScanDlg.h"
#include "dialogs/tools/ToolSupport.h"
#include "tests/dialogs/tools/ToolsTestSupport.h"

namespace {

using platform::DesktopControls;

// The windowed tests queue their steps on driver_ first and then call DoModal, during which the
// steps play out against the scan window and the results window it opens. While planting mail, the
// fixture notes in senders_ and domains_ what a correct scan must list. ListTexts and IndexOf read
// the list controls back, so steps find rows by text and not by a fixed position. The progress
// test opens no dialog of its own and hands one folder to ScanFolder.
const int kScan = 245;
const int kResults = 244;
const int kDomains = 1279;
const int kSenders = 1280;

std::vector<std::string> ListTexts(HWND w, int id) {
  std::vector<std::string> texts;
  const int n = int(::SendDlgItemMessageA(w, id, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // A fresh zeroed buffer keeps one row's text out of the next. At most 255 characters and a
    // terminator fit, so a longer entry would come back cut.
    char buffer[256] = {};
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = buffer;
    item.cchTextMax = sizeof(buffer);
    ::SendDlgItemMessageA(w, id, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(&item));
    texts.push_back(buffer);
  }
  return texts;
}

// Exact, case-sensitive match that gives the first such row, or -1. Ticking a domain or adding an
// entry changes the rows, so the list is reread on each call and an index should be used at once.
int IndexOf(HWND w, int id, const std::string& text) {
  std::vector<std::string> texts = ListTexts(w, id);
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == text) return int(i);
  return -1;
}

class DomainScanTest : public zbtest::ToolsTest {
 protected:
  void SetUp() override {
    zbtest::ToolsTest::SetUp();
    // Received mail from a known spread of senders; mail the user sent to two recipients.
    std::vector<zbtest::MailRecipe> received, sent;
    // 13 and 4 share no factor, so the sender pairs repeat only after 52 messages: 90 messages
    // reach all 52 senders in 4 domains. With the two recipients below, the lists must hold 54
    // senders and 6 domains.
    for (int n = 0; n < 90; ++n) {
      std::string sender = "person" + std::to_string(n % 13) + "@d" + std::to_string(n % 4) + ".example.org";
      if (n % 13 == 5) sender = "Person5@D" + std::to_string(n % 4) + ".Example.org";
      received.push_back({sender, "test.user@example.com", "In " + std::to_string(n)});
      std::string lower = sender;
      for (char& c : lower) c = char(tolower(c));
      senders_.insert(lower);
      domains_.insert(lower.substr(lower.find('@')));
    }
    // Five equal messages must still yield one row for each recipient. The user's own address is
    // not put into senders_, so listing it would fail the test.
    for (int n = 0; n < 5; ++n) sent.push_back({"test.user@example.com", "friend@pals.net, boss@work.com", "Out"});
    senders_.insert("friend@pals.net");
    senders_.insert("boss@work.com");
    domains_.insert("@pals.net");
    domains_.insert("@work.com");
    Deliver("", received);
    Deliver("Sent Items", sent);
  }
  // Only prepares the dialog; the caller still queues its steps and calls DoModal. Both folders
  // are needed, as the two recipients occur only in Sent Items.
  void Run(CDomainScanDlg& dlg) {
    dlg.m_pConfig = config_.get();
    BindFolderControls(&dlg, &dlg.m_bIncludeSubfolders);
    dlg.m_Folders.Add(Chosen("Inbox"));
    dlg.m_Folders.Add(Chosen("Sent Items"));
  }
  std::set<std::string> senders_, domains_;
};

TEST_F(DomainScanTest, TheListsHoldEveryCorrespondentOnceAndTickedDomainsHideTheirSenders) {
  CDomainScanDlg dlg(nullptr);
  Run(dlg);
  driver_.Click(kScan, IDOK);
  driver_.Look(kResults, [this](HWND w) {
    std::vector<std::string> domains = ListTexts(w, kDomains), senders = ListTexts(w, kSenders);
    // Comparing as sets ignores the order of the rows but also hides repeats, so the size checks
    // are what catches an address listed twice.
    EXPECT_EQ(std::set<std::string>(domains.begin(), domains.end()), domains_);
    EXPECT_EQ(domains.size(), domains_.size());
    EXPECT_EQ(std::set<std::string>(senders.begin(), senders.end()), senders_);
    EXPECT_EQ(senders.size(), senders_.size());
  });
  // The row is looked up inside the step, because the list is filled only after the scan has run,
  // well after this line has queued the step.
  driver_.On(kResults, [](HWND w) { return DesktopControls::CheckListItem(w, kDomains, IndexOf(w, kDomains, "@d1.example.org")); });
  driver_.Look(kResults, [this](HWND w) {
    std::vector<std::string> senders = ListTexts(w, kSenders);
    for (const std::string& s : senders) EXPECT_EQ(s.find("@d1."), std::string::npos) << s;
    // The 13 senders at d1 go, so 54 - 13 = 41 must remain. This count catches a sender of another
    // domain that vanished, which the loop above cannot.
    size_t others = 0;
    for (const std::string& s : senders_) others += s.find("@d1.") == std::string::npos;
    EXPECT_EQ(senders.size(), others);
  });
  driver_.On(kResults, [](HWND w) { return DesktopControls::CheckListItem(w, kSenders, IndexOf(w, kSenders, "boss@work.com")); });
  driver_.Answer(IDYES);
  driver_.Click(kResults, IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  std::vector<std::string> boxes = driver_.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "You have selected 1 domains and 1 senders.\n\nAre you sure you want to add these to your Spam Accept Rules?");
  const CConfigZB::SpamSettings& spam = config_->m_Spam;
  EXPECT_EQ(std::string(spam.AcceptDomains[spam.AcceptDomains.GetSize() - 1]), "@d1.example.org");
  EXPECT_EQ(std::string(spam.AcceptSenders[spam.AcceptSenders.GetSize() - 1]), "boss@work.com");
}

TEST_F(DomainScanTest, ADeclinedMoveOutOfTheRejectListChangesNothing) {
  config_->m_Spam.RejectSenders.Add("BOSS@work.com");
  const INT_PTR acceptDomains = config_->m_Spam.AcceptDomains.GetSize();
  CDomainScanDlg dlg(nullptr);
  Run(dlg);
  driver_.Click(kScan, IDOK);
  driver_.On(kResults, [](HWND w) { return DesktopControls::CheckListItem(w, kDomains, IndexOf(w, kDomains, "@pals.net")); });
  driver_.On(kResults, [](HWND w) { return DesktopControls::CheckListItem(w, kSenders, IndexOf(w, kSenders, "boss@work.com")); });
  driver_.Answer(IDYES);  // add them
  driver_.Answer(IDNO);   // but keep the sender rejected
  driver_.Click(kResults, IDOK);
  driver_.Click(kResults, IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(driver_.Boxes().size(), 2u);
  // @pals.net has no conflict of its own, yet it must not be added either: one refusal drops the
  // whole batch.
  EXPECT_EQ(config_->m_Spam.AcceptDomains.GetSize(), acceptDomains);
  ASSERT_EQ(config_->m_Spam.RejectSenders.GetSize(), 1);
}

TEST_F(DomainScanTest, TypedDomainsAndSendersAreCheckedBeforeTheyJoinTheLists) {
  CDomainScanDlg dlg(nullptr);
  Run(dlg);
  driver_.Click(kScan, IDOK);
  driver_.On(kResults, [](HWND w) { return DesktopControls::CheckListItem(w, kDomains, IndexOf(w, kDomains, "@work.com")); });
  const struct {
    int button;
    const char* text;
    const char* box;  // the start of the error, or nullptr when the entry joins its list
  } typed[] = {
      {3, "New.Example.com", nullptr},
      {3, "a@b.com", "The domain you add must be in the format"},
      {3, "nodot", "The domain you add must be in the format"},
      {3, "@d2.example.org", "The domain you entered, \"@d2.example.org\" is already in the list of unique domains."},
      {4, "Someone@Else.org", nullptr},
      {4, "@else.org", "The e-mail address you entered is not valid."},
      {4, "who@nodot", "The e-mail address you entered is not valid."},
      {4, "friend@pals.net", "The address you entered, \"friend@pals.net\" is already in the list of unique senders."},
      {4, "new@work.com", "This unique sender could not be added because you have already highlighted the domain \"@work.com\""},
  };
  for (const auto& t : typed) {
    driver_.Click(kResults, t.button);
    // Copied into the step, which runs after this loop has ended and its locals are gone.
    std::string text = t.text;
    driver_.On(149, [text](HWND w) {
      platform::Desktop::SetText(w, 1066, text);
      return platform::Desktop::Click(w, IDOK);
    });
  }
  driver_.Look(kResults, [](HWND w) {
    // Typed without the @ and in mixed case, the domain must still be stored in the form the scan
    // uses.
    EXPECT_GE(IndexOf(w, kDomains, "@new.example.com"), 0);
    EXPECT_EQ(IndexOf(w, kSenders, "someone@else.org"), int(ListTexts(w, kSenders).size()) - 1);
  });
  driver_.Click(kResults, IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  std::vector<std::string> boxes = driver_.Boxes();
  std::vector<std::string> expected;
  for (const auto& t : typed)
    if (t.box) expected.push_back(t.box);
  // Seven of the nine entries expect an error. A differing count has to stop the test here, as the
  // loop below indexes both vectors with the same i.
  ASSERT_EQ(boxes.size(), expected.size());
  for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].rfind(expected[i], 0), 0u) << boxes[i];
}

// Bar 1124 steps once for each message of the folder.
TEST_F(DomainScanTest, TheBarStepsForEveryMessage) {
  CDomainScanDlg dlg(nullptr);
  dlg.m_pConfig = config_.get();
  CMapiFolder inbox = Chosen("Inbox");
  zbtest::ProgressLog log = zbtest::ProgressRecorder::Run([&](CKLVProgressDlg* p) { return dlg.ScanFolder(&inbox, p); });
  ASSERT_EQ(log.bars.size(), 1u);
  // 90 is the number of messages SetUp plants as received; the expected positions end at 89, one
  // short of the upper bound.
  EXPECT_EQ(log.bars[0].upper, 90);
  EXPECT_EQ(log.bars[0].positions, zbtest::OneByOne(1, 89));
  EXPECT_EQ(log.texts, std::vector<std::string>{"Scanning messages in 'Inbox'..."});
}

}  // namespace
