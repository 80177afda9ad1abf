// The profile configuration's role folders on the stand-in store: defaults of a new profile, the
// junk and old mail folders, older names, folders moved into Deleted Items, folders that cannot
// be opened, the release before log-off, and the user's own addresses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/CConfigZB.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/Profiles.h"
#include "support/TestRoot.h"
#include "tests/engine/DataFolder.h"
#include "tests/engine/ProfileTestFixture.h"

namespace {

// Drives config_ through its folder and address calls against a test profile and checks the
// outcome in three places: the members of config_, the folder list of store_, and the log file
// read back by Log(). LogOn comes first in each test except the one that checks what happens
// without a session. Settings are prepared by storing IDs in a closed folder, so that InitFolders
// or OpenFolder has to find and open it. Several tests run the same call twice, because a repeat
// must not add folders, addresses, queue entries or failure lines.
class FolderRolesTest : public zbtest::ProfileTest {
 protected:
  // A folder below `parent` (the top of the default store when NULL), created when missing.
  CMapiFolder* Folder(const char* name, CMapiFolder* parent = nullptr) {
    CMapiFolder* folder = nullptr;
    EXPECT_TRUE((parent ? parent : store_)->CreateSubfolder(name, &folder, FALSE, nullptr, TRUE));
    return folder;
  }
  CMapiFolder* DeletedItems() { return store_->FindDeletedItemsFolder(); }
  // Leaves the setting closed with just the two IDs, so a later InitFolders must open the folder
  // by them. The name is not set here.
  static void PointAt(CMapiFolder& setting, const CMapiFolder* folder) {
    setting.Close();
    setting.m_EntryID.Copy(folder->m_EntryID);
    setting.m_StoreEntryID.Copy(folder->m_StoreEntryID);
  }
  // The names of the top-level folders, freshly read.
  int CountTopFolders(const char* name) {
    // Loaded again before counting, so that folders config_ has created or renamed in the meantime
    // are seen.
    EXPECT_TRUE(store_->LoadFolders(TRUE, TRUE));
    int count = 0;
    // The comparison is case-sensitive, so "Junk Mail" and "junk mail" count as different names.
    // Each match adds 1.
    for (int i = 0; i < store_->GetSubfolderCount(); ++i) count += store_->GetSubfolder(i)->m_strName == name;
    return count;
  }

  // Returns the whole log as one string. A log that does not exist gives an empty string, so a
  // check that some text is absent then holds as well.
  std::string Log() {
    std::ifstream in(root_.Path() / "drive_c/Data/ZB - General Operations.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Counts occurrences, moving on by one character after each hit, so overlapping ones count too:
  // "aa" is found twice in "aaa".
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(FolderRolesTest, NewProfileGetsItsDefaultsAndTheJunkAndOldMailFolders) {
  LogOn();
  ASSERT_TRUE(config_->InitFolders());

  const CMapiFolderArray& process = config_->m_General.ProcessFolders;
  // Stops the test on a wrong size, since the entries are indexed right below. The order matters
  // too: Inbox first, then Sent Items.
  ASSERT_EQ(process.GetSize(), 2);
  EXPECT_TRUE(process[0].m_EntryID.IsEqual(store_->m_InboxID));
  EXPECT_TRUE(process[1].m_EntryID.IsEqual(store_->m_SentItemsID));
  EXPECT_TRUE(process[0].IsOpen());
  EXPECT_TRUE(config_->m_InboxFolder.m_StoreEntryID.IsEqual(store_->m_StoreEntryID));

  CMapiFolder& junk = config_->m_Spam.SpamLocation;
  CMapiFolder& old = config_->m_General.DefaultLocFolder;
  EXPECT_TRUE(junk.IsOpen());
  EXPECT_EQ(junk.m_strName, "Junk E-mail");
  EXPECT_TRUE(junk.m_StoreEntryID.IsEqual(store_->m_StoreEntryID));
  EXPECT_TRUE(old.IsOpen());
  EXPECT_EQ(old.m_strName, "Old E-mail");

  // The new folders reach the files at the next write, and are not made twice.
  ASSERT_TRUE(config_->WriteSpamRules(""));
  CStringArray lines;
  CFileSystem files;
  ASSERT_TRUE(files.ReadLines(config_->GetSpamRulesFileName(), lines, FALSE, 0));
  BOOL found = FALSE;
  // The key with its separator is 16 characters long. The ID only has to occur somewhere in the
  // line, so other values may stand beside it.
  for (INT_PTR i = 0; i < lines.GetSize(); ++i)
    found |= lines[i].Left(16) == "SPAM LOCATION%$%" && lines[i].Find(junk.m_EntryID.ToHex()) >= 0;
  EXPECT_TRUE(found);
  config_->InitFolders();
  EXPECT_EQ(CountTopFolders("Junk E-mail"), 1);
  EXPECT_EQ(CountTopFolders("Old E-mail"), 1);
}

TEST_F(FolderRolesTest, OnlyTheExactOlderNamesAreRenamed) {
  struct Case {
    const char* name;
    const char* after;
  } cases[] = {{"Junk Mail", "Junk E-mail"}, {"junk mail", "junk mail"}};
  LogOn();
  for (const Case& c : cases) {
    CMapiFolder* folder = Folder(c.name);
    ASSERT_NE(folder, nullptr);
    // Moves the setting on to this case's folder. In the second round it still refers to the
    // folder renamed in the first.
    PointAt(config_->m_Spam.SpamLocation, folder);
    config_->InitFolders();
    EXPECT_EQ(config_->m_Spam.SpamLocation.m_strName, c.after) << c.name;
    EXPECT_EQ(CountTopFolders(c.after), 1) << c.name;
  }
  // Still the one folder renamed in the first case: "junk mail" was neither renamed nor given a
  // new folder beside it.
  EXPECT_EQ(CountTopFolders("Junk E-mail"), 1);
}

TEST_F(FolderRolesTest, RoleFoldersInDeletedItemsAreClosedEachTimeWithoutAnError) {
  LogOn();
  CMapiFolder* deleted = DeletedItems();
  ASSERT_NE(deleted, nullptr);
  CMapiFolder* target = Folder("Customers", deleted);
  CMapiFolder* junk = Folder("Junk E-mail", deleted);
  ASSERT_TRUE(target && junk);
  PointAt(config_->m_Rules.DefaultInboxLocation, target);
  PointAt(config_->m_Spam.SpamLocation, junk);

  // The IDs outlast the closing, so the second round finds the same folders again and must close
  // them again.
  for (int round = 0; round < 2; ++round) {
    config_->InitFolders();
    EXPECT_FALSE(config_->m_Rules.DefaultInboxLocation.IsOpen());
    EXPECT_FALSE(config_->m_Spam.SpamLocation.IsOpen());
    EXPECT_TRUE(config_->m_Rules.DefaultInboxLocation.m_EntryID.IsEqual(target->m_EntryID));
  }
  // The junk folder was found by its IDs, so no new one was made at the top.
  EXPECT_EQ(CountTopFolders("Junk E-mail"), 0);
  // "Init Folder" starts the line logged when a role folder cannot be opened, so its absence shows
  // that lying in Deleted Items is not handled as a failure.
  EXPECT_EQ(Log().find("Init Folder"), std::string::npos) << Log();

  // A single folder opened for a command is closed again at once when it lies there.
  EXPECT_TRUE(config_->OpenFolder(&config_->m_Rules.DefaultInboxLocation, FALSE, 14));
  // The call returned TRUE although the folder ends up closed, so callers need IsOpen to know
  // whether they can use it.
  EXPECT_FALSE(config_->m_Rules.DefaultInboxLocation.IsOpen());
}

TEST_F(FolderRolesTest, FolderThatCannotBeOpenedIsLoggedOnceAndStaysClosed) {
  LogOn();
  CMapiFolder& location = config_->m_Rules.DefaultInboxLocation;
  // Both IDs are made up and match no store of the profile; the store ID is the one that shows up
  // in the traced search line.
  location.m_EntryID.FromHex("00112233");
  location.m_StoreEntryID.FromHex("4455667788");
  config_->m_General.bDebugRulesCheck = TRUE;
  config_->InitFolders();
  // The second pass gives the counts below their meaning: the failure line stays at 1 while the
  // search line reaches 2.
  config_->InitFolders();
  EXPECT_FALSE(location.IsOpen());
  std::string log = Log();
  EXPECT_EQ(Count(log, "Init Folder (Default Rule Inbox) : Could not locate a message store in this profile"), 1)
      << log;
  // With the rules check traced, the store search is written every time, the stores only once.
  EXPECT_EQ(Count(log, "Reason: Searching for store ID: 4455667788"), 2) << log;
  EXPECT_EQ(Count(log, "Store ID: " + std::string(store_->m_StoreEntryID.ToHex())), 1) << log;

  // A folder without an entry ID is no failure: nothing is opened.
  CMapiFolder empty;
  EXPECT_TRUE(config_->OpenFolder(&empty, FALSE, 0));
  EXPECT_FALSE(empty.IsOpen());
}

TEST_F(FolderRolesTest, WithoutSessionTheFailuresAreLoggedAndNothingIsMadeUp) {
  // LogOn is left out on purpose. The result is TRUE even so, which means the failures can be seen
  // only in the log and in the folders left closed.
  EXPECT_TRUE(config_->InitFolders());
  std::string log = Log();
  EXPECT_NE(log.find("Default Folders: Could not locate the default message store."), std::string::npos) << log;
  EXPECT_NE(log.find("Create Junk E-mail: Could not locate the default message store."), std::string::npos) << log;
  EXPECT_NE(log.find("Create Old E-mail: Could not locate the default message store."), std::string::npos) << log;
  // No Inbox known: the process folders wait for one instead of getting folders without IDs.
  EXPECT_EQ(config_->m_General.ProcessFolders.GetSize(), 0);
  EXPECT_FALSE(config_->m_Spam.SpamLocation.IsOpen());
}

TEST_F(FolderRolesTest, FailedCreationPutsItsOwnLineAboveTheReason) {
  LogOn();
  // With no ID the setting refers to no existing folder.
  config_->m_Spam.SpamLocation.m_EntryID.Clear();
  platform::MapiFaults::Arm("IMAPIFolder::CreateFolder", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(config_->CreateJunkFolder());
  // Disarmed straight after the call, so the fault cannot reach later folder creation.
  platform::MapiFaults::Clear();
  CString text = config_->m_Status.GetText();
  // The first line is 54 characters including its line break; the reason follows below it.
  EXPECT_EQ(text.Left(54), "Could not create the 'Junk E-mail' folder for Zorbel.\n");
  EXPECT_FALSE(config_->m_Spam.SpamLocation.IsOpen());
  // In the log the line break appears as "; ", which keeps the message and its reason on one line.
  EXPECT_NE(Log().find("Could not create the 'Junk E-mail' folder for Zorbel.; "), std::string::npos) << Log();
}

TEST_F(FolderRolesTest, ReleaseLetsGoOfEverythingAndForgetsTheProfile) {
  LogOn();
  config_->InitFolders();
  ASSERT_TRUE(config_->m_Spam.SpamLocation.IsOpen());
  // A copy taken before the release, so the later comparison does not depend on what the release
  // does to the member.
  CBinaryValue junkID;
  junkID.Copy(config_->m_Spam.SpamLocation.m_EntryID);
  config_->ReleaseFolders();
  EXPECT_FALSE(config_->m_Spam.SpamLocation.IsOpen());
  EXPECT_FALSE(config_->m_InboxFolder.IsOpen());
  EXPECT_FALSE(config_->m_General.ProcessFolders[0].IsOpen());
  // The release closes the folder but keeps its ID, so the setting still says which folder it
  // means.
  EXPECT_TRUE(config_->m_Spam.SpamLocation.m_EntryID.IsEqual(junkID));
  EXPECT_EQ(config_->m_Session.GetInterface(), nullptr);
  EXPECT_EQ(config_->m_Session.GetStoreCount(), 0);
  EXPECT_TRUE(config_->m_Session.m_strProfileName.IsEmpty());
}

TEST_F(FolderRolesTest, OwnAddressesAreCompletedOnceIgnoringCase) {
  LogOn();
  CStringArray& list = config_->m_General.EmailAddresses;
  list.Add("TEST.USER@example.com");
  list.Add("jo@example.com");
  list.Add("jo@example.com");
  config_->CompleteOwnAddresses();
  ASSERT_EQ(list.GetSize(), 2);
  EXPECT_EQ(list[0], "TEST.USER@example.com");
  EXPECT_EQ(list[1], "jo@example.com");

  list.RemoveAll();
  config_->CompleteOwnAddresses();
  // On an empty list the first call adds the profile's address; the second must find it there and
  // add nothing.
  config_->CompleteOwnAddresses();
  ASSERT_EQ(list.GetSize(), 1);
  EXPECT_EQ(list[0], "test.user@example.com");
}

TEST_F(FolderRolesTest, NewMailOfTheInboxReachesTheQueueOnce) {
  LogOn();
  config_->InitFolders();
  config_->m_General.bDebugGeneral = TRUE;
  // Needs InitFolders before it, which fills in the IDs of m_InboxFolder, and must come before the
  // delivery so that the new message is reported.
  ASSERT_TRUE(config_->m_NewMailSink.Advise(store_, &config_->m_InboxFolder, &config_->m_Session, fnevNewMail,
                                            &config_->m_Status));
  std::filesystem::path mail = root_.Path() / "news.eml";
  // The unnamed stream is closed at the end of this statement, so the message is completely on
  // disk before it is delivered.
  std::ofstream(mail) << "From: a@example.com\r\nTo: test.user@example.com\r\nSubject: News\r\n\r\nHello\r\n";
  std::unique_ptr<platform::MailDelivery> delivery;
  std::string error;
  ASSERT_EQ(platform::MailDelivery::OpenTarget("Test", "", "", delivery, &error), S_OK) << error;
  platform::DeliveryResult result;
  ASSERT_EQ(delivery->DeliverPath(mail, result), S_OK);

  // Reads the count under m_QueueLock, since the queue can be filled while the test is waiting.
  auto queued = [this] {
    config_->m_QueueLock.Lock();
    INT_PTR count = config_->m_NewMailQueue.GetCount();
    config_->m_QueueLock.Unlock();
    return count;
  };
  // The notification may arrive after the delivery has returned. This waits at most 100 times 20
  // ms, about 2 seconds, and stops at the first entry; after a timeout the next check fails with a
  // count of 0.
  for (int wait = 0; wait < 100 && queued() == 0; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(queued(), 1);
  POSITION pos = config_->m_NewMailQueue.GetStartPosition();
  CString id, unused;
  config_->m_NewMailQueue.GetNextAssoc(pos, id, unused);
  EXPECT_NE(Log().find("New mail arrived: " + std::string(id)), std::string::npos) << Log();
  // The same message reported again adds nothing.
  CBinaryValue again;
  // The queue's key is the entry ID as hex text, so it converts back to the same ID, and queueing
  // that meets the existing key.
  again.FromHex(id);
  config_->QueueNewMail(again);
  EXPECT_EQ(queued(), 1);
}

}  // namespace
