// The condition and action editors driven as a user drives them: each editor kind opened,
// filled and accepted (the members and the condition's text form change), Cancel leaving the
// entry as it was, the input each editor refuses, and the kinds that have no editor.
#include <gtest/gtest.h>

#include "corelib/CMapiFolder.h"
#include "platform/mapi/AddressBook.h"
#include "platform/mapi/MapiDialogs.h"
#include "platform/win/Clock.h"
#include "platform/win/DesktopControls.h"
#include "rules/CKLVRuleAction.h"
#include "rules/CKLVRuleCondition.h"
#include "tests/corelib/MapiSessionFixture.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"
#include "tests/support/MachineFiles.h"

namespace {

using platform::Desktop;
using zbtest::StepDriver;

CString Text(CKLVRuleCondition& c) {
  CString text;
  c.ToString(text);
  return text;
}

SYSTEMTIME Day(int year, int month, int day) {
  SYSTEMTIME st{};
  st.wYear = WORD(year);
  st.wMonth = WORD(month);
  st.wDay = WORD(day);
  st.wHour = 12;
  return st;
}

zbtest::UserStep SetDate(int id, int year, int month, int day) {
  return [=](HWND w) { return platform::DesktopControls::SetDateTime(w, id, Day(year, month, day)) && false; };
}

CTime Shown(HWND w, int id) {
  SYSTEMTIME st{};
  SendDlgItemMessageA(w, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  return CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

std::string WindowCaption(HWND w) {
  char text[256] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

class ConditionEditingTest : public zbtest::MapiSessionTest {
 protected:
  void SetUp() override {
    MapiSessionTest::SetUp();
    platform::Clock::MakeVirtual(Now().GetTime() * 1000000);
    CConditionEditorResources standard = CConditionEditorResources::Standard();
    CKLVRuleCondition::SetEditorResources(&standard);
    CKLVRuleCondition::SetPeoplePicker(NULL);
  }
  void TearDown() override {
    CKLVRuleCondition::SetFileTypesEditor(NULL);
    CKLVDialog::SetFolderPickers(NULL, NULL);
    platform::Clock::MakeReal();
    MapiSessionTest::TearDown();
  }
  static CTime Now() { return CTime(2024, 3, 15, 12, 0, 0); }

  CKLVRuleCondition Condition(int type) {
    CKLVRuleCondition c;
    c.SetType(type, nullptr, "");
    return c;
  }

  StepDriver driver;
};

TEST_F(ConditionEditingTest, KindsWithoutAnEditorAreRefusedWithTheirNumber) {
  for (int kind : {12, 13, 17, 19, -1}) {
    CKLVRuleCondition c;
    c.m_nEditorKind = kind;
    EXPECT_FALSE(c.Configure(&session)) << kind;
    const std::string text = "Could not configure, this type of item is unknown.  Type: " + std::to_string(kind);
    EXPECT_EQ(std::string(c.m_Status.GetText()), text);
    ASSERT_FALSE(driver.boxes.empty());
    EXPECT_EQ(driver.boxes.back(), text) << "shown as an error";
  }
  CKLVRuleCondition flagOnly;
  flagOnly.m_nEditorKind = 14;
  EXPECT_TRUE(flagOnly.Configure(&session));
}

TEST_F(ConditionEditingTest, SizeRangeIsHeldInsideItsLimitsAndTakesTheUnit) {
  CKLVRuleCondition c = Condition(11);
  driver.Look([](HWND w) { EXPECT_EQ(WindowCaption(w), "Size Range"); });
  driver.Type(1131, "0");
  driver.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(w, 1131), "1") << "the maximum starts at 1"; });
  driver.Type(1128, "40000");
  driver.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(w, 1128), "32000"); });
  driver.Type(1128, "20");
  driver.Type(1131, "500");
  driver.Click(1133);
  driver.Click(IDOK);
  ASSERT_TRUE(c.Configure(&session));
  EXPECT_EQ(c.m_nSizeMinimum, 20);
  EXPECT_EQ(c.m_nSizeMaximum, 500);
  EXPECT_EQ(c.m_nSizeUnit, 1);
  EXPECT_TRUE(c.IsComplete());
  const CString accepted = Text(c);
  EXPECT_NE(accepted.Find("###500###20###1"), -1) << LPCTSTR(accepted);

  driver.Look([](HWND w) { EXPECT_TRUE(zbtest::IsChecked(w, 1133)); });
  driver.Type(1131, "900");
  driver.Click(1132);
  driver.Click(IDCANCEL);
  EXPECT_FALSE(c.Configure(&session));
  EXPECT_EQ(Text(c), accepted);
}

TEST_F(ConditionEditingTest, WordsEditorNamesTheMessagePartAndKeepsTheMatchOptions) {
  CKLVRuleCondition c = Condition(4);  // "with %specific words% in the $subject$"
  driver.Look([](HWND w) {
    EXPECT_EQ(Desktop::ControlText(w, 1065), "This &string must appear in the 'subject':");
    EXPECT_EQ(WindowCaption(w), "Specific Words");
  });
  driver.Type(1066, "invoice");
  driver.Click(1135);
  driver.Click(IDOK);
  ASSERT_TRUE(c.Configure(&session));
  EXPECT_EQ(c.m_strWords, "invoice");
  EXPECT_TRUE(c.m_bExactMatch);
  EXPECT_FALSE(c.m_bMatchCase);
  const CString accepted = Text(c);
  EXPECT_NE(accepted.Find("invoice"), -1);

  driver.Type(1066, "other");
  driver.Click(1136);
  driver.Click(IDCANCEL);
  EXPECT_FALSE(c.Configure(&session));
  EXPECT_EQ(Text(c), accepted);
}

TEST_F(ConditionEditingTest, ValueListAddsThroughTheAddDialogAndRemovesTheSelection) {
  CKLVRuleCondition c = Condition(10);  // "assigned to %category%"
  c.m_SelectedValues.Add("Old");
  driver.Look([](HWND w) { EXPECT_EQ(WindowCaption(w), "Category"); });
  driver.Click(1118);
  driver.Type(1066, "Work");
  driver.Click(IDOK);
  driver.Click(1118);
  driver.Type(1066, "Family");
  driver.Click(IDOK);
  driver.Then([](HWND w) { return platform::DesktopControls::SelectListBoxItems(w, 1126, {2}) && false; });
  driver.Click(9);  // sorted: Family, Old, Work
  driver.Click(IDOK);
  ASSERT_TRUE(c.Configure(&session));
  ASSERT_EQ(c.m_SelectedValues.GetSize(), 2);
  EXPECT_EQ(c.m_SelectedValues[0], "Family");
  EXPECT_EQ(c.m_SelectedValues[1], "Old");
  const CString accepted = Text(c);

  driver.Click(1118);
  driver.Type(1066, "Dropped");
  driver.Click(IDOK);
  driver.Click(IDCANCEL);
  EXPECT_FALSE(c.Configure(&session));
  EXPECT_EQ(Text(c), accepted);

  // The list with the match options.
  c.m_nEditorKind = 10;
  driver.Click(1135);
  driver.Click(1136);
  driver.Click(IDOK);
  ASSERT_TRUE(c.Configure(&session));
  EXPECT_TRUE(c.m_bExactMatch);
  EXPECT_TRUE(c.m_bMatchCase);

  c.m_nEditorKind = 9;  // file types: the same list under its own caption
  driver.Look([](HWND w) { EXPECT_EQ(WindowCaption(w), "File Types"); });
  driver.Click(1118);
  driver.Type(1066, "DOC");
  driver.Click(IDOK);
  driver.Click(IDOK);
  ASSERT_TRUE(c.Configure(&session));
  EXPECT_EQ(c.m_SelectedValues.GetSize(), 3);
}

TEST_F(ConditionEditingTest, ChoicePreselectsTheWordsOrTheDefaultAndStoresTheChosenEntry) {
  CKLVRuleCondition importance = Condition(8);
  driver.Look([](HWND w) {
    EXPECT_EQ(WindowCaption(w), "Importance");
    EXPECT_EQ(Desktop::ControlText(w, 1065), "&Specify the importance to look for:");
    EXPECT_EQ(SendDlgItemMessageA(w, 1134, CB_GETCURSEL, 0, 0), 1) << "Normal";
  });
  driver.Select(1134, 2);
  driver.Click(IDOK);
  ASSERT_TRUE(importance.Configure(&session));
  EXPECT_EQ(importance.m_strWords, "High");
  EXPECT_EQ(importance.m_nChoice, 2);
  const CString accepted = Text(importance);
  EXPECT_NE(accepted.Find("High"), -1);

  importance.m_nChoice = 0;  // the words text wins over the stored index
  driver.Look([](HWND w) { EXPECT_EQ(SendDlgItemMessageA(w, 1134, CB_GETCURSEL, 0, 0), 2); });
  driver.Select(1134, 0);
  driver.Click(IDCANCEL);
  EXPECT_FALSE(importance.Configure(&session));
  EXPECT_EQ(importance.m_strWords, "High");

  CKLVRuleAction action;
  action.SetType(5, nullptr, "");
  driver.Look([](HWND w) {
    EXPECT_EQ(Desktop::ControlText(w, 1065), "&Specify the sensitivity to set:");
    EXPECT_EQ(SendDlgItemMessageA(w, 1134, CB_GETCURSEL, 0, 0), 0) << "Normal";
  });
  driver.Click(IDOK);
  ASSERT_TRUE(action.Configure(&session));
  EXPECT_EQ(action.m_strWords, "Normal");
}

TEST_F(ConditionEditingTest, FlagStartsWithFollowUpAndKeepsATypedAction) {
  CKLVRuleCondition c = Condition(22);
  driver.Look([](HWND w) {
    EXPECT_EQ(Desktop::ControlText(w, 1134), "Follow up");
    EXPECT_EQ(Desktop::ControlText(w, 1065), "&Specify the action to look for:");
  });
  driver.Click(IDOK);
  ASSERT_TRUE(c.Configure(&session));
  EXPECT_EQ(c.m_strWords, "Follow up");

  driver.Type(1134, "Call the bank");
  driver.Click(IDOK);
  ASSERT_TRUE(c.Configure(&session));
  EXPECT_EQ(c.m_strWords, "Call the bank");
  EXPECT_NE(Text(c).Find("Call the bank"), -1);

  driver.Type(1134, "Ignored");
  driver.Click(IDCANCEL);
  EXPECT_FALSE(c.Configure(&session));
  EXPECT_EQ(c.m_strWords, "Call the bank");
}

TEST_F(ConditionEditingTest, TextEditorOfAnAction) {
  CKLVRuleAction category;
  category.SetType(3, nullptr, "");
  driver.Look([](HWND w) {
    EXPECT_EQ(Desktop::ControlText(w, 1065), "&Specify the 'category' to set");
    EXPECT_EQ(WindowCaption(w), "Category");
  });
  driver.Type(1066, "Clients");
  driver.Click(IDOK);
  ASSERT_TRUE(category.Configure(&session));
  EXPECT_EQ(category.m_strWords, "Clients");
  driver.Type(1066, "Gone");
  driver.Click(IDCANCEL);
  EXPECT_FALSE(category.Configure(&session));
  EXPECT_EQ(category.m_strWords, "Clients");
}

CString g_browsedFrom;
INT_PTR BrowseTo(CWnd*, const CString& caption, int, CString& path) {
  g_browsedFrom = caption + "|" + path;
  path = "C:\\Reports";
  return IDOK;
}
INT_PTR BrowseCancelled(CWnd*, const CString&, int, CString& path) {
  path = "C:\\Not taken";
  return IDCANCEL;
}
CBinaryValue g_pickedFolder;
CBinaryValue g_offeredFolder;
INT_PTR PickFolder(CWnd*, const CString&, CMapiSession*, int, CMapPtrToPtr*, CBinaryValue& entryId, CString&) {
  g_offeredFolder.Copy(entryId);
  entryId.Copy(g_pickedFolder);
  return IDOK;
}
INT_PTR CancelFolder(CWnd*, const CString&, CMapiSession*, int, CMapPtrToPtr*, CBinaryValue& entryId, CString&) {
  g_offeredFolder.Copy(entryId);
  return IDCANCEL;
}

TEST_F(ConditionEditingTest, FolderPickersStartAtTheEntryAndCancelKeepsIt) {
  CKLVRuleAction report;
  report.SetType(8, nullptr, "");
  report.m_strWords = "C:\\Old";
  CKLVDialog::SetFolderPickers(BrowseTo, PickFolder);
  ASSERT_TRUE(report.Configure(&session));
  EXPECT_EQ(g_browsedFrom, "File Folder|C:\\Old");
  EXPECT_EQ(report.m_strWords, "C:\\Reports");
  CKLVDialog::SetFolderPickers(BrowseCancelled, CancelFolder);
  EXPECT_TRUE(report.Configure(&session));
  EXPECT_EQ(report.m_strWords, "C:\\Reports");

  ASSERT_TRUE(session.LoadAllFolders(FALSE));
  CMapiFolder* inbox = session.GetDefaultInbox();
  ASSERT_NE(inbox, nullptr);
  CKLVRuleAction move;
  move.SetType(0, nullptr, "");
  // Cancelled on an entry without a folder: the default Inbox it was offered becomes its folder.
  EXPECT_TRUE(move.Configure(&session));
  EXPECT_EQ(g_offeredFolder.ToHex(), inbox->m_EntryID.ToHex());
  EXPECT_EQ(move.m_pMailFolder, inbox);

  CMapiFolder* deleted = session.GetDefaultDeletedItems();
  ASSERT_NE(deleted, nullptr);
  g_pickedFolder.Copy(deleted->m_EntryID);
  CKLVDialog::SetFolderPickers(BrowseTo, PickFolder);
  EXPECT_TRUE(move.Configure(&session));
  EXPECT_EQ(move.m_pMailFolder, deleted);
  EXPECT_TRUE(move.Configure(&session));
  EXPECT_EQ(g_offeredFolder.ToHex(), deleted->m_EntryID.ToHex()) << "starts at the entry's folder";

  CKLVRuleAction noSession;
  noSession.SetType(0, nullptr, "");
  EXPECT_FALSE(noSession.Configure(nullptr));
  EXPECT_EQ(noSession.m_Status.GetText(), "An attempt was made to choose a mail folder without a valid mail session.");
}

TEST_F(ConditionEditingTest, FileEditorOffersTheFilesOfTheActionsFolder) {
  zbtest::PutFile("C:\\Data\\E-Mail\\Welcome.txt", "hello");
  zbtest::PutFile("C:\\Data\\E-Mail\\Photo.jpg", "");
  CKLVRuleAction send;
  send.SetType(6, nullptr, "C:\\Data");
  driver.Look([](HWND w) {
    EXPECT_EQ(SendDlgItemMessageA(w, 1126, LB_GETCOUNT, 0, 0), 1) << "only the allowed type";
  });
  driver.Select(1126, 0);
  driver.Click(IDOK);
  ASSERT_TRUE(send.Configure(&session)) << LPCTSTR(send.m_Status.GetText());
  EXPECT_EQ(send.m_strWords, "Welcome.txt");
  driver.Click(IDCANCEL);
  EXPECT_TRUE(send.Configure(&session));
  EXPECT_EQ(send.m_strWords, "Welcome.txt");

  CKLVRuleAction empty;
  empty.SetType(6, nullptr, "C:\\Nothing");
  zbtest::PutFile("C:\\Nothing\\E-Mail\\notes.doc", "");
  EXPECT_FALSE(empty.Configure(&session));
  EXPECT_EQ(empty.m_Status.GetText(),
            "There currently are no files in the folder 'C:\\Nothing\\E-Mail\\' that you can select for this "
            "operation.\n\nYou must create a new file of type: TXT first.");
  EXPECT_TRUE(driver.boxes.empty()) << "the caller decides whether to show it";
}

TEST_F(ConditionEditingTest, DateAndDaysEditors) {
  CKLVRuleCondition date;
  date.m_nEditorKind = 15;
  date.m_Date = CTime(1979, 1, 1, 1, 1, 1);
  driver.Look([](HWND w) { EXPECT_EQ(Shown(w, 1142).GetDay(), 14) << "thirty days before now"; });
  driver.Then(SetDate(1142, 2023, 6, 1));
  driver.Click(IDOK);
  EXPECT_TRUE(date.Configure(&session));
  EXPECT_EQ(date.m_Date.GetYear(), 2023);
  EXPECT_EQ(date.m_Date.GetMonth(), 6);
  driver.Click(IDCANCEL);
  EXPECT_TRUE(date.Configure(&session));
  EXPECT_EQ(date.m_Date.GetMonth(), 6) << "a complete date stays";

  CKLVRuleCondition fresh;
  fresh.m_nEditorKind = 15;
  driver.Click(IDCANCEL);
  EXPECT_TRUE(fresh.Configure(&session));
  EXPECT_EQ(fresh.m_Date, CTime(1979, 1, 1, 1, 1, 1));
  EXPECT_FALSE(fresh.IsComplete());

  CKLVRuleCondition days = Condition(15);
  driver.Type(1066, "ten");
  driver.Click(IDOK);
  driver.Type(1066, "45");
  driver.Click(IDOK);
  EXPECT_TRUE(days.Configure(&session));
  EXPECT_EQ(driver.boxes, (std::vector<std::string>{"Please enter an integer."}));
  EXPECT_EQ(days.m_nNumber, 45);
  EXPECT_NE(Text(days).Find("45"), -1);
  driver.Type(1066, "7");
  driver.Click(IDCANCEL);
  EXPECT_TRUE(days.Configure(&session));
  EXPECT_EQ(days.m_nNumber, 45);
}

TEST_F(ConditionEditingTest, DateSpanRefusesAStartAfterTheEndUntilCorrectedOrCancelled) {
  CKLVRuleCondition span = Condition(25);
  driver.Look([](HWND w) {
    EXPECT_EQ(Shown(w, 1140).GetDay(), 14);
    EXPECT_EQ(Shown(w, 1140).GetMonth(), 2);
    EXPECT_EQ(Shown(w, 1141).GetDay(), 15);
    EXPECT_EQ(Shown(w, 1141).GetMonth(), 3);
  });
  driver.Then(SetDate(1140, 2024, 5, 1));
  driver.Then(SetDate(1141, 2024, 4, 1));
  driver.Click(IDOK);
  driver.Look([](HWND w) {
    EXPECT_EQ(Shown(w, 1140).GetMonth(), 5) << "shown again as entered";
    EXPECT_EQ(Shown(w, 1141).GetMonth(), 4);
  });
  driver.Then(SetDate(1140, 2024, 1, 1));
  driver.Click(IDOK);
  EXPECT_TRUE(span.Configure(&session));
  EXPECT_EQ(driver.boxes,
            (std::vector<std::string>{"The 'from' date you selected is after to 'to' date you selected."}));
  EXPECT_EQ(span.m_SpanStart.GetMonth(), 1);
  EXPECT_EQ(span.m_SpanEnd.GetMonth(), 4);
  const CString accepted = Text(span);

  // Cancelled after a refused OK: the accepted span stays.
  driver.boxes.clear();
  driver.Then(SetDate(1140, 2024, 9, 1));
  driver.Click(IDOK);
  driver.Click(IDCANCEL);
  EXPECT_TRUE(span.Configure(&session));
  EXPECT_EQ(driver.boxes.size(), 1u);
  EXPECT_EQ(Text(span), accepted);

  CKLVRuleCondition fresh = Condition(25);
  driver.Click(IDCANCEL);
  EXPECT_TRUE(fresh.Configure(&session));
  EXPECT_EQ(fresh.m_SpanStart, CTime(1980, 1, 1, 1, 1, 1));
  EXPECT_EQ(fresh.m_SpanEnd, CTime(1980, 1, 1, 1, 1, 1));
  EXPECT_FALSE(fresh.IsComplete());
}

int g_pickerCalls = 0;
BOOL PickPeople(CWnd*, CMapiSession* session, CMapiAddressBook* people, CKLVRuleCondition* condition) {
  ++g_pickerCalls;
  EXPECT_NE(session, nullptr);
  EXPECT_EQ(people, &condition->m_People);
  CMailUser* user = people->AddUser();
  user->m_strDisplayName = "Picked";
  user->m_strAddressType = "SMTP";
  user->m_strEmailAddress = "picked@example.com";
  return TRUE;
}

TEST_F(ConditionEditingTest, PeopleComeFromSelectRecipientsOrTheInstalledPicker) {
  platform::AbPerson carol{"Carol Example", "SMTP", "carol@example.com", {}, "", DT_MAILUSER};
  std::string carolId;
  ASSERT_EQ(platform::AddressBook::AddMailUser("Test", "Global Address List", carol, &carolId), S_OK);

  CKLVRuleCondition from = Condition(0);
  driver.Then([](HWND w) {
    EXPECT_EQ(WindowCaption(w), "Select Recipients");
    const LRESULT count = SendDlgItemMessageA(w, platform::kAbNamesList, LB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count; ++k) {
      char line[256] = {};
      SendDlgItemMessageA(w, platform::kAbNamesList, LB_GETTEXT, WPARAM(k), LPARAM(line));
      if (std::string(line).rfind("Carol", 0) == 0) Desktop::Select(w, platform::kAbNamesList, int(k));
    }
    return Desktop::Click(w, platform::kAbAddButton);
  });
  driver.Click(IDOK);
  ASSERT_TRUE(from.Configure(&session)) << LPCTSTR(from.m_Status.GetText());
  ASSERT_EQ(from.m_People.GetUserCount(), 1);
  EXPECT_EQ(from.m_People.GetUser(0)->m_strDisplayName, "Carol Example");
  EXPECT_EQ(from.m_People.GetInterface(), nullptr) << "the address book is detached again";
  from.CollectAddresses(&session);  // as the editor does each time it opens
  const CString accepted = Text(from);
  EXPECT_NE(accepted.Find("carol@example.com"), -1);

  driver.Click(IDCANCEL);
  EXPECT_FALSE(from.Configure(&session));
  EXPECT_EQ(Text(from), accepted);

  // With a picker installed the address book is never opened.
  zbtest::MapiSessionTest::TearDown();
  zbtest::MapiSessionTest::SetUp();
  platform::Clock::MakeVirtual(Now().GetTime() * 1000000);
  CKLVRuleCondition::SetPeoplePicker(PickPeople);
  platform::MapiFaults::Arm("IMAPISession::OpenAddressBook", MAPI_E_NO_ACCESS);
  CKLVRuleCondition sentTo = Condition(1);
  ASSERT_TRUE(sentTo.Configure(&session));
  EXPECT_EQ(g_pickerCalls, 1);
  EXPECT_EQ(session.m_AddressBook.GetInterface(), nullptr);
  EXPECT_NE(Text(sentTo).Find("picked@example.com"), -1);

  // Without one, an address book that cannot be opened is shown and refused.
  CKLVRuleCondition::SetPeoplePicker(NULL);
  EXPECT_FALSE(sentTo.Configure(&session));
  EXPECT_TRUE(zbtest::IsMapiFailure(sentTo.m_Status.GetText(), "Could not open the address book.", MAPI_E_NO_ACCESS));
  ASSERT_EQ(driver.boxes.size(), 1u);
  EXPECT_EQ(driver.boxes[0], std::string(sentTo.m_Status.GetText()));
  platform::MapiFaults::Clear();
}

// An installed file types window replaces the value list: it gets the owner and the chosen
// types, and its answer is the editor's.
TEST_F(ConditionEditingTest, AnInstalledFileTypesEditorReplacesTheValueList) {
  static CWnd* s_owner;
  static int s_calls;
  s_owner = nullptr;
  s_calls = 0;
  CKLVRuleCondition::SetFileTypesEditor([](CWnd* owner, CStringArray* types) -> BOOL {
    s_owner = owner;
    ++s_calls;
    types->Add("PDF");
    return types->GetSize() < 2;
  });
  CWnd parent;
  CKLVRuleCondition c;
  c.m_nEditorKind = CKLVRuleCondition::kFileTypes;
  c.m_pParentWindow = &parent;
  EXPECT_TRUE(c.Configure(&session));
  EXPECT_FALSE(c.Configure(&session)) << "the window's cancel";
  EXPECT_EQ(s_calls, 2);
  EXPECT_EQ(s_owner, &parent);
  EXPECT_EQ(c.m_SelectedValues.GetSize(), 2);
  EXPECT_TRUE(driver.boxes.empty());
}

}  // namespace
