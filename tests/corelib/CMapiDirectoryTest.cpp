// The directory through the session's address book: opening mail users, every address of a
// user with its proxies in both letter cases, SMTP addresses and Windows accounts, finding
// containers, and "Select Recipients" answered by the automation driver.
#include "corelib/CMapiAddressBook.h"

#include <functional>

#include "platform/mapi/AddressBook.h"
#include "platform/mapi/MapiDialogs.h"
#include "platform/win/DesktopDriver.h"
#include "tests/corelib/MapiSessionFixture.h"

namespace {

using platform::Desktop;

// Runs one step each time the dialog's modal loop goes idle; once the steps are used up it
// cancels, so that a step that missed its mark ends the dialog instead of hanging.
class StepDriver : public platform::DesktopDriver {
 public:
  using Step = std::function<void(HWND)>;
  // The driver installs itself in its constructor and takes itself out in its destructor, so every
  // test puts it in a block around the one call that opens the dialog. Two drivers alive at once
  // would leave the wrong one, or none, installed.
  explicit StepDriver(std::vector<Step> steps) : steps_(std::move(steps)) { Desktop::SetDriver(this); }
  ~StepDriver() override { Desktop::SetDriver(nullptr); }
  void OnModalIdle(HWND top) override {
    // next_ is advanced before the step runs, so a step whose click brings on another idle call
    // meets its successor and not itself.
    if (next_ < steps_.size())
      steps_[next_++](top);
    else
      Desktop::Click(top, IDCANCEL);
  }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
};

// Returns the row of the first list entry that starts with the text, or -1 when there is none.
// rfind with position 0 can match only at the start, so a row may carry more text after the name
// and is still found.
int LineOf(HWND dialog, const std::string& text) {
  const LRESULT count = SendDlgItemMessageA(dialog, platform::kAbNamesList, LB_GETCOUNT, 0, 0);
  for (LRESULT k = 0; k < count; ++k) {
    // The buffer is zeroed afresh for each row, so a row that delivers no text cannot be mistaken
    // for the one before it.
    char line[256] = {};
    SendDlgItemMessageA(dialog, platform::kAbNamesList, LB_GETTEXT, WPARAM(k), LPARAM(line));
    if (std::string(line).rfind(text, 0) == 0) return int(k);
  }
  return -1;
}

// The row is looked up when the step runs, not when it is built, because the list exists only
// while the dialog is open. The lambda keeps the bare pointer, so the name must outlive the
// driver; the string literals passed here do.
StepDriver::Step Pick(const char* who, int button) {
  return [who, button](HWND dialog) {
    Desktop::Select(dialog, platform::kAbNamesList, LineOf(dialog, who));
    Desktop::Click(dialog, button);
  };
}

// Puts three people into two containers below the Global Address List before the address book is
// opened. They differ in address type, proxies and account data, and the tests reach them through
// the entry IDs kept here.
class CMapiDirectoryTest : public zbtest::MapiSessionTest {
 protected:
  void SetUp() override {
    MapiSessionTest::SetUp();
    // The length has to be given: built from the literal alone, the string would end at the first
    // zero byte, after two bytes instead of twelve.
    const std::string everyone("\x01\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00", 12);  // S-1-1-0
    platform::AbPerson carol{"Carol Example", "EX", "/o=Example/cn=carol",
                             {"SMTP:carol@example.com", "smtp:CAROL@EXAMPLE.COM", "X400:c=US;s=Carol"}, everyone,
                             DT_MAILUSER};
    platform::AbPerson dave{"Dave Remote", "SMTP", "dave@elsewhere.org", {}, "", DT_REMOTE_MAILUSER};
    // The X400 proxy stands before the SMTP one on purpose of the lookup below: taking simply the
    // first proxy would give the wrong address.
    platform::AbPerson erin{"Erin Example", "EX", "/o=Example/cn=erin", {"X400:c=US;s=Erin", "SMTP:erin@example.com"}, "",
                            DT_MAILUSER};
    // These are ASSERTs because the tests depend on the IDs filled in here; a fatal failure in
    // SetUp keeps the test body from running.
    ASSERT_EQ(platform::AddressBook::AddMailUser("Test", "Global Address List\\Sales", erin, &erin_), S_OK);
    ASSERT_EQ(platform::AddressBook::AddMailUser("Test", "Global Address List\\Sales", carol, &carol_), S_OK);
    ASSERT_EQ(platform::AddressBook::AddMailUser("Test", "Global Address List\\Support", dave, &dave_), S_OK);
    ASSERT_TRUE(session.OpenAddressBook(0)) << session.GetStatusText();
    // Points at a member of the session, so it is not owned here and is valid only as long as the
    // session object.
    book = &session.m_AddressBook;
  }
  // The result knows nothing but its entry ID. A test that needs a name, address or type sets it
  // by hand, which keeps what comes from the directory apart from what was known before.
  CMailUser Entry(const std::string& id) {
    CMailUser user;
    user.m_EntryID.AppendBytes(reinterpret_cast<const BYTE*>(id.data()), int(id.size()), TRUE);
    return user;
  }

  CMapiAddressBook* book = nullptr;
  std::string carol_, dave_, erin_;
};

TEST_F(CMapiDirectoryTest, AddressesOfADirectoryUser) {
  CMailUser carol = Entry(carol_);
  carol.m_strDisplayName = "Carol Example";
  carol.m_strEmailAddress = "/o=Example/cn=carol";
  carol.m_strAddressType = "EX";
  // The EX address and three proxies make four candidates; the two SMTP spellings differ only in
  // case, which leaves three.
  carol.LoadAllAddresses(&session);
  EXPECT_EQ(carol.m_pMailUser, nullptr);  // released again
  EXPECT_EQ(carol.m_Addresses.GetCount(), 3);  // the two spellings of one address collapse
  EXPECT_EQ(carol.m_UpperAddresses.GetCount(), 3);
  CString type;
  EXPECT_TRUE(carol.m_UpperAddresses.Lookup("CAROL@EXAMPLE.COM", type));
  // This lookup overwrites the type written by the previous one, so the check below is about the
  // EX address and not the SMTP one.
  EXPECT_TRUE(carol.m_UpperAddresses.Lookup("/O=EXAMPLE/CN=CAROL", type));
  EXPECT_EQ(type, "EX");

  // The SMTP address comes from the directory when nothing is known yet.
  CMailUser erin = Entry(erin_);
  erin.m_strEmailAddress = "/o=Example/cn=erin";
  EXPECT_EQ(erin.GetSmtpAddress(&session), "erin@example.com");
  EXPECT_EQ(erin.GetInternetAddress(&session), "erin@example.com");

  // Loading the addresses left no interface behind, so the user is opened explicitly for the
  // account lookup and closed by hand afterwards.
  ASSERT_TRUE(book->OpenMailUser(&carol));
  ASSERT_TRUE(carol.GetNTAccount()) << carol.GetStatusText();
  EXPECT_EQ(carol.m_strAccountName, "Everyone");
  carol.Close();

  CMailUser dave = Entry(dave_);
  dave.m_strDisplayName = "Dave Remote";
  ASSERT_TRUE(book->OpenMailUser(&dave));
  // The two texts tell two failures apart: here no account information is found for the user,
  // while LookupAccount below is handed an SID and cannot turn it into an account.
  EXPECT_FALSE(dave.GetNTAccount());
  EXPECT_EQ(dave.GetStatusText(), "Could not locate the NT account information for 'Dave Remote'.");
  CBinaryValue unknownSid;
  unknownSid.FromHex("010100000000000563000000");
  EXPECT_FALSE(dave.LookupAccount(unknownSid));
  EXPECT_EQ(dave.GetStatusText(), "Could not retrieve the NT account information for 'Dave Remote'.");
}

TEST_F(CMapiDirectoryTest, CurrentUserOfTheSession) {
  CMailUser me;
  ASSERT_TRUE(session.GetCurrentUser(me)) << session.GetStatusText();
  EXPECT_EQ(me.m_strEmailAddress, "test.user@example.com");
  EXPECT_EQ(me.m_strDisplayName, "Test User");
  me.Close();
  // An armed fault stays in force until Clear. Without the Clear between the two halves,
  // QueryIdentity would go on failing and OpenEntry would never be reached.
  platform::MapiFaults::Arm("IMAPISession::QueryIdentity", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(session.GetCurrentUser(me));
  EXPECT_TRUE(zbtest::IsMapiFailure(session.GetStatusText(), "Could not retrieve the entry of the current user.",
                                    MAPI_E_NO_ACCESS));
  platform::MapiFaults::Clear();
  platform::MapiFaults::Arm("IMAPISession::OpenEntry", MAPI_E_NO_ACCESS);
  EXPECT_FALSE(session.GetCurrentUser(me));
  EXPECT_TRUE(zbtest::IsMapiFailure(session.GetStatusText(), "Could not retrieve information about the logged on mailbox.",
                                    MAPI_E_NO_ACCESS));
  EXPECT_EQ(me.m_pMailUser, nullptr);
}

TEST_F(CMapiDirectoryTest, OpeningAndFindingFailures) {
  CMailUser nobody;
  EXPECT_FALSE(book->OpenMailUser(nullptr));
  EXPECT_EQ(book->GetStatusText(), "An attempt was made to open a mail user without a valid user object.\n" + GetSupportText());
  EXPECT_FALSE(book->OpenMailUser(&nobody));
  EXPECT_EQ(book->GetStatusText(), "An attempt was made to open a mail user without a valid entry ID.\n" + GetSupportText());
  // This book was never opened, while the user has a valid entry ID, so the missing address book
  // is the only thing left to complain about.
  CMapiAddressBook detached;
  CMailUser carol = Entry(carol_);
  EXPECT_FALSE(detached.OpenMailUser(&carol));
  EXPECT_EQ(detached.GetStatusText(),
            "An attempt was made to open a mail user without an open address book.\n" + GetSupportText());
  CMailUser broken;
  // An ID that is present but malformed gets past the check for a missing one, so the refusal
  // comes from MAPI and carries its error code.
  broken.m_EntryID.FromHex("0000");
  broken.m_strDisplayName = "Broken";
  EXPECT_FALSE(book->OpenMailUser(&broken));
  EXPECT_TRUE(zbtest::IsMapiFailure(book->GetStatusText(), "Could not open the mail user 'Broken' from the address book.",
                                    MAPI_E_INVALID_ENTRYID));

  CMapiABContainer gal;
  ASSERT_TRUE(book->FindGlobalAddressList(&gal)) << book->GetStatusText();
  EXPECT_NE(gal.m_pContainer, nullptr);
  CStringArray children;
  // The two children are the containers named in the paths that SetUp passed to AddMailUser.
  ASSERT_TRUE(book->GetChildContainerNames("Global Address List", children));
  ASSERT_EQ(children.GetSize(), 2);
  EXPECT_EQ(children[0], "Sales");
  CMapiABContainer support;
  ASSERT_TRUE(book->FindChildContainer("Global Address List", "Support", &support));
  EXPECT_FALSE(book->FindContainer("Nowhere", &support));
  EXPECT_EQ(book->GetStatusText(), "Could not locate the address book for 'Nowhere'.");
  // The text names only the child that was not found, not its parent, so it equals the one for a
  // missing top-level container.
  EXPECT_FALSE(book->FindChildContainer("Global Address List", "Nowhere", &support));
  EXPECT_EQ(book->GetStatusText(), "Could not locate the address book for 'Nowhere'.");
}

TEST_F(CMapiDirectoryTest, SelectRecipientsSingleMultipleAndCancel) {
  CMapiAddressBook people;
  // A second book works on the interface the fixture's book already has, which gives this test a
  // user list of its own. Detach at the end ends that sharing.
  people.Attach(book->GetInterface());
  // Starts as TRUE so that the check after the dialog proves the call wrote FALSE.
  BOOL cancelled = TRUE;
  {
    StepDriver driver({Pick("Test User", IDOK)});  // the Global Address List itself only
    ASSERT_TRUE(people.SelectRecipients(NULL, &cancelled, TRUE, NULL, TRUE, "")) << people.GetStatusText();
  }
  EXPECT_FALSE(cancelled);
  ASSERT_EQ(people.GetUserCount(), 1);
  EXPECT_EQ(people.GetUser(0)->m_strEmailAddress, "test.user@example.com");
  EXPECT_FALSE(people.GetUser(0)->m_EntryID.IsEmpty());

  // Multiple: the users so far open in the well; two more are added.
  {
    // Each step uses one idle call, so the two additions and the final OK run in this order.
    // Without the last step the driver would cancel the dialog.
    StepDriver driver({Pick("Carol Example", platform::kAbAddButton), Pick("Dave Remote", platform::kAbAddButton),
                       [](HWND dialog) { Desktop::Click(dialog, IDOK); }});
    ASSERT_TRUE(people.SelectRecipients(NULL, &cancelled, FALSE, NULL, FALSE, "")) << people.GetStatusText();
  }
  EXPECT_EQ(people.FormatUserNames(), "Test User, Carol Example and Dave Remote");

  // By type: only remote users of the children of the Global Address List are offered.
  int offered = -1;
  {
    // The rows must be counted while the dialog is up. The counter starts at -1, so a step that
    // never ran cannot pass for an empty list.
    StepDriver driver({[&](HWND dialog) {
      offered = int(SendDlgItemMessageA(dialog, platform::kAbNamesList, LB_GETCOUNT, 0, 0));
      Desktop::Click(dialog, IDCANCEL);
    }});
    EXPECT_FALSE(people.SelectRecipientsByType(NULL, &cancelled, FALSE, FALSE, FALSE, TRUE, "Global Address List"));
  }
  // Of the three people added in SetUp, only Dave has the remote type.
  EXPECT_EQ(offered, 1);
  EXPECT_TRUE(cancelled);
  // Cancelling returns FALSE like an error but leaves no text; callers tell the two apart by the
  // cancelled flag.
  EXPECT_EQ(people.GetStatusText(), "");
  EXPECT_EQ(people.GetUserCount(), 3);  // a cancelled multiple choice keeps the users

  {
    StepDriver driver({[](HWND dialog) { Desktop::Click(dialog, IDCANCEL); }});
    EXPECT_FALSE(people.SelectRecipients(NULL, &cancelled, TRUE, NULL, TRUE, ""));
  }
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(people.GetUserCount(), 0);  // single mode empties the users even on cancel

  // No driver is installed because the missing container ends the call before a dialog opens. The
  // flag is still TRUE from the cancel above, so the check below shows that a failure resets it.
  EXPECT_FALSE(people.SelectRecipients(NULL, &cancelled, TRUE, NULL, FALSE, "Nowhere"));
  EXPECT_EQ(people.GetStatusText(), "Could not locate the address book for 'Nowhere'.");
  EXPECT_FALSE(cancelled);
  people.Detach();
}

}  // namespace
