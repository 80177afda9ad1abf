// The messages of a folder on the stand-in store: batches from one contents table, bringing a
// loaded list in line, moving many messages in one call with its failure texts, and finding a
// message by the last 8 bytes of an entry ID handed over from outside.
#include "corelib/CMapiFolder.h"

#include "platform/mapi/MapiFaults.h"
#include "platform/win/DesktopDriver.h"
#include "tests/corelib/MapiSessionFixture.h"

namespace {

using platform::MapiFaults;

// Holds two views of the same folder. rawInbox_ is a plain MAPI interface that plays another
// client, while inbox and archive are the loaded objects under test, which learn of raw changes
// only when they read the store again.
class CMapiFolderContentsTest : public zbtest::MapiSessionTest {
 protected:
  void SetUp() override {
    MapiSessionTest::SetUp();
    rawInbox_ = MakeFolder("Inbox");
    // The folders must exist before LoadFolders, or the loaded tree would not contain them. The
    // raw Archive is released at once, as the tests use only its loaded object.
    MakeFolder("Archive", rawInbox_)->Release();
    ASSERT_TRUE(store->LoadFolders(FALSE, TRUE));
    // Both pointers lead into the tree owned by the store and are not freed here.
    inbox = Child(store, "Inbox");
    archive = Child(inbox, "Archive");
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped early, so the pointer may still be null. The reference
    // is given back before the base class takes the session down.
    if (rawInbox_ != nullptr) rawInbox_->Release();
    MapiSessionTest::TearDown();
  }
  void AddMessages(int count) {
    // After a single call on an empty list, ids[k] belongs to the message with the subject
    // "Message k".
    for (int i = 0; i < count; ++i) ids.push_back(AddMessage(rawInbox_, "Message " + std::to_string(i)));
  }

  LPMAPIFOLDER rawInbox_ = nullptr;
  CMapiFolder* inbox = nullptr;
  CMapiFolder* archive = nullptr;
  std::vector<std::string> ids;
};

TEST_F(CMapiFolderContentsTest, BatchesFromOneTableThenAllMovedInOneCall) {
  AddMessages(25);
  int count = 0;
  ASSERT_TRUE(inbox->GetContentsCount(&count));
  EXPECT_EQ(count, 25);

  // The table is declared outside the loop because it carries the reading position from one call
  // to the next; a new table for each call would start again at the first message.
  CMapiTable table;
  std::vector<int> batches;
  for (int call = 0; call < 4; ++call) {
    int total = 0;
    ASSERT_TRUE(inbox->ReadMessages(table, &total, 10, nullptr, TRUE)) << inbox->GetStatusText();
    batches.push_back(inbox->GetMessageCount());
  }
  // Each read replaces the loaded list instead of adding to it, so 25 messages in steps of 10 give
  // 10, 10 and 5. The fourth call still returns TRUE with an empty list: reaching the end is not
  // an error.
  EXPECT_EQ(batches, (std::vector<int>{10, 10, 5, 0}));

  // The last batch left the list empty, so this update has to bring in all 25 messages.
  ASSERT_TRUE(inbox->UpdateMessages(nullptr));
  ASSERT_EQ(inbox->GetMessageCount(), 25);
  EXPECT_EQ(inbox->GetMessage(-1), nullptr);
  EXPECT_EQ(inbox->GetMessage(25), nullptr);

  CMapiMessagePtrArray all;
  for (int i = 0; i < inbox->GetMessageCount(); ++i) all.Add(inbox->GetMessage(i));
  // Calls is a running total, so the test compares it with the value before the move instead of
  // with 1.
  const int movesBefore = MapiFaults::Calls("IMAPIFolder::CopyMessages");
  // The three flags after the 0 choose move over copy, asking the user after a failure, and
  // removing the moved messages from the loaded list. The last one empties the list here without
  // another read of the store.
  ASSERT_TRUE(inbox->CopyMoveMessages(all, archive, 0, TRUE, FALSE, TRUE)) << inbox->GetStatusText();
  EXPECT_EQ(MapiFaults::Calls("IMAPIFolder::CopyMessages"), movesBefore + 1);
  EXPECT_EQ(inbox->GetMessageCount(), 0);
  ASSERT_TRUE(archive->GetContentsCount(&count));
  EXPECT_EQ(count, 25);
  ASSERT_TRUE(inbox->GetContentsCount(&count));
  EXPECT_EQ(count, 0);
}

TEST_F(CMapiFolderContentsTest, UpdateFollowsChangesMadeElsewhere) {
  AddMessages(3);
  ASSERT_TRUE(inbox->UpdateMessages(nullptr));
  ASSERT_EQ(inbox->GetMessageCount(), 3);
  // The subjects are copied as text, because the update below may drop the message object they
  // were read from.
  CString keptSubject = inbox->GetMessage(0)->m_strSubject;

  // Another client moves one message away and delivers a new one.
  CMapiMessage* leaving = inbox->GetMessage(1);
  CString leavingSubject = leaving->m_strSubject;
  // The structure borrows the bytes of the loaded message, so it has to be used before the update
  // removes that message.
  SBinary id = {ULONG(leaving->m_EntryID.GetSize()), leaving->m_EntryID.GetData()};
  ENTRYLIST list = {1, &id};
  // Going through the raw interface bypasses the folder object, whose list still shows the moved
  // message until it is updated.
  ASSERT_EQ(rawInbox_->CopyMessages(&list, nullptr, archive->m_pFolder, 0, nullptr, MESSAGE_MOVE), S_OK);
  AddMessage(rawInbox_, "Newcomer");

  ASSERT_TRUE(inbox->UpdateMessages(nullptr));
  // One message left and one arrived, so the count is 3 as before and proves nothing by itself;
  // the subjects below show that the right one went and that the new one stands at the end.
  ASSERT_EQ(inbox->GetMessageCount(), 3);
  EXPECT_EQ(inbox->GetMessage(0)->m_strSubject, keptSubject);
  EXPECT_EQ(inbox->GetMessage(2)->m_strSubject, "Newcomer");
  for (int i = 0; i < inbox->GetMessageCount(); ++i) EXPECT_NE(inbox->GetMessage(i)->m_strSubject, leavingSubject);
}

// Callers keep pointers to loaded messages in their own arrays; neither growing nor shrinking
// the list may move the messages that stay.
TEST_F(CMapiFolderContentsTest, LoadedMessagesKeepTheirAddresses) {
  AddMessages(6);
  ASSERT_TRUE(inbox->UpdateMessages(nullptr));
  std::vector<CMapiMessage*> held;
  for (int i = 0; i < inbox->GetMessageCount(); ++i) held.push_back(inbox->GetMessage(i));

  SBinary id = {ULONG(held[1]->m_EntryID.GetSize()), held[1]->m_EntryID.GetData()};
  ENTRYLIST list = {1, &id};
  ASSERT_EQ(rawInbox_->CopyMessages(&list, nullptr, archive->m_pFolder, 0, nullptr, MESSAGE_MOVE), S_OK);
  // Removing one message opens a gap and forty new ones force the list to grow, so a list that
  // stored its messages by value in one block would have to move them.
  for (int i = 0; i < 40; ++i) AddMessage(rawInbox_, "Later " + std::to_string(i));
  ASSERT_TRUE(inbox->UpdateMessages(nullptr));
  // These entries exist only in the loaded list, not in the store, and make it grow once more by
  // another route.
  for (int i = 0; i < 20; ++i) inbox->AddMessage();

  // 6 loaded, less 1 moved away, plus 40 delivered and 20 added by hand, makes 65.
  ASSERT_EQ(inbox->GetMessageCount(), 65);
  EXPECT_EQ(inbox->GetMessage(0), held[0]);
  // With held[1] gone, the later messages move up one place: held[2] is now at index 1 and held[5]
  // at index 4, each still at its old address.
  for (int i = 2; i < 6; ++i) EXPECT_EQ(inbox->GetMessage(i - 1), held[i]) << i;
  // Reading through the held pointer shows that the object itself survived, not just that the
  // addresses compare equal.
  EXPECT_EQ(held[5]->m_strSubject, "Message 5");
}

TEST_F(CMapiFolderContentsTest, CopyAndMoveFailures) {
  AddMessages(2);
  ASSERT_TRUE(inbox->UpdateMessages(nullptr));
  CMapiMessagePtrArray none;
  EXPECT_FALSE(inbox->CopyMoveMessages(none, archive, 0, TRUE, FALSE, FALSE));
  EXPECT_EQ(inbox->GetStatusText(), "An attempt was made to copy/move messages without any messages specified.");

  CMapiMessage* first = inbox->GetMessage(0);
  EXPECT_FALSE(inbox->MoveMessage(first, nullptr, 0, TRUE, FALSE, FALSE));
  EXPECT_EQ(inbox->GetStatusText(),
            "An attempt was made to copy/move messages without a valid destination folder.\n" + GetSupportText());
  // This folder has a name but no interface. It serves first as the destination and then as the
  // source, and each role has its own text.
  CMapiFolder closed;
  closed.m_strName = "Closed";
  EXPECT_FALSE(inbox->MoveMessage(first, &closed, 0, TRUE, FALSE, FALSE));
  EXPECT_EQ(inbox->GetStatusText(),
            "An attempt was made to copy/move messages without an open destination folder.\n" + GetSupportText());
  EXPECT_FALSE(closed.MoveMessage(first, archive, 0, TRUE, FALSE, FALSE));
  EXPECT_EQ(closed.GetStatusText(),
            "An attempt was made to copy/move messages without an open source folder.\n" + GetSupportText());

  // A message without an entry ID stops the whole list before MAPI is asked.
  CMapiMessagePtrArray two;
  two.Add(inbox->GetMessage(0));
  // A valid message comes first in the list and the broken one second, so the check has to go
  // through the whole list before anything is moved.
  CMapiMessage* broken = inbox->AddMessage();
  broken->m_strSubject = "No ID";
  two.Add(broken);
  EXPECT_FALSE(inbox->CopyMoveMessages(two, archive, 0, TRUE, FALSE, TRUE));
  EXPECT_EQ(inbox->GetStatusText(),
            "An attempt was made to copy/move messages with invalid message information.  Message: 'No ID'.");
  // Takes the broken entry out again; otherwise the count of 2 checked after the next failure
  // would be 3.
  inbox->RemoveMessage(broken);

  MapiFaults::Arm("IMAPIFolder::CopyMessages", MAPI_E_NO_ACCESS, "denied", "Store");
  EXPECT_FALSE(inbox->MoveMessage(inbox->GetMessage(0), archive, 0, TRUE, FALSE, TRUE));
  EXPECT_TRUE(zbtest::IsMapiFailure(inbox->GetStatusText(), "Could not move messages from the folder Inbox to Archive",
                                    MAPI_E_NO_ACCESS));
  EXPECT_EQ(inbox->GetMessageCount(), 2);  // nothing removed on failure
  MapiFaults::Clear();

  // A copy leaves the loaded list alone even when asked to remove.
  ASSERT_TRUE(inbox->MoveMessage(inbox->GetMessage(0), archive, 0, FALSE, FALSE, TRUE));
  EXPECT_EQ(inbox->GetMessageCount(), 2);
  int count = 0;
  // Exactly one message arrived, the copy just made. None of the refused calls above, including
  // the list with one valid message, got anything into the archive.
  ASSERT_TRUE(archive->GetContentsCount(&count));
  EXPECT_EQ(count, 1);
}

TEST_F(CMapiFolderContentsTest, ReadingFailuresAndClosedFolders) {
  AddMessages(1);
  CMapiFolder closed;
  CMapiTable table;
  int count = 0;
  const CString noFolder = "An attempt to retrieve the contents of a folder was made without a valid open folder.";
  EXPECT_FALSE(closed.GetContentsCount(&count));
  EXPECT_EQ(closed.GetStatusText(), noFolder);
  EXPECT_FALSE(closed.ReadMessages(table, &count, 10, nullptr, TRUE));
  EXPECT_EQ(closed.GetStatusText(), noFolder);
  EXPECT_FALSE(closed.UpdateMessages(nullptr));
  EXPECT_EQ(closed.GetStatusText(), noFolder);

  // The same fault is reported in two ways: the count gives the bare text, while the read adds the
  // MAPI error to it. The checks therefore use a plain comparison for one and IsMapiFailure for
  // the other.
  MapiFaults::Arm("IMAPIFolder::GetContentsTable", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(inbox->GetContentsCount(&count));
  EXPECT_EQ(inbox->GetStatusText(), "Could not open a folder.");
  EXPECT_FALSE(inbox->ReadMessages(table, &count, 10, nullptr, TRUE));
  EXPECT_TRUE(zbtest::IsMapiFailure(inbox->GetStatusText(), "Could not open a folder.", MAPI_E_NO_ACCESS));
  MapiFaults::Clear();
  // The table object is the one from the failed read above. Failing at SetColumns now shows that
  // the earlier failure did not leave it looking ready for use.
  MapiFaults::Arm("IMAPITable::SetColumns", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(inbox->ReadMessages(table, &count, 10, nullptr, TRUE));
  EXPECT_TRUE(zbtest::IsMapiFailure(inbox->GetStatusText(),
                                    "Could not retrieve a list of message in the folder 'Inbox'.", MAPI_E_NO_ACCESS));
  MapiFaults::Clear();
  MapiFaults::Arm("IMAPITable::GetRowCount", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(inbox->GetContentsCount(&count));
  EXPECT_EQ(inbox->GetStatusText(), "Could not retrieve the total number of messages in a folder.");
  MapiFaults::Clear();

  // Extra columns come after the three fixed ones; details open each message.
  CDWordArray extra;
  extra.Add(PR_MESSAGE_FLAGS);
  CMapiTable detailed;
  ASSERT_TRUE(inbox->ReadMessages(detailed, &count, 10, &extra, TRUE, TRUE));
  ASSERT_EQ(inbox->GetMessageCount(), 1);
  // The last argument of the read asked for details, so the message comes back open. Releasing it
  // clears the interface but keeps the entry in the list.
  EXPECT_NE(inbox->GetMessage(0)->m_pMessage, nullptr);
  inbox->ReleaseMessage(inbox->GetMessage(0));
  EXPECT_EQ(inbox->GetMessage(0)->m_pMessage, nullptr);

  CMapiMessage noId;
  EXPECT_FALSE(inbox->OpenMessage(&noId));
  EXPECT_EQ(inbox->GetStatusText(), "An attempt was made to open a message without a valid entry ID.");
  // Here both the folder and the ID are missing; the text shows that the folder is checked first.
  EXPECT_FALSE(closed.OpenMessage(&noId));
  EXPECT_EQ(closed.GetStatusText(), "An attempt was made to open a message without a valid folder.\n" + GetSupportText());
}

TEST_F(CMapiFolderContentsTest, ResolveByTheLastEightBytes) {
  AddMessages(120);  // the match lies in the second batch of 100
  const std::string& wanted = ids[110];
  // Guards the subtractions below: the size is unsigned, and size() - 8 would wrap round to a huge
  // number for a shorter ID.
  ASSERT_GT(wanted.size(), 8u);
  CMapiMessage outside;
  // Same length as the real ID, but everything before the last 8 bytes is overwritten. Comparing
  // whole IDs would find nothing, so a match can come only from the tail.
  std::string handed = std::string(wanted.size() - 8, '\x5A') + wanted.substr(wanted.size() - 8);
  outside.m_EntryID.AppendBytes(reinterpret_cast<const BYTE*>(handed.data()), int(handed.size()), TRUE);
  ASSERT_TRUE(inbox->ResolveMessageEntryID(&outside));
  // On success the ID handed in is replaced by the full one from the folder, front bytes included.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(outside.m_EntryID.GetData()), outside.m_EntryID.GetSize()), wanted);
  EXPECT_TRUE(inbox->IsOpen());  // the reader borrowed the interface only

  CMapiMessage unknown;
  std::string other(wanted.size(), '\x11');
  unknown.m_EntryID.AppendBytes(reinterpret_cast<const BYTE*>(other.data()), int(other.size()), TRUE);
  EXPECT_FALSE(inbox->ResolveMessageEntryID(&unknown));
  // Without a match the call returns FALSE and the caller's ID stays as it was.
  EXPECT_EQ(unknown.m_EntryID.GetSize(), int(other.size()));
  EXPECT_EQ(unknown.m_EntryID.GetByte(0), 0x11);
}

// Answers every message box with one button, as the user would.
class BoxAnswer : public platform::DesktopDriver {
 public:
  // Installed for the lifetime of the object, so each answer is scoped in a block around the call
  // that is expected to ask.
  explicit BoxAnswer(int button) : button_(button) { platform::Desktop::SetDriver(this); }
  ~BoxAnswer() override { platform::Desktop::SetDriver(nullptr); }
  void OnWindowShown(const platform::DesktopWindow& window) override {
    // Clicks as soon as the box is shown, which ends its modal loop; windows that are not message
    // boxes are left alone.
    if (window.messageBox) platform::Desktop::Click(window.hwnd, button_);
  }

 private:
  int button_;
};

TEST_F(CMapiFolderContentsTest, AskingAfterAFailureRetriesIgnoresOrAborts) {
  AddMessages(2);
  ASSERT_TRUE(inbox->UpdateMessages(nullptr));
  platform::MapiFault once;
  once.hr = MAPI_E_NO_ACCESS;
  // The fault strikes once and is then used up, so the attempt after Retry gets through.
  once.times = 1;
  MapiFaults::Arm("IMAPIFolder::CopyMessages", once);
  {
    BoxAnswer retry(IDRETRY);
    // One call covers the whole round: the first attempt fails, the box is answered with Retry,
    // the second attempt moves the message, and the call returns TRUE.
    ASSERT_TRUE(inbox->MoveMessage(inbox->GetMessage(0), archive, 0, TRUE, TRUE, TRUE));
  }
  EXPECT_EQ(platform::Desktop::Boxes().back().type, UINT(MB_ICONWARNING | MB_ABORTRETRYIGNORE));
  // Only the start of the text is compared; what follows the line break is not checked here.
  EXPECT_EQ(platform::Desktop::Boxes().back().text.rfind("Could not move messages from the folder Inbox to Archive\n", 0), 0u);
  EXPECT_EQ(inbox->GetMessageCount(), 1);

  // This fault has no limit on its count, so it serves both the Ignore and the Abort case.
  // Answering Retry here would bring up the box again and again.
  MapiFaults::Arm("IMAPIFolder::CopyMessages", MAPI_E_NO_ACCESS);
  {
    BoxAnswer ignore(IDIGNORE);
    // Ignore makes the call return TRUE although nothing was moved, so callers cannot take TRUE as
    // proof of a move.
    EXPECT_TRUE(inbox->MoveMessage(inbox->GetMessage(0), archive, 0, TRUE, TRUE, TRUE));
  }
  EXPECT_EQ(inbox->GetMessageCount(), 1);  // ignored: the message stays where it was
  {
    BoxAnswer abort(IDABORT);
    EXPECT_FALSE(inbox->MoveMessage(inbox->GetMessage(0), archive, 0, TRUE, TRUE, TRUE));
  }
  MapiFaults::Clear();

  MapiFaults::Arm("IMAPIFolder::CreateFolder", once);
  CMapiFolder* created = nullptr;
  int wasCreated = 0;
  {
    BoxAnswer retry(IDRETRY);
    ASSERT_TRUE(inbox->CreateSubfolder("Retried", &created, TRUE, &wasCreated, FALSE));
  }
  // Unlike the box for a failed move, this one has no warning icon.
  EXPECT_EQ(platform::Desktop::Boxes().back().type, UINT(MB_ABORTRETRYIGNORE));
  EXPECT_EQ(wasCreated, 1);
  ASSERT_NE(created, nullptr);
  MapiFaults::Arm("IMAPIFolder::CreateFolder", MAPI_E_NO_ACCESS);
  {
    BoxAnswer ignore(IDIGNORE);
    EXPECT_TRUE(inbox->CreateSubfolder("Ignored", &created, TRUE, &wasCreated, FALSE));
  }
  // Ignoring returns TRUE without a folder. The pointer still held the folder from the step
  // before, so this shows that it is reset, and callers must check it even after TRUE.
  EXPECT_EQ(created, nullptr);
}

}  // namespace
