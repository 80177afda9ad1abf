// The History window: the recorded moves one at a time, newest first, with both running totals,
// and the reasons it does not open.
#include <gtest/gtest.h>

#include <fstream>

#include "corelib/CRegistryKey.h"
#include "dialogs/settings/CHistoryDlg.h"
#include "platform/win/DesktopControls.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"

namespace {

using platform::Desktop;

class CHistoryDlgTest : public zbtest::ProfileTest {
 protected:
  void WriteHistory(const std::string& text) {
    // Drops the three characters of the drive, then turns the slashes round: C:\Dir\a.txt becomes
    // Dir/a.txt below drive_c. The folder must already exist, as ofstream creates none.
    std::string path = std::string(config_->GetHistoryFileName()).substr(3);
    for (char& c : path)
      if (c == '\\') c = '/';
    // Binary mode keeps the \r\n of the test lines exactly as written.
    std::ofstream(root_.Path() / "drive_c" / path, std::ios::binary) << text;
  }
  std::vector<std::string> Fields(HWND w) {
    std::vector<std::string> fields;
    // The six controls follow the order of a history line after its first two fields: both
    // addresses, the subject, then the last three fields.
    for (int id = 1069; id <= 1074; ++id) fields.push_back(Desktop::ControlText(w, id));
    return fields;
  }
  zbtest::StepDriver driver_;
};

TEST_F(CHistoryDlgTest, EntriesNewestFirstWithBothTotals) {
  // Lines are stored oldest first with $$$ between the fields. The middle one stops after four
  // fields, so its last four must show as blank.
  WriteHistory(
      "d1$$$d2$$$ann@x.test$$$jo@y.test$$$Old one$$$Inbox$$$Moved$$$Lists\r\n"
      "d1$$$d2$$$short@x.test$$$jo@y.test\r\n"
      "d1$$$d2$$$bob@x.test$$$jo@y.test$$$Newest$$$Inbox$$$Moved$$$Archive\r\n");
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, "Software\\Kelvanta\\Zorbel 6.0\\Test", KEY_ALL_ACCESS, TRUE));
  // Just one of the two totals is stored, so the look below also covers a total that is absent.
  ASSERT_TRUE(key.SetDWordValue("Total Rules Processed", 42));
  CHistoryDlg dlg(NULL);
  dlg.m_pConfig = config_.get();
  ASSERT_TRUE(dlg.LoadHistory()) << dlg.m_Status.GetText();
  driver_.Look([&](HWND w) {
    EXPECT_EQ(Fields(w), (std::vector<std::string>{"bob@x.test", "jo@y.test", "Newest", "Inbox", "Moved", "Archive"}));
    EXPECT_EQ(Desktop::ControlText(w, 1215), "item # 1");
    EXPECT_EQ(Desktop::ControlText(w, 1213), "42");
    EXPECT_EQ(Desktop::ControlText(w, 1214), "0") << "a missing total shows 0";
  });
  // One step right goes to the next older entry, from item 1 to the short line in the middle of
  // the file.
  driver_.Then([](HWND w) { return platform::DesktopControls::Scroll(w, 1212, SB_LINERIGHT); });
  driver_.Look([&](HWND w) {
    EXPECT_EQ(Fields(w), (std::vector<std::string>{"short@x.test", "jo@y.test", "", "", "", ""}));
    EXPECT_EQ(Desktop::ControlText(w, 1215), "item # 2");
  });
  // The thumb position counts from 0, so 2 is the third entry, the first line of the file. One
  // more step right must leave it at item 3.
  driver_.Then([](HWND w) { return platform::DesktopControls::Scroll(w, 1212, SB_THUMBPOSITION, 2); });
  driver_.Look([&](HWND w) { EXPECT_EQ(Desktop::ControlText(w, 1071), "Old one"); });
  driver_.Then([](HWND w) { return platform::DesktopControls::Scroll(w, 1212, SB_LINERIGHT); });
  driver_.Look([&](HWND w) { EXPECT_EQ(Desktop::ControlText(w, 1215), "item # 3") << "the oldest is the end"; });
  driver_.Click(IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(CHistoryDlgTest, NoFileOrNoLinesKeepsTheWindowShut) {
  // The order matters: the first case needs the file to be absent, and the second creates it in
  // the same test root.
  const struct {
    bool write;
    const char* expected;
  } cases[] = {
      {false,
       "The history file for your mail profile does not yet exist.\nZorbel will create the history file once it begins "
       "moving messages in your management rules or SPAM rules."},
      {true, "There are no actions recorded for Zorbel."},
  };
  for (const auto& c : cases) {
    // An empty file still counts as existing, so the reason given changes from a missing file to
    // no recorded actions.
    if (c.write) WriteHistory("");
    CHistoryDlg dlg(NULL);
    dlg.m_pConfig = config_.get();
    // A FALSE result is what tells the caller not to open the window, and m_Status carries the
    // text to show instead.
    EXPECT_FALSE(dlg.LoadHistory());
    EXPECT_EQ(std::string(dlg.m_Status.GetText()), c.expected);
  }
}

}  // namespace
