// The advise sink: dispatch of notification records in order, folders only for object
// events, no counting, and registration on a store with its connection kept until close.
#include "corelib/CMapiAdviseSink.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "corelib/CMapiFolder.h"
#include "tests/corelib/MapiSessionFixture.h"

namespace {

// Called on MAPI's notification thread; the test reads the records under the lock.
class RecordingSink : public CMapiAdviseSink {
 public:
  void OnNewMail(CMapiFolder* folder, const CBinaryValue& entryID, const CString& messageClass) override {
    std::lock_guard<std::mutex> hold(lock);
    mailIDs.push_back(entryID);
    calls.push_back("mail " + std::string(LPCTSTR(entryID.ToHex())) + " " + LPCTSTR(messageClass));
    folders.push_back(folder);
  }
  void OnFolderEvent(ULONG eventType, const CBinaryValue& folderEntryID) override {
    calls.push_back("folder " + std::to_string(eventType) + " " + LPCTSTR(folderEntryID.ToHex()));
  }
  size_t MailCount() {
    std::lock_guard<std::mutex> hold(lock);
    return mailIDs.size();
  }
  std::mutex lock;
  std::vector<std::string> calls;
  std::vector<CMapiFolder*> folders;
  std::vector<CBinaryValue> mailIDs;
};

TEST(CMapiAdviseSink, DispatchesRecordsInOrder) {
  BYTE mail[] = {1, 2}, folder[] = {3}, old[] = {4}, message[] = {5};
  char noteClass[] = "IPM.Note";
  NOTIFICATION records[5] = {};
  records[0].ulEventType = fnevNewMail;
  records[0].info.newmail = {2, reinterpret_cast<LPENTRYID>(mail), 0, nullptr, 0, noteClass, 0};
  records[1].ulEventType = fnevObjectDeleted;
  records[1].info.obj.ulObjType = MAPI_FOLDER;
  records[1].info.obj.cbEntryID = 1;
  records[1].info.obj.lpEntryID = reinterpret_cast<LPENTRYID>(folder);
  records[2].ulEventType = fnevObjectCreated;  // a message: nothing
  records[2].info.obj.ulObjType = MAPI_MESSAGE;
  records[2].info.obj.cbEntryID = 1;
  records[2].info.obj.lpEntryID = reinterpret_cast<LPENTRYID>(message);
  records[3] = records[1];
  records[3].ulEventType = fnevObjectMoved;  // reported under the ID before the move
  records[3].info.obj.cbOldID = 1;
  records[3].info.obj.lpOldID = reinterpret_cast<LPENTRYID>(old);
  records[4].ulEventType = fnevTableModified;  // ignored
  RecordingSink sink;
  EXPECT_EQ(sink.OnNotify(5, records), 0u);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"mail 0102 IPM.Note", "folder 8 03", "folder 32 04"}));
  EXPECT_EQ(sink.folders, (std::vector<CMapiFolder*>{nullptr}));
  sink.OnNotify(0, nullptr);
  EXPECT_EQ(sink.calls.size(), 3u);

  void* out = &sink;
  EXPECT_EQ(sink.QueryInterface(IID_IMessage, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(sink.QueryInterface(IID_IMAPIAdviseSink, &out), S_OK);
  EXPECT_EQ(out, static_cast<IMAPIAdviseSink*>(&sink));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sink.Release(), 1u);
  EXPECT_EQ(sink.AddRef(), 1u);
}

class CMapiAdviseSinkTest : public zbtest::MapiSessionTest {};

TEST_F(CMapiAdviseSinkTest, RegistersOnTheStoreUntilItCloses) {
  ASSERT_TRUE(store->LoadFolders(TRUE, TRUE));
  CMapiFolder* inbox = session.GetDefaultInbox();
  ASSERT_NE(inbox, nullptr);
  RecordingSink sink;
  CStatusMessage status;
  EXPECT_FALSE(sink.Advise(store, inbox, nullptr, fnevNewMail, &status));
  EXPECT_EQ(status.GetText(), "An attempt was made to create a folder notification without a valid session.\n" +
                                  GetSupportText());
  EXPECT_FALSE(sink.Advise(nullptr, inbox, &session, fnevNewMail, &status));
  EXPECT_EQ(status.GetText(), "An attempt was made to create a folder notification without a valid message store.\n" +
                                  GetSupportText());

  ASSERT_TRUE(sink.Advise(store, inbox, &session, fnevNewMail, &status));
  EXPECT_EQ(sink.m_pOwnerFolder, inbox);
  ASSERT_EQ(store->m_Connections.GetSize(), 1);

  // A refused registration is still TRUE, with nothing kept.
  platform::MapiFaults::Arm("IMsgStore::Advise", MAPI_E_NO_SUPPORT);
  RecordingSink whole;
  whole.m_pOwnerFolder = inbox;
  EXPECT_TRUE(whole.Advise(store, nullptr, &session, fnevNewMail, &status));
  EXPECT_EQ(whole.m_pOwnerFolder, nullptr);
  EXPECT_EQ(store->m_Connections.GetSize(), 1);
  platform::MapiFaults::Clear();

  const int unadvises = platform::MapiFaults::Calls("IMsgStore::Unadvise");
  store->Close();
  EXPECT_EQ(platform::MapiFaults::Calls("IMsgStore::Unadvise"), unadvises + 1);
  EXPECT_EQ(store->m_Connections.GetSize(), 0);
}

TEST_F(CMapiAdviseSinkTest, NewMailFromAnotherProcessReachesOnNewMail) {
  ASSERT_TRUE(store->LoadFolders(TRUE, TRUE));
  CMapiFolder* inbox = session.GetDefaultInbox();
  ASSERT_NE(inbox, nullptr);
  RecordingSink sink;
  ASSERT_TRUE(sink.Advise(store, inbox, &session, fnevNewMail, nullptr));
  std::string command = zbtest::TestProgram("deliver_mail") + " Test 'Fresh news'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (int wait = 0; wait < 100 && sink.MailCount() == 0; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(sink.MailCount(), 1u);
  {
    std::lock_guard<std::mutex> hold(sink.lock);
    EXPECT_EQ(sink.folders[0], inbox);
    EXPECT_EQ(sink.calls[0].substr(sink.calls[0].size() - 8), "IPM.Note");
  }
  // The engine's road: the handed-over ID names a message of the Inbox.
  CMapiMessage arrived;
  arrived.m_EntryID.Copy(sink.mailIDs[0]);
  ASSERT_TRUE(inbox->ResolveMessageEntryID(&arrived));
  ASSERT_TRUE(inbox->OpenMessage(&arrived));
  ASSERT_TRUE(arrived.ReadProperties(TRUE, nullptr));
  EXPECT_EQ(arrived.m_strSubject, "Fresh news");
  store->Close();  // unadvised before the sink goes
}

}  // namespace
