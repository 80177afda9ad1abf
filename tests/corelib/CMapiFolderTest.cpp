// Folder trees on the stand-in store: mail-only and full loads, subfolder creation with its
// name clashes, renaming, deleting, the path texts, and the failure texts of the tree.
#include "corelib/CMapiFolder.h"

#include "corelib/CMapiFolderArray.h"

#include "platform/mapi/MapiFaults.h"
#include "tests/corelib/MapiSessionFixture.h"

namespace {

using platform::MapiFaults;

// Builds a tree below Inbox that mixes mail and appointment folders on two levels. inbox_ is a raw
// interface that stays open so that tests can add folders behind the back of the loaded tree.
class CMapiFolderTest : public zbtest::MapiSessionTest {
 protected:
  void SetUp() override {
    MapiSessionTest::SetUp();
    inbox_ = MakeFolder("Inbox");
    // The four classes cover the cases of the mail filter: the plain mail class, a subclass in
    // lower case, no class at all, and a class that is not mail.
    for (auto [name, folderClass] : {std::pair<const char*, const char*>{"Sub", "IPF.Note"},
                                     {"Mine", "ipf.note.mine"},
                                     {"Bare", nullptr},
                                     {"Meetings", "IPF.Appointment"}}) {
      LPMAPIFOLDER f = MakeFolder(name, inbox_, folderClass);
      // Sub gets one mail and one appointment child, so the filter can be checked below the first
      // level too.
      if (std::string(name) == "Sub") {
        MakeFolder("Deep", f)->Release();
        MakeFolder("Dates", f, "IPF.Appointment")->Release();
      }
      f->Release();
    }
  }
  void TearDown() override {
    // Null when SetUp stopped before creating the folder, since TearDown runs even then.
    if (inbox_ != nullptr) inbox_->Release();
    MapiSessionTest::TearDown();
  }

  // The names are sorted so that the comparisons do not depend on the order of loading. A null
  // folder gives an empty list, which fails the comparison instead of crashing the test.
  static std::vector<std::string> Names(CMapiFolder* folder) {
    std::vector<std::string> names;
    for (int i = 0; folder != nullptr && i < folder->GetSubfolderCount(); ++i)
      names.push_back(LPCTSTR(folder->GetSubfolder(i)->m_strName));
    std::sort(names.begin(), names.end());
    return names;
  }

  LPMAPIFOLDER inbox_ = nullptr;
};

TEST_F(CMapiFolderTest, TreesLoadMailOnlyOrInFull) {
  using Names_ = std::vector<std::string>;
  // The first argument limits the load to one level, the second to mail folders.
  ASSERT_TRUE(store->LoadFolders(FALSE, TRUE)) << store->GetStatusText();
  EXPECT_EQ(Names(store), (Names_{"Deleted Items", "Drafts", "Inbox", "Outbox", "Sent Items"}));
  CMapiFolder* inbox = Child(store, "Inbox");
  // Meetings is filtered out. Mine stays although its class is in lower case and longer than
  // IPF.Note, and Bare stays although it has no class.
  EXPECT_EQ(Names(inbox), (Names_{"Bare", "Mine", "Sub"}));
  EXPECT_EQ(Child(inbox, "Mine")->m_strContainerClass, "ipf.note.mine");  // the folder's own case again
  EXPECT_EQ(Names(Child(inbox, "Sub")), (Names_{"Deep"}));
  EXPECT_TRUE(Child(inbox, "Sub")->IsOpen());

  // In full the first level keeps every class; below it the load is mail only.
  ASSERT_TRUE(store->LoadFolders(FALSE, FALSE));
  EXPECT_NE(store->FindSubfolderByName("Calendar"), nullptr);
  // Fetched again because the reload replaces the tree and the earlier pointer belongs to the old
  // one.
  inbox = Child(store, "Inbox");
  // Meetings is missing although every class was asked for: it lies on the second level, seen from
  // the store.
  EXPECT_EQ(Names(inbox), (Names_{"Bare", "Mine", "Sub"}));

  // One level only: every direct child, no grandchildren.
  ASSERT_TRUE(inbox->LoadFolders(TRUE, FALSE));
  EXPECT_EQ(Names(inbox), (Names_{"Bare", "Meetings", "Mine", "Sub"}));
  EXPECT_EQ(Child(inbox, "Sub")->GetSubfolderCount(), 0);
  ASSERT_TRUE(inbox->LoadFolders(FALSE, TRUE));
  // Counts every depth: Bare, Mine and Sub, plus Deep below Sub.
  EXPECT_EQ(inbox->GetTotalSubfolderCount(), 4);

  CMapiFolder* deep = Child(Child(inbox, "Sub"), "Deep");
  EXPECT_EQ(store->FindFolderByEntryID(deep->m_EntryID), deep);
  EXPECT_EQ(store->FindParent(deep), Child(inbox, "Sub"));
  EXPECT_EQ(store->FindFolderByEntryID(CBinaryValue()), nullptr);
  // The path begins with the name of the folder that is asked, which is why its path to itself is
  // its own name and not empty.
  EXPECT_EQ(inbox->GetRelativePath(deep), "Inbox\\Sub\\Deep");
  EXPECT_EQ(inbox->GetRelativePath(inbox), "Inbox");
  EXPECT_EQ(inbox->GetSubfolder(-1), nullptr);
}

TEST_F(CMapiFolderTest, CreateSubfolderReusesNamesInAnyCase) {
  ASSERT_TRUE(store->LoadFolders(FALSE, TRUE));
  CMapiFolder* inbox = Child(store, "Inbox");
  CMapiFolder* out = nullptr;
  int created = -1;
  const int callsBefore = MapiFaults::Calls("IMAPIFolder::CreateFolder");
  // The name matches the loaded Sub regardless of case, so that very object is returned, and the
  // unchanged call count shows that the store was not asked.
  ASSERT_TRUE(inbox->CreateSubfolder("SUB", &out, FALSE, &created, FALSE));
  EXPECT_EQ(out, Child(inbox, "Sub"));
  EXPECT_EQ(created, 0);
  EXPECT_EQ(MapiFaults::Calls("IMAPIFolder::CreateFolder"), callsBefore);  // no MAPI call

  ASSERT_TRUE(inbox->CreateSubfolder("Projects", &out, FALSE, &created, FALSE)) << inbox->GetStatusText();
  EXPECT_EQ(created, 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->m_strContainerClass, "IPF.Note");
  EXPECT_TRUE(out->IsOpen());
  EXPECT_EQ(out->m_StoreEntryID.ToHex(), store->m_StoreEntryID.ToHex());

  // Another client creates a folder after the load: MAPI reports the clash.
  MakeFolder("Later", inbox_)->Release();
  // The loaded tree does not know this folder, so the name check finds nothing and the clash comes
  // up only in MAPI. With the last argument FALSE that is a failure; with TRUE, below, the
  // existing folder is opened and reported as not created.
  EXPECT_FALSE(inbox->CreateSubfolder("later", &out, FALSE, &created, FALSE));
  EXPECT_EQ(inbox->GetStatusText(),
            "Could not create the mail subfolder 'later'.\nThe folder already exists.\n" + GetSupportText());
  ASSERT_TRUE(inbox->CreateSubfolder("later", &out, FALSE, &created, TRUE));
  EXPECT_EQ(created, 0);
  ASSERT_NE(out, nullptr);
  // The name is the store's own spelling, not the one passed in.
  EXPECT_EQ(out->m_strName, "Later");

  MapiFaults::Arm("IMAPIFolder::CreateFolder", MAPI_E_NO_ACCESS);
  // Accepting an existing folder does not cover other errors. The pointer still held Later from
  // the call before, so the null below shows that a failure resets it.
  EXPECT_FALSE(inbox->CreateSubfolder("Refused", &out, FALSE, &created, TRUE));
  EXPECT_TRUE(zbtest::IsMapiFailure(inbox->GetStatusText(), "Could not create the subfolder Refused", MAPI_E_NO_ACCESS));
  EXPECT_EQ(out, nullptr);

  CMapiFolder closed;
  EXPECT_FALSE(closed.CreateSubfolder("X", &out, FALSE, &created, FALSE));
  EXPECT_EQ(closed.GetStatusText(),
            "An attempt was made to create a subfolder without a valid parent folder.\n" + GetSupportText());
}

TEST_F(CMapiFolderTest, RenameDeleteAndTheirFailures) {
  ASSERT_TRUE(store->LoadFolders(FALSE, TRUE));
  CMapiFolder* inbox = Child(store, "Inbox");
  CMapiFolder* sub = Child(inbox, "Sub");
  ASSERT_TRUE(sub->Rename("Renamed"));
  EXPECT_EQ(sub->m_strName, "Sub");  // until the properties are read again
  ASSERT_TRUE(sub->ReadProperties());
  EXPECT_EQ(sub->m_strName, "Renamed");

  CMapiFolder* bare = Child(inbox, "Bare");
  // Takes the folder out of both the loaded list and the store: the first lookup checks the list,
  // and the second, after a reload, checks the store.
  ASSERT_TRUE(inbox->DeleteSubfolder(bare)) << inbox->GetStatusText();
  EXPECT_EQ(inbox->FindSubfolderByName("Bare"), nullptr);
  ASSERT_TRUE(inbox->LoadFolders(TRUE, FALSE));
  EXPECT_EQ(inbox->FindSubfolderByName("Bare"), nullptr);

  MapiFaults::Arm("IMAPIFolder::DeleteFolder", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(inbox->DeleteSubfolder(Child(inbox, "Mine")));
  EXPECT_TRUE(zbtest::IsMapiFailure(inbox->GetStatusText(), "Could not delete the folder 'Mine'", MAPI_E_NO_ACCESS));
  // Faults for different calls add up, so the one for DeleteFolder stays armed as well until the
  // Clear further down.
  MapiFaults::Arm("IMAPIFolder::SetProps", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(inbox->Rename("X"));
  EXPECT_TRUE(zbtest::IsMapiFailure(inbox->GetStatusText(), "Could not rename the mail folder 'Inbox' to 'X'.",
                                    MAPI_E_NO_ACCESS));
  CMapiFolder child;
  EXPECT_FALSE(inbox->OpenSubfolder(&child));
  EXPECT_EQ(inbox->GetStatusText(), "An attempt was made to open a subfolder without a valid entry ID.");
  MapiFaults::Arm("IMAPIFolder::GetHierarchyTable", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(inbox->LoadFolders(FALSE, TRUE));
  EXPECT_TRUE(zbtest::IsMapiFailure(inbox->GetStatusText(), "Could not open a folder.", MAPI_E_NO_ACCESS));
  // A store's load is TRUE even then; the text stays (and the old tree is gone).
  EXPECT_TRUE(store->LoadFolders(FALSE, TRUE));
  EXPECT_TRUE(zbtest::IsMapiFailure(store->GetStatusText(), "Could not open a folder.", MAPI_E_NO_ACCESS));
  EXPECT_EQ(store->GetSubfolderCount(), 0);
  MapiFaults::Clear();

  CMapiFolder closed;
  EXPECT_FALSE(closed.Rename("X"));
  EXPECT_EQ(closed.GetStatusText(),
            "An attempt was made to rename a mail folder without opening it first." + GetSupportText());
  EXPECT_FALSE(closed.LoadFolders(FALSE, TRUE));
  EXPECT_EQ(closed.GetStatusText(), "An attempt to retrieve the contents of a folder was made without a valid open folder.");
  // The child has no entry ID either, so the text shows that the parent is checked first.
  EXPECT_FALSE(closed.OpenSubfolder(&child));
  EXPECT_EQ(closed.GetStatusText(), "An attempt was made to open a subfolder without an open parent folder.");
}

TEST_F(CMapiFolderTest, PathTextsFromTheStoreAndFromTheLoadedTree) {
  // GetDisplayPath takes its names from the folders the session has loaded, so the whole tree is
  // loaded first; without a session the path comes out empty.
  ASSERT_TRUE(session.LoadAllFolders(TRUE));
  CMapiFolder* inbox = Child(store, "Inbox");
  CMapiFolder* sub = Child(inbox, "Sub");
  const CString storeName = store->m_strName;
  EXPECT_EQ(storeName, "Mailbox - Test User");
  EXPECT_EQ(sub->GetDisplayPath(&session), storeName + " / Inbox / Sub");
  EXPECT_EQ(sub->GetDisplayPath(nullptr), "");

  // From the store alone, through the parent IDs: a folder that knows only its IDs.
  CMapiFolder bare;
  // Only the two IDs are copied, no name and no interface, so each part of the path has to be
  // looked up through the store.
  bare.m_EntryID.Copy(sub->m_EntryID);
  bare.m_StoreEntryID.Copy(sub->m_StoreEntryID);
  CString path;
  bare.BuildFolderPath(path, &session, store, nullptr);
  EXPECT_EQ(path, storeName + " / Inbox / Sub");
  // Building the path does not leave the folder open as a side effect.
  EXPECT_FALSE(bare.IsOpen());

  // An open folder that knows nothing else finds its store first.
  CMapiFolder opened;
  LPMAPIFOLDER rawSub = MakeFolder("Sub", inbox_);
  opened.m_pFolder = MakeFolder("Deep", rawSub);
  // The parent was needed only to reach Deep and is released at once; the reference to Deep stays
  // with the folder object.
  rawSub->Release();
  opened.BuildFolderPath(path, &session, nullptr, nullptr);
  EXPECT_EQ(path, storeName + " / Inbox / Sub / Deep");

  int atRoot = 0;
  store->BuildFolderPath(path, &session, store, &atRoot);
  EXPECT_EQ(path, storeName);
  EXPECT_EQ(atRoot, 0);
}

TEST_F(CMapiFolderTest, FolderMapOfReloadedRoots) {
  // One level is enough, as only the identity of Inbox is taken from this tree.
  ASSERT_TRUE(store->LoadFolders(TRUE, TRUE));
  CMapiFolderArray roots;
  roots.Add(CMapiFolder());
  // The root is a separate object that takes over the identity only, so it has to be opened
  // through the session before its subfolders can be read.
  roots[0].CopyIdentity(*Child(store, "Inbox"));
  ASSERT_TRUE(session.OpenFolder(&roots[0], nullptr));
  roots.Add(CMapiFolder());
  CMapStringToPtr map;
  CString error;
  // One root that cannot be read makes the whole call fail, and the error is the text of that
  // folder.
  EXPECT_FALSE(BuildFolderMap(roots, TRUE, map, error));  // the second root is not open
  EXPECT_EQ(error, "An attempt to retrieve the contents of a folder was made without a valid open folder.");
  roots.RemoveAt(1);
  ASSERT_TRUE(BuildFolderMap(roots, TRUE, map, error)) << LPCTSTR(error);
  // The root itself counts as well. Meetings and Dates are appointment folders and are left out.
  EXPECT_EQ(map.GetCount(), 5);  // Inbox, Sub, Deep, Mine, Bare
  CMapiFolder* deep = Child(Child(&roots[0], "Sub"), "Deep");
  void* found = nullptr;
  // The key is the entry ID as hex text and the value a plain pointer to the folder inside roots,
  // so the map is of use only while that array and its trees stay unchanged.
  ASSERT_TRUE(map.Lookup(deep->m_EntryID.ToHex(), found));
  EXPECT_EQ(found, deep);
}

}  // namespace
