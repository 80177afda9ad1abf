// The folder examination driven as a user would: the summary's counts and sizes against the
// store, the recommendations by folder role and size, and the CSV report's quoting.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "dialogs/tools/CExamineDlg.h"
#include "dialogs/tools/CFolderSummaryDlg.h"
#include "dialogs/tools/ToolSupport.h"
#include "platform/win/WinCommDlg.h"
#include "tests/dialogs/tools/ToolsTestSupport.h"

namespace {

// Two routes lead to the figures checked here. Some tests count real folders planted in the store,
// through the windows or by calling CountFolder. Others fill CFolderStats records by hand and give
// them to CFolderSummaryDlg, which allows sizes such as one byte below 3 megabytes, or 6
// gigabytes, without planting such mail. The recommendation made from a record also ends up in the
// report lines and the exported file, so a changed wording or limit shows in several tests at
// once.
const int kChoice = 161;
const int kSummary = 185;

class ExamineTest : public zbtest::ToolsTest {};

TEST_F(ExamineTest, TheSummaryCountsWhatTheStoreHolds) {
  std::vector<zbtest::MailRecipe> top, sub;
  for (int n = 0; n < 30; ++n) top.push_back({"a@example.org", "test.user@example.com", "Top " + std::to_string(n)});
  zbtest::MailRecipe withFile{"b@example.org", "test.user@example.com", "File"};
  withFile.attachment = "notes.txt";
  withFile.attachmentBytes = 5000;
  top.push_back(withFile);
  for (int n = 0; n < 12; ++n) sub.push_back({"c@example.org", "test.user@example.com", "Sub " + std::to_string(n)});
  Deliver("Survey", top);
  Deliver("Survey\\Deeper", sub);
  // Called for the folder it leaves behind and not for its result: a folder without messages must
  // get no row in the summary.
  Folder("Survey\\Empty");

  CExamineDlg dlg(nullptr);
  dlg.m_pConfig = config_.get();
  BindFolderControls(&dlg, &dlg.m_bIncludeSubfolders);
  // The dialog has a folder object of its own, which takes over only the identity here and must
  // then be opened before it can be examined.
  dlg.m_Folder.CopyIdentity(*Folder("Survey"));
  ASSERT_TRUE(config_->m_Session.OpenFolder(&dlg.m_Folder, nullptr));
  // The bytes are added before the division by 1024. Two folders of 1000 bytes make 2000 / 1024 =
  // 1 KB, while cutting each one down first would give 0.
  const long long size = SumOfSizes("Survey") + SumOfSizes("Survey\\Deeper");
  driver_.Click(kChoice, IDOK);
  driver_.Look(kSummary, [size](HWND w) {
    EXPECT_EQ(platform::Desktop::ControlText(w, 1178), "Survey");
    // 31 messages in Survey and 12 in Deeper. The test never sets the subfolder option, so this
    // also relies on subfolders being included from the start.
    EXPECT_EQ(platform::Desktop::ControlText(w, 1181), "43");
    EXPECT_EQ(platform::Desktop::ControlText(w, 1179), std::to_string(size / 1024) + " KB");
    EXPECT_EQ(platform::Desktop::ControlText(w, 1182), "1");
    // One row per folder with messages, each folder before its subfolders.
    EXPECT_EQ(::SendDlgItemMessageA(w, 1126, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(platform::Desktop::ControlText(w, 1109), "No recommendations for this folder.");
  });
  driver_.Click(kSummary, IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(driver_.ranOut);
}

TEST_F(ExamineTest, RecommendationsFollowTheFolderAndItsAttachments) {
  CFolderSummaryDlg summary(nullptr);
  summary.m_pConfig = config_.get();
  const CBinaryValue inbox = config_->m_InboxFolder.m_EntryID;
  const CString more = "You may want to create more Management Rules";
  const CString monthly = "You may want to consider turning on the option to \"Create Monthly sub folders\".";
  const CString files = "Using Kelvanta Annexor";
  // The rows sit on both sides of the limits. Outside the Inbox, 600 messages bring no advice and
  // 601 do; 3145727 attachment bytes bring none and 3145728, which is 3 * 1048576, do. For the
  // Inbox only 250 and 700 are tried, so its exact limit is not pinned. 6186598 bytes are about
  // 5.9 megabytes and must read as 5, cut and not rounded.
  const struct {
    bool inbox;
    int messages;
    ULONGLONG attachmentBytes;
    const char* first;  // the start of the text, and of its second line when there is one
    const char* second;
    const char* megabytes;
  } cases[] = {
      {true, 700, 0, more, nullptr, nullptr},
      {false, 700, 0, monthly, nullptr, nullptr},
      {true, 250, 0, "No recommendations for this folder.", nullptr, nullptr},
      {false, 600, 3145727, "No recommendations for this folder.", nullptr, nullptr},
      {false, 10, 3145728, files, nullptr, " 3 Megabytes"},
      {false, 10, 6186598, files, nullptr, " 5 Megabytes"},
      {false, 601, 3145728, monthly, files, " 3 Megabytes"},
  };
  for (const auto& c : cases) {
    CFolderStats stats;
    stats.m_nMessages = c.messages;
    stats.m_nAttachmentSize = c.attachmentBytes;
    // The rows without attachment bytes also claim four attachments, so it is the size and not the
    // count that must bring the advice.
    stats.m_nAttachments = 4;
    // No name or path is set, so the Inbox has to be recognised by its entry ID alone.
    if (c.inbox) stats.m_EntryID.Copy(inbox);
    std::string text = summary.GetRecommendation(stats).GetString();
    // rfind limited to position 0 can match only at the start, which makes this a test for a
    // prefix.
    EXPECT_EQ(text.rfind(c.first, 0), 0u) << text;
    // When both limits are passed, the message advice comes first and the attachment advice
    // follows on a line of its own.
    if (c.second) {
      EXPECT_NE(text.find(std::string("\r\n") + c.second), std::string::npos) << text;
    }
    if (c.megabytes) {
      EXPECT_NE(text.find(std::string("4 attachments that occupy") + c.megabytes), std::string::npos) << text;
    }
  }
}

TEST_F(ExamineTest, TheReportQuotesItsTextsAndLeavesOutEmptyFolders) {
  CFolderSummaryDlg summary(nullptr);
  CFolderStats big;
  big.m_strName = "Say \"hi\"";
  big.m_strPath = "Top\\Say \"hi\"";
  big.m_nMessages = 601;
  // Kept in 32 bits, this size would wrap to 2 gigabytes and be reported as 2097152 KB instead of
  // 6291456.
  big.m_nSize = 6ULL * 1024 * 1024 * 1024;  // past 32 bits
  summary.m_Stats.Add(big);
  // The message count keeps its initial value, and the record must be skipped: two lines are the
  // header and the one for big.
  CFolderStats empty;
  empty.m_strName = "Empty";
  summary.m_Stats.Add(empty);
  CStringArray lines;
  summary.BuildReport(lines);
  ASSERT_EQ(lines.GetSize(), 2);
  EXPECT_EQ(std::string(lines[0]),
            "Folder Name,Folder Path,Size (Total) in KB,# of Messages,Size (Attachments) in KB,# of Attachments,"
            "Recommendation");
  // Quotes inside a quoted field are doubled in the name, the path and the recommendation alike,
  // while numbers stand bare. Only the start is compared, as the advice goes on after this
  // sentence.
  EXPECT_EQ(std::string(lines[1]).rfind("\"Say \"\"hi\"\"\",\"Top\\Say \"\"hi\"\"\",6291456,601,0,0,\"You may want to "
                                        "consider turning on the option to \"\"Create Monthly sub folders\"\".",
                                        0),
            0u)
      << lines[1];
}

// The exported file as it lands on disk: lines end in CR LF, and the recommendation's own line
// break stays one CR LF inside its quoted field.
TEST_F(ExamineTest, TheExportedFileKeepsOneLineBreakInsideARecommendation) {
  CFolderSummaryDlg summary(nullptr);
  summary.m_pConfig = config_.get();
  // One folder for each form of the last column: no advice, both pieces, attachments only. 3145728
  // bytes appear as 3072 in the KB column and as 3 Megabytes in the text, 4194304 as 4096 and 4.
  const struct {
    const char* name;
    int messages;
    ULONGLONG attachmentBytes;
  } folders[] = {{"Plain", 5, 0}, {"Both", 601, 3145728}, {"Files", 5, 4194304}};
  for (const auto& f : folders) {
    CFolderStats stats;
    stats.m_strName = stats.m_strPath = f.name;
    stats.m_nMessages = f.messages;
    stats.m_nAttachmentSize = f.attachmentBytes;
    stats.m_nAttachments = 2;
    summary.m_Stats.Add(stats);
  }
  summary.SetupControls();
  driver_.Click(kSummary, 3);
  driver_.On(0, [](HWND w) {  // the save dialog
    platform::Desktop::SetText(w, ZB_OFN_FILENAME, "C:\\Data\\report.csv");
    return platform::Desktop::Click(w, IDOK);
  });
  driver_.Click(kSummary, IDCANCEL);
  summary.DoModal();
  ASSERT_FALSE(driver_.Boxes().empty());  // the new file's question first, answered Yes
  EXPECT_EQ(driver_.Boxes().back(), "Information exported successfully.");

  // Written with the doubled quotes of the file, since it is compared with the raw bytes on disk.
  const std::string monthly =
      "You may want to consider turning on the option to \"\"Create Monthly sub folders\"\".  This will help make "
      "finding information quicker and also allow you to access the folders quicker since Outlook will not have to "
      "index thousands of messages.  You can find the \"\"Create Monthly sub folders\"\" option in the Zorbel Global "
      "Settings.";
  auto files = [](int megabytes) {
    return "Using Kelvanta Annexor can greatly help reduce the size of your mailbox/pst.  Currently this folder "
           "contains 2 attachments that occupy " + std::to_string(megabytes) + " Megabytes worth of space.";
  };
  // Binary mode keeps the library from turning CR LF into LF, which would hide the line ends under
  // test.
  std::ifstream in(root_.Path() / "drive_c" / "Data" / "report.csv", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A file that could
  // not be opened yields an empty string, so the comparison then fails.
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written,
            "Folder Name,Folder Path,Size (Total) in KB,# of Messages,Size (Attachments) in KB,# of Attachments,"
            "Recommendation\r\n"
            "\"Plain\",\"Plain\",0,5,0,2,\"No recommendations for this folder.\"\r\n"
            "\"Both\",\"Both\",0,601,3072,2,\"" + monthly + "\r\n" + files(3) + "\"\r\n"
            "\"Files\",\"Files\",0,5,4096,2,\"" + files(4) + "\"\r\n");
}

// With subfolders the message bar is bar 1124, and it steps once for each message.
TEST_F(ExamineTest, TheMessageBarStepsForEveryMessage) {
  std::vector<zbtest::MailRecipe> mail;
  for (int n = 0; n < 130; ++n) mail.push_back({"a@example.org", "test.user@example.com", "Top " + std::to_string(n)});
  Deliver("Survey", mail);
  CExamineDlg dlg(nullptr);
  CFolderSummaryDlg summary(nullptr);
  dlg.m_pConfig = config_.get();
  // CountFolder leaves its record in this summary, so one has to be supplied by hand when DoModal
  // is not used.
  dlg.m_pSummary = &summary;
  dlg.m_Folder.CopyIdentity(*Folder("Survey"));
  ASSERT_TRUE(config_->m_Session.OpenFolder(&dlg.m_Folder, nullptr));
  zbtest::ProgressLog log =
      zbtest::ProgressRecorder::Run([&](CKLVProgressDlg* p) { return dlg.CountFolder(&dlg.m_Folder, p); });
  ASSERT_EQ(log.bars.size(), 1u);
  EXPECT_EQ(log.bars[0].upper, 130);
  EXPECT_EQ(log.bars[0].positions, zbtest::OneByOne(1, 129));
  ASSERT_EQ(summary.m_Stats.GetSize(), 1);
  EXPECT_EQ(summary.m_Stats[0].m_nMessages, 130);
}

}  // namespace
