// The Mail Organizer and the consolidation driven as a user would: the moves they make, the
// counts they report, and the checks before they start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/tools/CConsolidateDlg.h"
#include "dialogs/tools/CMailOrganizerDlg.h"
#include "dialogs/tools/ToolSupport.h"
#include "tests/dialogs/tools/ToolsTestSupport.h"

namespace {

const int kOrganizer = 162;
const int kConsolidate = 158;

class MoveToolsTest : public zbtest::ToolsTest {
 protected:
  // Opens the folder in place, in an object the dialog already has. A failed assertion leaves only
  // this helper: the test is marked as failed, but the caller carries on.
  void OpenInto(CMapiFolder& target, const char* path) {
    target.CopyIdentity(*Folder(path));
    ASSERT_TRUE(config_->m_Session.OpenFolder(&target, nullptr));
  }
  void SetUp() override {
    zbtest::ToolsTest::SetUp();
    Deliver("Mixed", {{"alice@CORP.com", "test.user@example.com", "From Alice"},
                      {"bob@other.org", "test.user@example.com", "Budget report"},
                      {"bob@other.org", "test.user@example.com", "Lunch"},
                      {"test.user@example.com", "carol@corp.com", "To Carol"},
                      {"test.user@example.com", "dave@else.net", "To Dave"}});
  }
};

TEST_F(MoveToolsTest, TheOrganizerMovesWhatMatchesTheAddressOrTheWords) {
  const struct {
    int mode;  // 0 by address, 1 by words
    const char* text;
    bool first;   // sent to, or in the subject
    bool second;  // received from, or in the body
    int moved;
  } cases[] = {
      {0, "@corp.COM", true, true, 2},  // alice by sender, carol by recipient
      {0, "@corp.com", false, true, 1},
      {1, "budget", true, false, 1},
      {1, "hello", false, true, 5},  // every body says hello
  };
  for (const auto& c : cases) {
    zbtest::ToolDriver& driver = driver_;
    // The driver keeps the boxes of earlier cases, so this marks where those of the current case
    // begin.
    const size_t before = driver.Boxes().size();
    CMailOrganizerDlg dlg(nullptr);
    dlg.m_pConfig = config_.get();
    dlg.SetupControls();
    dlg.m_Folders.Add(Chosen("Mixed"));
    OpenInto(dlg.m_Destination, "Sorted");
    driver.Click(kOrganizer, c.mode == 0 ? 1111 : 1112);
    // c may be captured by reference because DoModal below runs the step within the same pass of
    // the loop.
    driver.On(kOrganizer, [&c](HWND w) {
      platform::Desktop::SetText(w, c.mode == 0 ? 1114 : 1113, c.text);
      platform::Desktop::Check(w, c.mode == 0 ? 1039 : 1106, c.first);
      platform::Desktop::Check(w, c.mode == 0 ? 1108 : 1110, c.second);
      return platform::Desktop::Click(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK) << c.text;
    std::vector<std::string> boxes = driver.Boxes();
    boxes.erase(boxes.begin(), boxes.begin() + before);
    EXPECT_EQ(boxes, std::vector<std::string>{"Mail Organizer complete.\n\nTotal number of message found and "
                                                       "moved: " + std::to_string(c.moved)});
    EXPECT_EQ(Count("Sorted"), c.moved) << c.text;
    // Back for the next case.
    CMapiFolder sorted = Chosen("Sorted");
    CMapiFolder mixed = Chosen("Mixed");
    CMapiTable table;
    int total = 0;
    // Sorted must be emptied and Mixed refilled before the next case. Otherwise the second case,
    // which moves one message, would find the two of the first still in Sorted and could miss
    // Alice's mail in Mixed.
    ASSERT_TRUE(sorted.ReadMessages(table, &total, 100, nullptr, TRUE));
    for (int i = 0; i < sorted.GetMessageCount(); ++i)
      sorted.MoveMessage(sorted.GetMessage(i), &mixed, 0, TRUE, FALSE, FALSE);
  }
}

TEST_F(MoveToolsTest, TheOrganizerChecksItsInputsInOrder) {
  CMailOrganizerDlg dlg(nullptr);
  dlg.m_pConfig = config_.get();
  dlg.SetupControls();
  // Queues one change followed by OK. The window stays open after a refusal, so the changes add
  // up: each step settles the last complaint and runs into the next check. change is copied
  // because the step runs long after this call has returned.
  auto next = [this](std::function<void(HWND)> change) {
    driver_.On(kOrganizer, [change](HWND w) {
      change(w);
      return platform::Desktop::Click(w, IDOK);
    });
  };
  next([](HWND) {});
  next([&dlg, this](HWND) { OpenInto(dlg.m_Destination, "Sorted"); });
  next([&dlg, this](HWND) { dlg.m_Folders.Add(Chosen("Mixed")); });
  // No mode has been clicked yet, so the address checks are the ones in force from the start.
  next([](HWND w) { platform::Desktop::Check(w, 1108, true); });
  // Switching to words brings in the subject and body check. The x goes into the address box on
  // purpose: the last step must still be told that the words are missing.
  next([](HWND w) {
    platform::Desktop::Click(w, 1112);
    platform::Desktop::SetText(w, 1114, "x");
  });
  next([](HWND w) { platform::Desktop::Check(w, 1110, true); });
  driver_.Click(kOrganizer, IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(driver_.Boxes(), (std::vector<std::string>{
                                 "You must select a folder where you would like to have the messages moved to.",
                                 "You must select folder(s) you would like to have the messages moved out of.",
                                 "You must select sent, received or both.",
                                 "You must enter an address or partial address that you want to search for.",
                                 "You must select subject, body or both.",
                                 "You must enter words that you want to search for."}));
}

TEST_F(MoveToolsTest, ConsolidationSendsEachMessageBackByWhoSentIt) {
  // Counted beforehand, so that the checks at the end measure only what the consolidation added.
  const int inbox = Count("Inbox"), sent = Count("Sent Items");
  CConsolidateDlg dlg(nullptr);
  dlg.m_pConfig = config_.get();
  BindFolderControls(&dlg, &dlg.m_bIncludeSubfolders);
  dlg.m_Folders.Add(Chosen("Mixed"));
  driver_.Answer(IDYES);
  driver_.Click(kConsolidate, IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Alice's message and the two from bob make 3 for the Inbox; the mails to Carol and Dave make 2
  // for Sent Items.
  EXPECT_EQ(driver_.Boxes(), (std::vector<std::string>{
                                 "This operation can not be undone.\nAre you sure you would like to continue?",
                                 "Consolidation complete.\n\nNumber of messages moved to your Inbox folder: 3\nNumber "
                                 "of messages moved to your Sent Items folder: 2\n"}));
  EXPECT_EQ(Count("Mixed"), 0);
  EXPECT_EQ(Count("Inbox"), inbox + 3);
  EXPECT_EQ(Count("Sent Items"), sent + 2);
}

// Bar 1124 steps once for each message the Organizer looks at (none matches here) and once for
// each message the consolidation sends back.
TEST_F(MoveToolsTest, TheBarStepsForEveryMessage) {
  CMailOrganizerDlg organizer(nullptr);
  organizer.m_pConfig = config_.get();
  // Set directly, as there is no window to read it from. It must match nothing, because all five
  // messages have to stay in Mixed for the consolidation below.
  organizer.m_strAddress = "@nowhere.example";
  CMapiFolder mixed = Chosen("Mixed");
  zbtest::ProgressLog log =
      zbtest::ProgressRecorder::Run([&](CKLVProgressDlg* p) { return organizer.SearchFolder(&mixed, p); });
  ASSERT_EQ(log.bars.size(), 1u);
  EXPECT_EQ(log.bars[0].upper, 5);
  EXPECT_EQ(log.bars[0].positions, zbtest::OneByOne(1, 4));
  EXPECT_EQ(organizer.m_nMoved, 0);

  CConsolidateDlg consolidate(nullptr);
  consolidate.m_pConfig = config_.get();
  // Unlike the search, this run empties the folder, so it has to come second.
  log = zbtest::ProgressRecorder::Run([&](CKLVProgressDlg* p) { return consolidate.ConsolidateFolder(&mixed, p); });
  ASSERT_EQ(log.bars.size(), 1u);
  EXPECT_EQ(log.bars[0].upper, 5);
  EXPECT_EQ(log.bars[0].positions, zbtest::OneByOne(1, 4));
  EXPECT_EQ(Count("Mixed"), 0);
}

}  // namespace
