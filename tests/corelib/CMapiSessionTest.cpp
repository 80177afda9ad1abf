// Sessions on the stand-in: the store list with its skipped names, finding stores with the
// trace, opening and switching folders by identity, the profile name of a shared logon from
// another process, borrowed interfaces and the log-off that lets a new profile be followed.
#include "corelib/CMapiSession.h"

#include <cstdio>

#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/Profiles.h"
#include "tests/corelib/MapiSessionFixture.h"

namespace {

using platform::MapiFaults;
using platform::Profiles;

class CMapiSessionTest : public zbtest::MapiSessionTest {
 protected:
  // Runs the helper that logs on shared; its output line and exit code.
  static std::pair<std::string, int> SharedLogonInOtherProcess() {
    // Another process is needed because a logon in this one could see session state that the test
    // itself has set up.
    std::string command = zbtest::TestProgram("shared_profile_name");
    FILE* pipe = popen(command.c_str(), "r");
    // An exit code of -1 means the helper could not be started; otherwise the code is the helper's
    // own, unpacked from the status that pclose returns.
    if (pipe == nullptr) return {"", -1};
    char line[512] = {};
    std::string out = std::fgets(line, sizeof(line), pipe) != nullptr ? line : "";
    int status = pclose(pipe);
    // fgets keeps the line end, which would break the comparison with a bare profile name.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return {out, WEXITSTATUS(status)};
  }
};

// Four stores join the default one and three remain. "Public Folders" is skipped only in that
// exact spelling, so "public folders" stays, and the second "Archive" is dropped as a repeated
// name.
TEST_F(CMapiSessionTest, StoresSkipPublicFoldersAndRepeatedNames) {
  ASSERT_EQ(Profiles::AddPersonalFolders("Test", "C:\\Mail\\pub.pst", "Public Folders"), S_OK);
  ASSERT_EQ(Profiles::AddPersonalFolders("Test", "C:\\Mail\\pub2.pst", "public folders"), S_OK);
  ASSERT_EQ(Profiles::AddPersonalFolders("Test", "C:\\Mail\\a.pst", "Archive"), S_OK);
  ASSERT_EQ(Profiles::AddPersonalFolders("Test", "C:\\Mail\\b.pst", "Archive"), S_OK);
  ASSERT_TRUE(session.EnumStores()) << session.GetStatusText();
  std::vector<std::string> names;
  for (int i = 0; i < session.GetStoreCount(); ++i) names.push_back(LPCTSTR(session.GetStore(i)->m_strName));
  EXPECT_EQ(names, (std::vector<std::string>{"Mailbox - Test User", "public folders", "Archive"}));
  // Callers may hold store pointers across a new enumeration: it neither adds the stores twice nor
  // moves them. Indexes outside 0 to 2 give null.
  CMsgStore* first = session.GetStore(0);
  ASSERT_TRUE(session.EnumStores());
  EXPECT_EQ(session.GetStoreCount(), 3);
  EXPECT_EQ(session.GetStore(0), first);  // store objects keep their address
  EXPECT_EQ(session.GetStore(3), nullptr);
  EXPECT_EQ(session.GetStore(-1), nullptr);
  EXPECT_EQ(session.GetDefaultStore(), first);
  EXPECT_EQ(session.GetStore(2)->m_strProviderName, "Personal Folders");

  CString trace;
  // The trace lists each store ID compared and stops at the match, so store 2 does not appear in
  // it.
  EXPECT_EQ(session.FindStore(session.GetStore(1)->m_StoreEntryID, &trace), session.GetStore(1));
  EXPECT_EQ(trace, "Searching for store ID: " + session.GetStore(1)->m_StoreEntryID.ToHex() + "; Store 0: " +
                       session.GetStore(0)->m_StoreEntryID.ToHex() + "; Store 1: " +
                       session.GetStore(1)->m_StoreEntryID.ToHex() + "; Matching Message Store Found");
  CBinaryValue unknown;
  unknown.FromHex("0102");
  EXPECT_EQ(session.FindStore(unknown, &trace), nullptr);
  // The ending is 37 characters long. Only the end is compared, as the IDs of all the stores
  // searched come before it.
  EXPECT_EQ(trace.Right(37), "; No Matching Message Store Was Found");
  // A session that has not listed its stores gets a different ending from one that searched its
  // list without a match.
  CMapiSession empty;
  EXPECT_EQ(empty.FindStore(unknown, &trace), nullptr);
  EXPECT_EQ(trace, "Searching for store ID: 0102; No message stores were found in this session.");

  // Only the default store.
  CMapiSession defaultOnly;
  ASSERT_TRUE(defaultOnly.LogonProfile("Test"));
  ASSERT_TRUE(defaultOnly.EnumStores(TRUE));
  EXPECT_EQ(defaultOnly.GetStoreCount(), 1);

  // Personal folders files by path, ignoring case.
  CBinaryValue id;
  ASSERT_TRUE(session.FindPstStoreID("c:\\MAIL\\A.PST", id)) << session.GetStatusText();
  // Store 2 is the first "Archive", the one in a.pst, which shows that the earlier of two equal
  // names is kept.
  EXPECT_EQ(id.ToHex(), session.GetStore(2)->m_StoreEntryID.ToHex());
  // An unknown path is not a failure: the call returns true and empties the ID left from the
  // previous search. Callers have to test the ID and not just the result.
  ASSERT_TRUE(session.FindPstStoreID("C:\\Mail\\none.pst", id));
  EXPECT_TRUE(id.IsEmpty());
}

TEST_F(CMapiSessionTest, FailureTexts) {
  // This session is never logged on, so each call must stop at its own precondition and leave its
  // own text. Some of these texts end with the support text and others do not.
  CMapiSession nobody;
  EXPECT_FALSE(nobody.EnumStores());
  EXPECT_EQ(nobody.GetStatusText(),
            "An attempt was made to enumerate message stores without a valid session.\n" + GetSupportText());
  EXPECT_FALSE(nobody.OpenStore(store));
  EXPECT_EQ(nobody.GetStatusText(), "An attempt was made to open a message store without a valid session pointer.");
  EXPECT_FALSE(nobody.OpenAddressBook(0));
  EXPECT_EQ(nobody.GetStatusText(), "An attempt was made to open the address book without a valid mail session.");
  EXPECT_FALSE(nobody.LogonInteractive(nullptr));
  EXPECT_EQ(nobody.GetStatusText(),
            "An attempt was made to logon to MAPI without a valid parent window.\n" + GetSupportText());
  EXPECT_FALSE(nobody.LogonProfile("Nope"));
  EXPECT_TRUE(zbtest::IsMapiFailure(nobody.GetStatusText(), "Could not logon to the profile 'Nope'.", MAPI_E_LOGON_FAILED));
  EXPECT_FALSE(nobody.LogonShared());  // no mail client has published a session
  EXPECT_TRUE(zbtest::IsMapiFailure(nobody.GetStatusText(), "Could not obtain the shared mail session.",
                                    MAPI_E_LOGON_FAILED));

  MapiFaults::Arm("IMAPISession::GetMsgStoresTable", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(session.EnumStores());
  EXPECT_TRUE(zbtest::IsMapiFailure(session.GetStatusText(),
                                    "Could not retrieve a list of the folders in this session.\n"
                                    "Could not open the message stores table.",
                                    MAPI_E_NO_ACCESS));
  // The armed fault is cleared before the next case, so that each failure below comes from the one
  // method named for it.
  MapiFaults::Clear();
  // A new store object that carries only the entry ID has no interface yet, so opening it has to
  // go through OpenMsgStore, where the fault is waiting.
  CMsgStore copy;
  copy.m_StoreEntryID.Copy(store->m_StoreEntryID);
  MapiFaults::Arm("IMAPISession::OpenMsgStore", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(session.OpenStore(&copy));
  EXPECT_TRUE(zbtest::IsMapiFailure(session.GetStatusText(), "Could not open the message store.", MAPI_E_NO_ACCESS));
  MapiFaults::Clear();
  // An empty entry ID is turned down with a plain text and no MAPI error code, unlike the refusal
  // above.
  CMsgStore noID;
  EXPECT_FALSE(session.OpenStore(&noID));
  EXPECT_EQ(session.GetStatusText(), "An attempt was made to open a message store without a valid entry ID.");

  MapiFaults::Arm("IMAPISession::GetStatusTable", MAPI_E_NO_ACCESS);
  CString name;
  EXPECT_FALSE(session.GetProfileName(name));
  EXPECT_TRUE(zbtest::IsMapiFailure(session.GetStatusText(), "Could not locate the current profile name.",
                                    MAPI_E_NO_ACCESS));
  MapiFaults::Clear();
  // The earlier failure must not be remembered: once the status table can be read again, the name
  // is found.
  ASSERT_TRUE(session.GetProfileName(name));
  EXPECT_EQ(name, "Test");
}

TEST_F(CMapiSessionTest, FoldersOpenedAndSwitchedByIdentity) {
  ASSERT_TRUE(session.LoadAllFolders(TRUE));
  CMapiFolder* inbox = Child(store, "Inbox");
  CMapiFolder* sent = Child(store, "Sent Items");
  EXPECT_EQ(session.FindFolderByEntryID(sent->m_EntryID), sent);
  // The store object itself is the parent of its top-level folders, and it has no parent of its
  // own.
  EXPECT_EQ(session.FindParentFolder(sent), store);
  EXPECT_EQ(session.FindParentFolder(store), nullptr);
  EXPECT_EQ(session.FindStoreOfFolder(sent), store);
  EXPECT_EQ(session.FindStoreOfFolder(store), store);
  CMapiFolder loose;
  EXPECT_EQ(session.FindStoreOfFolder(&loose), nullptr);

  // This folder stands outside the session's tree and has only the copied identity, so OpenFolder
  // must find the store by its ID before it can open the folder.
  CMapiFolder role;
  role.CopyIdentity(*inbox);
  CString trace;
  ASSERT_TRUE(session.OpenFolder(&role, &trace)) << session.GetStatusText();
  EXPECT_TRUE(role.IsOpen());
  EXPECT_EQ(trace.Right(30), "; Matching Message Store Found");

  ASSERT_TRUE(session.SwitchFolder(&role, sent));
  // The name is read anew through the interface, so it proves that the open folder changed and not
  // just the copied members.
  ASSERT_TRUE(role.ReadProperties());
  EXPECT_EQ(role.m_strName, "Sent Items");

  // Neither ID exists in the profile. The failed switch must leave the folder as it was, with the
  // same interface, name and entry ID, so that it can still be used.
  CMapiFolder elsewhere;
  elsewhere.m_EntryID.FromHex("0011");
  elsewhere.m_StoreEntryID.FromHex("0022");
  elsewhere.m_strName = "Elsewhere";
  IMAPIFolder* before = role.m_pFolder;
  EXPECT_FALSE(session.SwitchFolder(&role, &elsewhere));
  EXPECT_EQ(session.GetStatusText(), "Could not locate a message store in this profile for a mail folder.\n");
  EXPECT_EQ(role.m_pFolder, before);
  EXPECT_EQ(role.m_strName, "Sent Items");
  EXPECT_TRUE(role.m_EntryID.IsEqual(sent->m_EntryID));

  // With an empty store ID the same first line is followed by a reason; for an unknown ID, as
  // above, nothing follows the line break.
  CMapiFolder noStore;
  EXPECT_FALSE(session.OpenFolder(&noStore, nullptr));
  EXPECT_EQ(session.GetStatusText(), "Could not locate a message store in this profile for a mail folder.\n"
                                     "An attempt was made to locate a message store with an empty ID.");

  CMapiFolderArray folders;
  folders.Add(CMapiFolder());
  folders[0].CopyIdentity(*inbox);
  CMapiFolderArray targets;
  targets.Add(CMapiFolder());
  targets[0].CopyIdentity(*sent);
  targets.Add(CMapiFolder());
  targets[1].CopyIdentity(elsewhere);
  // The first target is valid and the second is not, yet the list still holds just the Inbox: a
  // switch of several folders takes effect for all of them or for none.
  EXPECT_FALSE(session.SwitchFolders(folders, targets));
  ASSERT_EQ(folders.GetSize(), 1);
  EXPECT_EQ(folders[0].m_strName, "Inbox");
  targets.RemoveAt(1);
  ASSERT_TRUE(session.SwitchFolders(folders, targets));
  ASSERT_EQ(folders.GetSize(), 1);
  EXPECT_EQ(folders[0].m_strName, "Sent Items");
  EXPECT_TRUE(folders[0].IsOpen());
}

TEST_F(CMapiSessionTest, SharedLogonFromAnotherProcessFollowsThePublishedProfile) {
  ASSERT_EQ(Profiles::Create("Other", "Other User", "other@example.com", false), S_OK);
  // The mail client logs on to "Other" and lets others share its session.
  char other[] = "Other";
  LPMAPISESSION client = nullptr;
  ASSERT_EQ(MAPILogonEx(0, other, nullptr, MAPI_EXTENDED | MAPI_ALLOW_OTHERS | MAPI_NEW_SESSION, &client), S_OK);
  // The client session is still held here, which gives the helper a shared session to join. On
  // failure its output is printed with the exit code.
  auto [name, code] = SharedLogonInOtherProcess();
  EXPECT_EQ(code, 0) << name;
  EXPECT_EQ(name, "Other");

  // In this process: the cached name survives until the log-off, which then lets a new client
  // session on another profile be followed.
  CMapiSession tray;
  ASSERT_TRUE(tray.LogonShared());
  CString profile;
  ASSERT_TRUE(tray.GetProfileName(profile));
  EXPECT_EQ(profile, "Other");
  client->Release();
  char test[] = "Test";
  ASSERT_EQ(MAPILogonEx(0, test, nullptr, MAPI_EXTENDED | MAPI_ALLOW_OTHERS | MAPI_NEW_SESSION, &client), S_OK);
  // The client has moved from "Other" to "Test", but a repeated LogonShared alone does not refresh
  // the name; Logoff must come first.
  ASSERT_TRUE(tray.LogonShared());
  ASSERT_TRUE(tray.GetProfileName(profile));
  EXPECT_EQ(profile, "Other");
  tray.Logoff();
  EXPECT_EQ(tray.GetInterface(), nullptr);
  ASSERT_TRUE(tray.LogonShared());
  ASSERT_TRUE(tray.GetProfileName(profile));
  EXPECT_EQ(profile, "Test");
  tray.Logoff();
  client->Release();
}

TEST_F(CMapiSessionTest, BorrowedInterfaceIsNeverReleased) {
  {
    CMapiSession borrower;
    // Borrow takes the interface without owning the logon. The block ends with a borrowed
    // interface in place, so the destructor is tested as well as the replacement by LogonProfile.
    borrower.Borrow(session.GetInterface());
    EXPECT_FALSE(borrower.OwnsLogon());
    ASSERT_TRUE(borrower.EnumStores());
    ASSERT_TRUE(borrower.LoadAllFolders(TRUE));
    // Logging on anew forgets the borrowed interface instead of releasing it.
    ASSERT_TRUE(borrower.LogonProfile("Test"));
    EXPECT_TRUE(borrower.OwnsLogon());
    borrower.Borrow(session.GetInterface());
  }
  CMapiSession again;
  again.Borrow(session.GetInterface());
  // An explicit Logoff is the other way to let go of a borrowed interface, and it must not end the
  // lender's session either.
  again.Logoff();
  // The lender still works.
  session.CloseStores();
  EXPECT_FALSE(store->IsOpen());
  // Reopening the store goes through the lender's own interface, so it would fail if a borrower
  // had released a reference too many.
  ASSERT_TRUE(session.LoadAllFolders(TRUE));
  EXPECT_TRUE(store->IsOpen());
  CString name;
  ASSERT_TRUE(session.GetProfileName(name));
}

}  // namespace

namespace {

TEST_F(CMapiSessionTest, AddPstToProfileCreatesAStoreTheSessionLists) {
  ASSERT_TRUE(session.AddPstToProfile("C:\\Mail\\Archive 2027.pst", "Archive 2027")) << session.GetStatusText();
  ASSERT_TRUE(session.EnumStores());
  // The default mailbox is store 0 and the new file is listed after it as store 1.
  ASSERT_EQ(session.GetStoreCount(), 2);
  CMsgStore* archive = session.GetStore(1);
  EXPECT_EQ(archive->m_strName, "Archive 2027");
  CBinaryValue id;
  ASSERT_TRUE(session.FindPstStoreID("c:\\mail\\archive 2027.PST", id)) << session.GetStatusText();
  EXPECT_TRUE(id.IsEqual(archive->m_StoreEntryID));
  ASSERT_TRUE(session.OpenStore(archive));
  ASSERT_TRUE(archive->LoadFolders(FALSE, TRUE));
  // The new store already has an Inbox, so its standard folders are there without a further step
  // by the caller.
  EXPECT_NE(archive->FindSubfolderByName("Inbox"), nullptr);

  // Adding the file takes several service calls. Whichever one is refused, the caller sees the
  // same first line with the path and profile name, and the error code of the failed call is kept.
  for (const char* method : {"IMsgServiceAdmin::CreateMsgService", "IMsgServiceAdmin::GetMsgServiceTable",
                             "IMsgServiceAdmin::ConfigureMsgService", "IProfAdmin::AdminServices"}) {
    MapiFaults::Arm(method, MAPI_E_NO_ACCESS);
    EXPECT_FALSE(session.AddPstToProfile("C:\\Mail\\x.pst", "X"));
    EXPECT_TRUE(zbtest::IsMapiFailure(session.GetStatusText(),
                                      "Could not add the personal folders file 'C:\\Mail\\x.pst' to the mail profile "
                                      "'Test'.",
                                      MAPI_E_NO_ACCESS))
        << method;
    MapiFaults::Clear();
  }
}

}  // namespace
