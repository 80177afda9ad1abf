// Message stores on the stand-in: the default folders and their failure texts, opening folders
// by entry ID, and replicating a folder chain into a personal folders file.
#include "corelib/CMsgStore.h"

#include <sqlite3.h>

#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/Profiles.h"
#include "platform/mapi/StoreDb.h"
#include "tests/corelib/MapiSessionFixture.h"

namespace {

using platform::MapiFaults;

class CMsgStoreTest : public zbtest::MapiSessionTest {
 protected:
  std::string RawFolderID(const char* name) {
    LPMAPIFOLDER f = MakeFolder(name);
    std::string id = zbtest::BinaryProp(f, PR_ENTRYID);
    f->Release();
    return id;
  }
  static std::string Bytes(const CBinaryValue& v) {
    return std::string(reinterpret_cast<const char*>(v.GetData()), v.GetSize());
  }
};

TEST_F(CMsgStoreTest, DefaultFoldersOfTheMailbox) {
  EXPECT_TRUE(store->IsDefaultStore());
  EXPECT_EQ(Bytes(store->m_InboxID), RawFolderID("Inbox"));
  EXPECT_EQ(Bytes(store->m_OutboxID), RawFolderID("Outbox"));
  EXPECT_EQ(Bytes(store->m_DeletedItemsID), RawFolderID("Deleted Items"));
  EXPECT_EQ(Bytes(store->m_SentItemsID), RawFolderID("Sent Items"));
  EXPECT_EQ(session.GetDefaultInbox(), nullptr);  // nothing loaded yet
  ASSERT_TRUE(store->LoadFolders(TRUE, TRUE));
  ASSERT_NE(session.GetDefaultInbox(), nullptr);
  EXPECT_EQ(session.GetDefaultInbox()->m_strName, "Inbox");
  EXPECT_EQ(session.GetDefaultDeletedItems()->m_strName, "Deleted Items");
  EXPECT_TRUE(store->m_bRoot);

  // Known once: no second question to MAPI.
  MapiFaults::Arm("IMsgStore::GetReceiveFolder", MAPI_E_NO_ACCESS);
  EXPECT_TRUE(store->GetDefaultFolders());

  CMapiFolder deleted;
  ASSERT_TRUE(store->OpenDeletedItems(deleted)) << store->GetStatusText();
  ASSERT_TRUE(deleted.ReadProperties());
  EXPECT_EQ(deleted.m_strName, "Deleted Items");

  CMapiMessage message;
  message.m_EntryID.FromHex("00");
  EXPECT_FALSE(store->OpenMessage(message));
  EXPECT_EQ(store->GetStatusText().Left(26), "Could not open a message.\n");
  CMapiFolder missing;
  missing.m_EntryID.FromHex("00");
  EXPECT_FALSE(store->OpenFolder(missing));
  EXPECT_EQ(store->GetStatusText().Left(25), "Could not open a folder.\n");
}

// An entry ID from outside (a command text another process sends) may name a store, a folder
// or a message: each open takes only the type it wants and refuses the others.
TEST_F(CMsgStoreTest, OpensByEntryIDTakeOnlyTheWantedType) {
  LPMAPIFOLDER raw = MakeFolder("Inbox");
  const std::string messageId = AddMessage(raw, "Hello");
  const std::string folderId = zbtest::BinaryProp(raw, PR_ENTRYID);
  raw->Release();
  ASSERT_TRUE(store->LoadFolders(FALSE, TRUE));
  CMapiFolder* inbox = Child(store, "Inbox");
  const CString storeHex = store->m_StoreEntryID.ToHex();
  auto hex = [](const std::string& bytes) {
    CBinaryValue v;
    v.AppendBytes(reinterpret_cast<const BYTE*>(bytes.data()), int(bytes.size()), TRUE);
    return v.ToHex();
  };
  const CString message = hex(messageId), folder = hex(folderId);

  for (const CString& id : {message, storeHex}) {
    CMapiFolder wrong;
    wrong.m_EntryID.FromHex(id);
    EXPECT_FALSE(store->OpenFolder(wrong)) << id;
    EXPECT_TRUE(zbtest::IsMapiFailure(store->GetStatusText(), "Could not open a folder.", MAPI_E_INVALID_ENTRYID));
    EXPECT_EQ(wrong.m_pFolder, nullptr);
    auto* child = static_cast<CMapiFolder*>(inbox->m_Subfolders.AddNew());
    child->m_EntryID.FromHex(id);
    EXPECT_FALSE(inbox->OpenSubfolder(child)) << id;
    EXPECT_TRUE(zbtest::IsMapiFailure(inbox->GetStatusText(), "Could not open a subfolder.", MAPI_E_INVALID_ENTRYID));
    inbox->RemoveSubfolder(child);
  }
  for (const CString& id : {folder, storeHex}) {
    CMapiMessage wrong;
    wrong.m_EntryID.FromHex(id);
    EXPECT_FALSE(store->OpenMessage(wrong)) << id;
    EXPECT_TRUE(zbtest::IsMapiFailure(store->GetStatusText(), "Could not open a message.", MAPI_E_INVALID_ENTRYID));
    EXPECT_EQ(wrong.m_pMessage, nullptr);
    CMapiMessage* loaded = inbox->AddMessage();
    loaded->m_EntryID.FromHex(id);
    EXPECT_FALSE(inbox->OpenMessage(loaded)) << id;
    EXPECT_TRUE(zbtest::IsMapiFailure(inbox->GetStatusText(), "Could not open a message.", MAPI_E_INVALID_ENTRYID));
  }
  // The right types still open.
  CMapiMessage right;
  right.m_EntryID.FromHex(message);
  EXPECT_TRUE(store->OpenMessage(right)) << store->GetStatusText();
  CMapiFolder same;
  same.m_EntryID.FromHex(folder);
  EXPECT_TRUE(store->OpenFolder(same)) << store->GetStatusText();
}

TEST_F(CMsgStoreTest, MissingDefaultFolderTexts) {
  // The store loses its Deleted Items role; a new session learns the folders afresh.
  platform::ProfileInfo info;
  ASSERT_TRUE(platform::Profiles::Load("Test", info));
  auto db = platform::StoreDb::Open(platform::Profiles::StoreFile(info.stores[0].path), false, "");
  ASSERT_NE(db, nullptr);
  {
    std::lock_guard<std::recursive_mutex> lock(db->Mutex());
    ASSERT_EQ(sqlite3_exec(db->Handle(), "DELETE FROM store_info WHERE key='folder.deleted'", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }

  CMapiSession fresh;
  ASSERT_TRUE(fresh.LogonProfile("Test"));
  EXPECT_FALSE(fresh.EnumStores());
  const CString text = "Could not retrieve the default folders for this message store.\n"
                       "Could not locate the default Deleted Items folder.";
  EXPECT_EQ(fresh.GetStatusText(), text);
  CMsgStore* mailbox = fresh.GetStore(0);
  ASSERT_NE(mailbox, nullptr);  // the store stays listed
  EXPECT_FALSE(mailbox->m_InboxID.IsEmpty());
  EXPECT_FALSE(mailbox->m_OutboxID.IsEmpty());
  CMapiFolder deleted;
  EXPECT_FALSE(mailbox->OpenDeletedItems(deleted));
  EXPECT_EQ(mailbox->GetStatusText(), text);

  CMsgStore unopened;
  EXPECT_FALSE(unopened.GetDefaultFolders());
  EXPECT_EQ(unopened.GetStatusText(), "Could not retrieve the default folders for this message store.\n"
                                      "The message store is not open.\n" + GetSupportText());
  EXPECT_FALSE(unopened.OpenRootFolder());
  EXPECT_EQ(unopened.GetStatusText(),
            "An attempt was made to open a message stores root folder without an open message store.");
}

TEST_F(CMsgStoreTest, ReceiveFolderFailure) {
  CMapiSession fresh;
  ASSERT_TRUE(fresh.LogonProfile("Test"));
  MapiFaults::Arm("IMsgStore::GetReceiveFolder", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(fresh.EnumStores());
  EXPECT_TRUE(zbtest::IsMapiFailure(fresh.GetStatusText(),
                                    "Could not retrieve the default folders for this message store.\n"
                                    "Could not retrieve the default Inbox folder.",
                                    MAPI_E_NO_ACCESS));
}

TEST_F(CMsgStoreTest, ReplicateAFolderChainIntoAPersonalFoldersFile) {
  LPMAPIFOLDER rawInbox = MakeFolder("Inbox");
  LPMAPIFOLDER rawClients = MakeFolder("Clients", rawInbox);
  MakeFolder("Acme", rawClients)->Release();
  rawClients->Release();
  rawInbox->Release();
  MakeFolder("Projects")->Release();
  ASSERT_EQ(platform::Profiles::AddPersonalFolders("Test", "C:\\Mail\\Archive 2026.pst", "Archive 2026"), S_OK);
  ASSERT_TRUE(session.EnumStores());  // the new store joins the list
  ASSERT_TRUE(session.LoadAllFolders(TRUE));
  CMsgStore* archive = session.GetStore(1);
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archive->m_strName, "Archive 2026");
  CMapiFolder* acme = Child(Child(Child(store, "Inbox"), "Clients"), "Acme");

  CMapiFolder* out = nullptr;
  ASSERT_TRUE(archive->ReplicateFolderPath(*archive, store, acme, &out)) << archive->GetStatusText();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->m_strName, "Acme");
  EXPECT_TRUE(out->IsOpen());
  EXPECT_EQ(archive->GetRelativePath(out), "Archive 2026\\Inbox\\Clients\\Acme");

  // Again: the chain exists, nothing is created.
  const int creates = MapiFaults::Calls("IMAPIFolder::CreateFolder");
  CMapiFolder* again = nullptr;
  ASSERT_TRUE(archive->ReplicateFolderPath(*archive, store, acme, &again));
  EXPECT_EQ(again, out);
  EXPECT_EQ(MapiFaults::Calls("IMAPIFolder::CreateFolder"), creates);

  EXPECT_FALSE(archive->ReplicateFolderPath(*archive, store, store, &again));
  EXPECT_EQ(archive->GetStatusText(), "Could not replicate the folders containing the folder 'Mailbox - Test User'.\n"
                                      "The parent folders could not be located.");

  CMapiFolder* projects = Child(store, "Projects");
  MapiFaults::Arm("IMAPIFolder::CreateFolder", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(archive->ReplicateFolderPath(*archive, store, projects, &again));
  EXPECT_TRUE(zbtest::IsMapiFailure(archive->GetStatusText(),
                                    "Could not replicate the folders containing the folder 'Projects'.\n"
                                    "Could not create the subfolder Projects",
                                    MAPI_E_NO_ACCESS));
}

}  // namespace
