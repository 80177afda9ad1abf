// Outlook's selection as a command text names it: the selected folder, the store of the open
// message, the one open message and all selected messages, opened on the stand-in store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CConfigZB.h"
#include "engine/CommandMap.h"
#include "platform/mapi/MapiCore.h"
#include "tests/engine/ProfileTestFixture.h"

namespace {

const char kMessagesLine[] = "Could not retrieve information about the messages you selected.\n";
const char kFolderLine[] = "Could not retrieve information about the current selected mail folder.\n";

class SelectionTest : public zbtest::ProfileTest {
 protected:
  void SetUp() override {
    zbtest::ProfileTest::SetUp();
    LogOn();
    ASSERT_TRUE(store_->CreateSubfolder("Selected", &folder_, FALSE, nullptr, TRUE));
  }

  // Saves a message with the subject into the selected folder; its entry ID as hex text.
  CString AddMessage(const char* subject) {
    SPropValue value{};
    value.ulPropTag = PR_SUBJECT;
    value.Value.lpszA = const_cast<char*>(subject);
    return zbtest::SaveNewMessage(*folder_, {value});
  }

  // Fills the command map with the selected folder and its store, then the given items.
  void Select(CommandMap& map, const std::vector<std::pair<std::string, CString>>& items) {
    map.SetAt(CMDKEY_FOLDER_ID, folder_->m_EntryID.ToHex());
    map.SetAt(CMDKEY_STORE_ID, folder_->m_StoreEntryID.ToHex());
    for (const auto& item : items) map.SetAt(item.first.c_str(), item.second);
  }

  std::string Status() { return std::string(config_->m_Status.GetText()); }

  CMapiFolder* folder_ = nullptr;
};

// Only IPM.Note and the classes below it count; the others are passed over, in order kept.
TEST_F(SelectionTest, OnlyMailClassesAreOpenedInSelectionOrder) {
  const char* classes[] = {"IPM.Appointment", "IPM.Note", "REPORT.IPM.Note.NDR", "IPM.NOT", "ipm.note.secure"};
  std::vector<std::pair<std::string, CString>> items = {{"Total Messages", "5"}};
  for (int i = 0; i < 5; ++i) {
    items.push_back({"Message " + std::to_string(i) + " Class", classes[i]});
    items.push_back({"Message " + std::to_string(i) + " ID", AddMessage(classes[i])});
  }
  CommandMap map;
  Select(map, items);
  CMapiMessageArray messages;
  CMapiFolder selected;
  ASSERT_TRUE(config_->OpenSelectedMessages(map, selected, messages, TRUE)) << Status();
  ASSERT_EQ(messages.GetSize(), 2);
  EXPECT_EQ(std::string(messages[0].m_strSubject), "IPM.Note");
  EXPECT_EQ(std::string(messages[1].m_strSubject), "ipm.note.secure");
}

TEST_F(SelectionTest, FailuresLeaveTheirReasonBelowTheGeneralLine) {
  CString first = AddMessage("first");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, CString>> items;
    BOOL requireMessages;
    BOOL result;
    std::string status;
  } cases[] = {
      {"nothing selected, none required", {{"Total Messages", "0"}}, FALSE, TRUE, ""},
      {"nothing selected, messages required", {{"Total Messages", "0"}}, TRUE, FALSE,
       std::string(kMessagesLine) + "No messages were selected."},
      {"only a contact", {{"Total Messages", "1"}, {"Message 0 Class", "IPM.Contact"}, {"Message 0 ID", first}}, TRUE,
       FALSE, std::string(kMessagesLine) + "No messages were selected."},
      {"second message without ID",
       {{"Total Messages", "2"},
        {"Message 0 Class", "IPM.Note"},
        {"Message 0 ID", first},
        {"Message 1 Class", "IPM.Note"}},
       TRUE, FALSE, std::string(kMessagesLine) + "Message 1: No Entry ID was found."},
      {"ID that is not whole hex",
       {{"Total Messages", "1"}, {"Message 0 Class", "IPM.Note"}, {"Message 0 ID", first + "Z"}}, TRUE, FALSE,
       std::string(kMessagesLine) + "Message 0: No Entry ID was found."},
  };
  for (const Case& c : cases) {
    config_->m_Status.ClearText();
    CommandMap map;
    Select(map, c.items);
    CMapiMessageArray messages;
    CMapiFolder selected;
    EXPECT_EQ(config_->OpenSelectedMessages(map, selected, messages, c.requireMessages), c.result)
        << c.name;
    EXPECT_EQ(messages.GetSize(), 0) << c.name;
    EXPECT_EQ(Status(), c.status) << c.name;
  }

  // The folder comes first: without its ID nothing else is read.
  CommandMap map;
  Select(map, {{"Total Messages", "1"}, {"Message 0 Class", "IPM.Note"}, {"Message 0 ID", first}});
  map.RemoveKey(CMDKEY_FOLDER_ID);
  CMapiMessageArray messages;
  CMapiFolder selected;
  EXPECT_FALSE(config_->OpenSelectedMessages(map, selected, messages, FALSE));
  EXPECT_EQ(Status(), std::string(kMessagesLine) + kFolderLine + "No folder ID was found.");
}

// Outlook may name a message by an ID that only ends like the store's; the folder finds it.
TEST_F(SelectionTest, MessageKnownByTheEndOfItsIdOpensWithTheWholeId) {
  CString whole = AddMessage("resolved");
  ASSERT_GT(whole.GetLength(), 16);
  CString shortened = "00112233" + whole.Right(16);
  CommandMap map;
  Select(map, {{"Total Messages", "1"}, {"Message 0 Class", "IPM.Note"}, {"Message 0 ID", shortened}});
  CMapiMessageArray messages;
  CMapiFolder selected;
  ASSERT_TRUE(config_->OpenSelectedMessages(map, selected, messages, TRUE))
      << Status();
  ASSERT_EQ(messages.GetSize(), 1);
  EXPECT_EQ(std::string(messages[0].m_EntryID.ToHex()), std::string(whole));
  EXPECT_EQ(std::string(messages[0].m_strSubject), "resolved");
}

// A forged count far beyond the items named does not keep the reader going.
TEST_F(SelectionTest, ForgedCountReadsOnlyTheNamedItems) {
  CString id = AddMessage("only");
  CommandMap map;
  Select(map, {{"Total Messages", "2000000000"}, {"Message 0 Class", "IPM.Note"}, {"Message 0 ID", id}});
  CMapiMessageArray messages;
  CMapiFolder selected;
  ASSERT_TRUE(config_->OpenSelectedMessages(map, selected, messages, TRUE))
      << Status();
  EXPECT_EQ(messages.GetSize(), 1);
}

TEST_F(SelectionTest, TheOneOpenMessage) {
  CString id = AddMessage("open one");
  CommandMap map;
  map.SetAt(CMDKEY_STORE_ID, folder_->m_StoreEntryID.ToHex());
  map.SetAt("Message 0 Class", "IPM.Note");
  map.SetAt("Message 0 ID", id);
  struct Case {
    const char* total;  // nullptr: no "Total Messages"
    BOOL result;
    std::string status;
  } cases[] = {
      {"1", TRUE, ""},
      {"2", FALSE, "More than one e-mail message is open."},
      {nullptr, FALSE, std::string(kMessagesLine) + "No messages were selected."},
  };
  for (const Case& c : cases) {
    if (c.total)
      map.SetAt(CMDKEY_TOTAL_MESSAGES, c.total);
    else
      map.RemoveKey(CMDKEY_TOTAL_MESSAGES);
    config_->m_Status.ClearText();
    CMsgStore store;
    CMapiMessage message;
    EXPECT_EQ(config_->OpenSelectedMessage(map, store, message), c.result) << (c.total ? c.total : "none");
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(std::string(message.m_strSubject), c.result ? "open one" : "");
  }

  map.RemoveKey(CMDKEY_STORE_ID);
  CMsgStore store;
  CMapiMessage message;
  EXPECT_FALSE(config_->OpenSelectedMessage(map, store, message));
  EXPECT_EQ(Status(), std::string(kFolderLine) + "No message store ID was found.");
}

}  // namespace
