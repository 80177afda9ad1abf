// The duplicate finder and its viewer driven as a user would: planted copies found and one of
// each pair moved to Deleted Items, criteria and folders kept between openings, the first
// pass's checksum, and pairs that can no longer be loaded.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "corelib/CRegistryKey.h"
#include "dialogs/tools/CDuplicateCheckDlg.h"
#include "platform/mapi/MapiFaults.h"
#include "tests/dialogs/tools/ToolsTestSupport.h"

namespace {

const int kSetup = 159;
const int kViewer = 160;
const int kDeleteDuplicate = 4;
const int kSkip = 1108;

class DuplicateFinderTest : public zbtest::ToolsTest {
 protected:
  std::unique_ptr<CDuplicateCheckDlg> Open() {
    auto dlg = std::make_unique<CDuplicateCheckDlg>(nullptr);
    dlg->m_pConfig = config_.get();
    dlg->SetupControls();
    return dlg;
  }
  static zbtest::MailRecipe Mail(int n, const std::string& subject = "") {
    zbtest::MailRecipe m;
    m.from = "sender" + std::to_string(n % 7) + "@example.org";
    m.to = "test.user@example.com";
    m.subject = subject.empty() ? "Message " + std::to_string(n) : subject;
    m.date = "Mon, 02 Mar 2026 10:" + std::to_string(10 + n % 50) + ":00 +0000";
    return m;
  }
};

TEST_F(DuplicateFinderTest, PlantedCopiesArePairedAndOneOfEachGoesToDeletedItems) {
  std::vector<zbtest::MailRecipe> archive, sub;
  for (int n = 0; n < 120; ++n) archive.push_back(Mail(n));
  // Five pairs in one folder, a triple (one pair: the third has no partner), a pair across a
  // folder and its subfolder, and a look-alike that differs only in its recipients.
  for (int p = 0; p < 5; ++p) archive.push_back(Mail(p * 11));
  archive.push_back(Mail(60, "Triple"));
  archive.push_back(Mail(60, "Triple"));
  archive.push_back(Mail(60, "Triple"));
  sub.push_back(Mail(77));
  zbtest::MailRecipe other = Mail(78);
  other.to = "someone.else@example.com";
  sub.push_back(other);
  Deliver("Archive", archive);
  Deliver("Archive\\Sub", sub);
  Deliver("Archive", {Mail(77)});

  auto dlg = Open();
  dlg->m_pViewer->m_Folders.Add(Chosen("Archive"));
  driver_.Click(kSetup, IDOK);
  std::set<std::string> shown;
  for (int k = 1; k <= 7; ++k) {
    driver_.Look(kViewer, [&shown, k](HWND w) {
      EXPECT_EQ(platform::Desktop::ControlText(w, 1153), "Viewing [" + std::to_string(k) + " of 7]");
      EXPECT_EQ(platform::Desktop::ControlText(w, 1154), "Total number of duplicate messages found: 7");
      // Both halves show the same message.
      EXPECT_EQ(platform::Desktop::ControlText(w, 1157), platform::Desktop::ControlText(w, 1162));
      EXPECT_EQ(platform::Desktop::ControlText(w, 1156), platform::Desktop::ControlText(w, 1161));
      shown.insert(platform::Desktop::ControlText(w, 1157));
    });
    driver_.Click(kViewer, kDeleteDuplicate);
  }
  EXPECT_EQ(dlg->DoModal(), IDOK);
  for (auto& b : driver_.Boxes()) ADD_FAILURE() << b;
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_EQ(shown, (std::set<std::string>{"Message 0", "Message 11", "Message 22", "Message 33", "Message 44",
                                          "Triple", "Message 77"}));
  EXPECT_EQ(Count("Deleted Items"), 7);
  EXPECT_EQ(Count("Archive") + Count("Archive\\Sub"), 120 + 5 + 3 + 2 + 1 - 7);
}

// Without recipients (or body) among the criteria the keys come from the contents rows: copies
// that differ only in recipients pair, a different sender or subject does not; of three copies
// the first two pair, of four the third pairs with the fourth as well.
TEST_F(DuplicateFinderTest, WithoutRecipientsCopiesPairByTheOtherFields) {
  zbtest::MailRecipe otherTo = Mail(3), otherSender = Mail(5), otherSubject = Mail(9, "Something else");
  otherTo.to = "someone.else@example.com";
  otherSender.from = "nobody@example.net";
  Deliver("Archive", {Mail(1), Mail(2), Mail(3), otherTo, Mail(5), otherSender, Mail(9), otherSubject, Mail(1),
                      Mail(20), Mail(21), Mail(20), Mail(21), Mail(20), Mail(21), Mail(21)});
  auto dlg = Open();
  dlg->m_pViewer->m_Folders.Add(Chosen("Archive"));
  driver_.On(kSetup, [](HWND w) {
    platform::Desktop::Check(w, 1104, false);
    return platform::Desktop::Click(w, IDOK);
  });
  std::multiset<std::string> shown;
  for (int k = 1; k <= 5; ++k) {
    driver_.Look(kViewer, [&shown](HWND w) { shown.insert(platform::Desktop::ControlText(w, 1157)); });
    driver_.Click(kViewer, kDeleteDuplicate);
  }
  EXPECT_EQ(dlg->DoModal(), IDOK);
  for (auto& b : driver_.Boxes()) ADD_FAILURE() << b;
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_EQ(shown, (std::multiset<std::string>{"Message 1", "Message 3", "Message 20", "Message 21", "Message 21"}));
  EXPECT_EQ(Count("Deleted Items"), 5);
}

TEST_F(DuplicateFinderTest, CriteriaAndFoldersAreKeptBetweenOpenings) {
  Deliver("One", {Mail(1)});
  {
    auto dlg = Open();
    for (const char* name : {"One", "Two", "Three"}) dlg->m_pViewer->m_Folders.Add(Chosen(name));
    driver_.On(kSetup, [](HWND w) {
      platform::Desktop::Check(w, 1104, false);  // recipient
      platform::Desktop::Check(w, 1108, true);   // time received
      return platform::Desktop::Click(w, IDOK);
    });
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);  // nothing found; the driver then closes the window
    EXPECT_EQ(driver_.Boxes(), std::vector<std::string>{"No duplicate e-mail messages were found."});
  }
  auto dlg = Open();
  EXPECT_EQ(dlg->m_bRecipient, 0);
  EXPECT_EQ(dlg->m_bTimeReceived, 1);
  EXPECT_EQ(dlg->m_bSender, 1);
  ASSERT_EQ(dlg->m_pViewer->m_Folders.GetSize(), 3);
  EXPECT_EQ(dlg->m_pViewer->m_Folders[2].m_strName, "Three");
  EXPECT_TRUE(dlg->m_pViewer->m_Folders[0].IsOpen());
}

TEST_F(DuplicateFinderTest, NextRefusesWithoutFoldersOrCriteria) {
  {
    auto dlg = Open();
    driver_.Click(kSetup, IDOK);
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
  }
  auto dlg = Open();
  dlg->m_pViewer->m_Folders.Add(Chosen("Inbox"));
  driver_.On(kSetup, [](HWND w) {
    for (int id : {1104, 1105, 1106, 1039, 1108, 1110}) platform::Desktop::Check(w, id, false);
    return platform::Desktop::Click(w, IDOK);
  });
  EXPECT_EQ(dlg->DoModal(), IDCANCEL);
  EXPECT_EQ(driver_.Boxes(), (std::vector<std::string>{"You must select at least one mail folder.",
                                                        "You must select criteria for checking duplicates."}));
}

TEST(DuplicateChecksumTest, SumsPositionTimesSignedCode) {
  const struct {
    const char* text;
    DWORD sum;
  } cases[] = {{"", 0}, {"A", 0}, {"AB", 66}, {"ABC", 66 + 2 * 67}, {"a\xE9", DWORD(-23)}};
  for (const auto& c : cases) EXPECT_EQ(CDuplicateCheckDlg::Checksum(c.text), c.sum) << c.text;
}

TEST_F(DuplicateFinderTest, APairThatCannotBeLoadedAsksAbortRetryIgnore) {
  Deliver("Archive", {Mail(1), Mail(2)});
  CMapiFolder archive = Chosen("Archive");
  CMapiTable table;
  int total = 0;
  ASSERT_TRUE(archive.ReadMessages(table, &total, 10, nullptr, TRUE));
  ASSERT_EQ(archive.GetMessageCount(), 2);
  const CString folder = archive.m_EntryID.ToHex();
  const CString good = folder + "$" + archive.GetMessage(0)->m_EntryID.ToHex() + "%" + folder + "$" +
                       archive.GetMessage(1)->m_EntryID.ToHex();
  const struct {
    int answer;
    INT_PTR result;
  } cases[] = {{IDIGNORE, IDOK}, {IDABORT, IDCANCEL}};
  for (const auto& c : cases) {
    CDuplicateViewerDlg viewer(nullptr);
    viewer.SetupControls();
    viewer.m_pConfig = config_.get();
    viewer.m_pSession = &config_->m_Session;
    viewer.m_Folders.Add(Chosen("Archive"));
    viewer.m_Pairs.Add(folder + "$00");  // no "%"
    viewer.m_Pairs.Add(good);
    driver_.Answer(c.answer);
    if (c.answer == IDIGNORE) {
      driver_.Look(kViewer, [](HWND w) {
        EXPECT_EQ(platform::Desktop::ControlText(w, 1153), "Viewing [2 of 2]");
        EXPECT_EQ(platform::Desktop::ControlText(w, 1157), "Message 1");
        EXPECT_EQ(platform::Desktop::ControlText(w, 1162), "Message 2");
      });
      driver_.Click(kViewer, kSkip);
    }
    EXPECT_EQ(viewer.DoModal(), c.result);
  }
  std::vector<std::string> boxes = driver_.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].rfind("Duplicate message 1 of 2\nInvalid original message information: ", 0), 0u) << boxes[0];
  EXPECT_EQ(Count("Archive"), 2);
}

// Keeps the main text of the progress window under each message box, which tells the stage
// of the scan that failed.
class StageDriver : public zbtest::ToolDriver {
 public:
  void OnModalIdle(HWND top) override {
    platform::DesktopWindow box;
    if (platform::Desktop::Describe(top, &box) && box.messageBox)
      stages.push_back(platform::Desktop::ControlText(box.owner, 1121));
    ToolDriver::OnModalIdle(top);
  }
  std::vector<std::string> stages;
};

// The progress window names the counting of a folder's messages apart from their reading: a
// folder whose contents cannot be opened for the count fails while its messages are being
// enumerated, one whose contents cannot be opened for reading while they are being examined.
TEST_F(DuplicateFinderTest, TheProgressNamesTheFoldersCountingApartFromItsReading) {
  Deliver("Archive", {Mail(1), Mail(2)});
  const struct {
    int skip;  // contents tables opened before the one that fails
    const char* stage;
  } cases[] = {{0, "Enumerating messages in 'Archive'..."}, {1, "Examining messages in 'Archive'..."}};
  for (const auto& c : cases) {
    auto dlg = Open();
    dlg->m_pViewer->m_Folders.RemoveAll();
    dlg->m_pViewer->m_Folders.Add(Chosen("Archive"));
    StageDriver driver;
    driver.Click(kSetup, IDOK);
    driver.Click(kSetup, IDCANCEL);
    platform::MapiFault fault;
    fault.hr = MAPI_E_NOT_ENOUGH_MEMORY;
    fault.skip = c.skip;
    platform::MapiFaults::Arm("IMAPIFolder::GetContentsTable", fault);
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    platform::MapiFaults::Clear();
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].rfind("Could not open a folder.", 0), 0u) << driver.Boxes()[0];
    EXPECT_EQ(driver.stages, std::vector<std::string>{c.stage});
  }
}

// Bar 1124 steps once for each message of a folder and once for each bucket searched, and the
// main text counts the buckets one by one.
TEST_F(DuplicateFinderTest, TheProgressMovesForEveryMessageAndEveryBucket) {
  std::vector<zbtest::MailRecipe> mail;
  for (int n = 0; n < 150; ++n) mail.push_back(Mail(n));
  Deliver("Archive", mail);
  auto dlg = Open();
  CMapiFolder* pFolder = Folder("Archive");
  zbtest::ProgressLog log = zbtest::ProgressRecorder::Run(
      [&](CKLVProgressDlg* p) { return dlg->ExamineFolder(pFolder, p) && dlg->FindDuplicates(p); });
  const int nBuckets = dlg->m_Buckets.GetBucketCount();
  ASSERT_EQ(log.bars.size(), 2u);
  EXPECT_EQ(log.bars[0].upper, 150);
  EXPECT_EQ(log.bars[0].positions, zbtest::OneByOne(1, 149));
  EXPECT_EQ(log.bars[1].upper, nBuckets);
  EXPECT_EQ(log.bars[1].positions, zbtest::OneByOne(1, nBuckets - 1));
  std::vector<std::string> texts = {"Enumerating messages in 'Archive'...", "Examining messages in 'Archive'...",
                                    "Searching for duplicates..."};
  for (int k = 1; k <= nBuckets; ++k)
    texts.push_back("Searching for duplicates... " + std::to_string(k) + " of " + std::to_string(nBuckets));
  EXPECT_EQ(log.texts, texts);
}

}  // namespace
