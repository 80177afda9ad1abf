// Tests of the address book: containers, people and lists, one-off addresses, name resolution,
// the "Select Recipients" dialog and the profile chooser answered by a desktop driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "MapiTestSupport.h"
#include "platform/mapi/AddressBook.h"
#include "platform/mapi/MapiDialogs.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/DesktopDriver.h"
#include "support/TestRoot.h"

using namespace zbtest;

namespace {

// Answers a dialog step by step: each time its modal loop goes idle (the effects of the last
// step handled), the next step runs.
class ScriptDriver : public platform::DesktopDriver {
 public:
  using Step = std::function<void(HWND)>;
  // Makes itself the driver of the whole process for as long as it lives, so one should exist at a
  // time and its scope should enclose the call that opens the dialog.
  explicit ScriptDriver(std::vector<Step> steps) : steps_(std::move(steps)) { platform::Desktop::SetDriver(this); }
  explicit ScriptDriver(Step step) : ScriptDriver(std::vector<Step>{std::move(step)}) {}
  // Sets no driver rather than the one before; the test of the dialog without a driver relies on
  // this.
  ~ScriptDriver() override { platform::Desktop::SetDriver(nullptr); }
  // Another window than last time starts the script from its first step. Once the steps are used
  // up nothing more is done, so the last step has to close the dialog.
  void OnModalIdle(HWND top) override {
    if (top != dialog_) {
      dialog_ = top;
      next_ = 0;
    }
    // The index moves on before the step runs, so a modal loop started by the step itself would
    // not run the same step again.
    if (next_ < steps_.size()) steps_[next_++](top);
  }

 private:
  std::vector<Step> steps_;
  // The window that next_ counts for; null until the first idle call.
  HWND dialog_ = nullptr;
  size_t next_ = 0;
};

// The index of the first line of a list box that starts with `text`.
int LineOf(HWND dlg, int list, const std::string& text) {
  // An error from the list box is a negative count, which skips the loop and gives -1 just as a
  // missing line does. LB_GETTEXT is not told the size of buf, so lines must stay below 256
  // characters.
  const LRESULT n = SendDlgItemMessageA(dlg, list, LB_GETCOUNT, 0, 0);
  for (LRESULT k = 0; k < n; ++k) {
    char buf[256] = {};
    SendDlgItemMessageA(dlg, list, LB_GETTEXT, WPARAM(k), LPARAM(buf));
    if (std::string(buf).rfind(text, 0) == 0) return static_cast<int>(k);
  }
  return -1;
}

// Copies by length, since an entry identifier may contain zero bytes; the copy outlives the rows
// or buffer it came from.
std::string Bin(const SBinary& b) { return std::string(reinterpret_cast<char*>(b.lpb), b.cb); }

// Gives each test its own root with the profile Test, Carol in Sales, Dave in Support, and the
// list Everyone holding both. The tests compare against the identifiers kept here and use the
// session and address book opened in SetUp.
class AddressBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = LogonTestProfile();
    ASSERT_NE(session_, nullptr);
    // The account bytes are given with their length of 8, as a plain literal would end at the
    // first zero byte.
    platform::AbPerson carol{"Carol Example", "SMTP", "carol@example.com", {"X400:c=US;a= ;p=Example;s=Carol"},
                             std::string("\x01\x05\x00\x00\x00\x00\x00\x05", 8), DT_MAILUSER};
    platform::AbPerson dave{"Dave Remote", "SMTP", "dave@elsewhere.org", {}, "", DT_REMOTE_MAILUSER};
    ASSERT_EQ(platform::AddressBook::AddMailUser("Test", "Global Address List\\Sales", carol, &carol_), S_OK);
    ASSERT_EQ(platform::AddressBook::AddMailUser("Test", "Global Address List\\Support", dave, &dave_), S_OK);
    // Comes after both people, because the list is built from their identifiers.
    ASSERT_EQ(platform::AddressBook::AddDistList("Test", "Global Address List", "Everyone", {carol_, dave_}, &list_),
              S_OK);
    ASSERT_EQ(session_->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &book_), S_OK);
  }
  // Also runs after a SetUp that stopped early, hence the null checks. The interfaces are released
  // before MAPI is shut down.
  void TearDown() override {
    if (book_) book_->Release();
    if (session_) session_->Release();
    MAPIUninitialize();
  }
  // Opens an identifier as interface T; the caller releases the result. T must fit expected_type,
  // because the cast is unchecked and a wrong type is only recorded as a failure.
  template <typename T>
  T* Open(const std::string& eid, ULONG expected_type) {
    ULONG type = 0;
    LPUNKNOWN unk = nullptr;
    // A copy, because OpenEntry takes a pointer to data that is not const.
    std::string id = eid;
    EXPECT_EQ(book_->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()), nullptr, 0, &type,
                               &unk),
              S_OK);
    EXPECT_EQ(type, expected_type);
    return static_cast<T*>(unk);
  }

  // Declared first, so the test root is in place before SetUp and is the last member destroyed.
  ScopedTestRoot root_;
  LPMAPISESSION session_ = nullptr;
  LPADRBOOK book_ = nullptr;
  std::string carol_, dave_, list_;
};

// Walks from the root container down to single entries, then opens people by one-off address and
// by the session's identity. The checks on rows rely on the order of the columns: name, identifier
// and depth in the hierarchy.
TEST_F(AddressBookTest, ContainersPeopleListsAndOneOffs) {
  ULONG type = 0;
  LPABCONT root = nullptr;
  // An empty identifier stands for the root of the address book.
  ASSERT_EQ(book_->OpenEntry(0, nullptr, nullptr, 0, &type, reinterpret_cast<LPUNKNOWN*>(&root)), S_OK);
  EXPECT_EQ(type, static_cast<ULONG>(MAPI_ABCONT));
  LPMAPITABLE hier = nullptr;
  // CONVENIENT_DEPTH asks for the levels below as well, so Sales and Support appear in the one
  // table with depth 2.
  ASSERT_EQ(root->GetHierarchyTable(CONVENIENT_DEPTH, &hier), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(hier->QueryRows(20, 0, &rows), S_OK);
  std::vector<std::pair<std::string, LONG>> seen;
  for (ULONG r = 0; r < rows->cRows; ++r) seen.emplace_back(rows->aRow[r].lpProps[0].Value.lpszA, rows->aRow[r].lpProps[2].Value.l);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, LONG>>{
                      {"Global Address List", 1}, {"Sales", 2}, {"Support", 2}, {"Contacts", 1}}));
  // The Global Address List holds the profile's own user and the list.
  LPABCONT gal = Open<IABContainer>(Bin(rows->aRow[0].lpProps[1].Value.bin), MAPI_ABCONT);
  // Freed only now, because the identifier used to open the container lay in these rows.
  FreeProws(rows);
  hier->Release();
  root->Release();
  LPMAPITABLE contents = nullptr;
  ASSERT_EQ(gal->GetContentsTable(0, &contents), S_OK);
  contents->QueryRows(20, 0, &rows);
  // Carol and Dave are missing here on purpose: a container lists its own entries, not those of
  // the containers below it.
  ASSERT_EQ(rows->cRows, 2u);
  EXPECT_STREQ(rows->aRow[0].lpProps[0].Value.lpszA, "Test User");
  EXPECT_STREQ(rows->aRow[1].lpProps[0].Value.lpszA, "Everyone");
  EXPECT_EQ(rows->aRow[1].lpProps[4].Value.l, DT_DISTLIST);
  FreeProws(rows);
  contents->Release();
  gal->Release();

  // A person with proxy addresses and a Windows account.
  LPMAILUSER carol = Open<IMailUser>(carol_, MAPI_MAILUSER);
  SizedSPropTagArray(3, tags) = {3, {PR_EMS_AB_PROXY_ADDRESSES, PR_EMS_AB_ASSOC_NT_ACCOUNT, PR_ADDRTYPE}};
  ULONG n = 0;
  LPSPropValue v = nullptr;
  // The values come back in the order of the tags, which is why they are read by position.
  ASSERT_EQ(carol->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &n, &v), S_OK);
  // The person's own address comes first, with its type in front, and then the proxy address given
  // in SetUp.
  ASSERT_EQ(v[0].Value.MVszA.cValues, 2u);
  EXPECT_STREQ(v[0].Value.MVszA.lppszA[0], "SMTP:carol@example.com");
  EXPECT_STREQ(v[0].Value.MVszA.lppszA[1], "X400:c=US;a= ;p=Example;s=Carol");
  // All 8 bytes must return, including the zeros.
  EXPECT_EQ(v[1].Value.bin.cb, 8u);
  EXPECT_STREQ(v[2].Value.lpszA, "SMTP");
  // Frees the strings and arrays inside the values too, as they belong to the same allocation.
  MAPIFreeBuffer(v);
  carol->Release();

  // A list and its members.
  LPDISTLIST list = Open<IDistList>(list_, MAPI_DISTLIST);
  ASSERT_EQ(list->GetContentsTable(0, &contents), S_OK);
  contents->QueryRows(20, 0, &rows);
  ASSERT_EQ(rows->cRows, 2u);
  EXPECT_STREQ(rows->aRow[0].lpProps[0].Value.lpszA, "Carol Example");
  EXPECT_STREQ(rows->aRow[1].lpProps[0].Value.lpszA, "Dave Remote");
  FreeProws(rows);
  contents->Release();
  list->Release();

  // A one-off address of a known person opens as the directory entry; of a stranger, as itself.
  ULONG cb = 0;
  LPENTRYID eid = nullptr;
  // The different case of the address must not prevent the match, and the name "C." must give way
  // to the directory's own.
  char name[] = "C.", smtp[] = "SMTP", carol_addr[] = "CAROL@example.com", other[] = "nobody@example.net";
  ASSERT_EQ(book_->CreateOneOff(name, smtp, carol_addr, 0, &cb, &eid), S_OK);
  LPMAILUSER known = Open<IMailUser>(std::string(reinterpret_cast<char*>(eid), cb), MAPI_MAILUSER);
  EXPECT_EQ(StringProp(known, PR_DISPLAY_NAME), "Carol Example");
  known->Release();
  MAPIFreeBuffer(eid);
  ASSERT_EQ(book_->CreateOneOff(name, smtp, other, 0, &cb, &eid), S_OK);
  LPMAILUSER stranger = Open<IMailUser>(std::string(reinterpret_cast<char*>(eid), cb), MAPI_MAILUSER);
  EXPECT_EQ(StringProp(stranger, PR_EMAIL_ADDRESS), "nobody@example.net");
  stranger->Release();
  MAPIFreeBuffer(eid);

  // The logged-on user through the session: the identity opens as the directory's entry.
  ASSERT_EQ(session_->QueryIdentity(&cb, &eid), S_OK);
  LPUNKNOWN me = nullptr;
  ASSERT_EQ(session_->OpenEntry(cb, eid, nullptr, MAPI_BEST_ACCESS, &type, &me), S_OK);
  EXPECT_EQ(type, static_cast<ULONG>(MAPI_MAILUSER));
  EXPECT_EQ(StringProp(static_cast<LPMAILUSER>(me), PR_DISPLAY_NAME), "Test User");
  me->Release();
  MAPIFreeBuffer(eid);
  // Bytes that form no entry identifier have to give an error, not an entry.
  std::string bad(32, 'x');
  EXPECT_EQ(book_->OpenEntry(32, reinterpret_cast<LPENTRYID>(bad.data()), nullptr, 0, &type, &me),
            MAPI_E_INVALID_ENTRYID);
}

// An ADRLIST of one entry with a display name and an address (either may be empty).
LPADRLIST OneEntry(const char* name, const char* address) {
  // The list and the property array of its entry are separate allocations, as ADRLIST requires: a
  // call may replace one entry's properties without touching the list. FreePadrlist frees both.
  LPADRLIST list = nullptr;
  MAPIAllocateBuffer(CbNewADRLIST(1), reinterpret_cast<void**>(&list));
  list->cEntries = 1;
  list->aEntries[0].ulReserved1 = 0;
  list->aEntries[0].cValues = 2;
  MAPIAllocateBuffer(2 * sizeof(SPropValue), reinterpret_cast<void**>(&list->aEntries[0].rgPropVals));
  SPropValue* v = list->aEntries[0].rgPropVals;
  v[0].ulPropTag = PR_DISPLAY_NAME;
  // Chained to the property array, so the text is freed along with it; the extra byte is for the
  // closing zero.
  MAPIAllocateMore(ULONG(std::strlen(name) + 1), v, reinterpret_cast<void**>(&v[0].Value.lpszA));
  std::strcpy(v[0].Value.lpszA, name);
  v[1].ulPropTag = PR_EMAIL_ADDRESS;
  MAPIAllocateMore(ULONG(std::strlen(address) + 1), v, reinterpret_cast<void**>(&v[1].Value.lpszA));
  std::strcpy(v[1].Value.lpszA, address);
  return list;
}

std::string EntryText(LPADRLIST list, ULONG k, ULONG tag) {
  LPSPropValue p = PpropFindProp(list->aEntries[k].rgPropVals, list->aEntries[k].cValues, tag);
  return p ? (PROP_TYPE(tag) == PT_BINARY ? Bin(p->Value.bin) : std::string(p->Value.lpszA)) : "<none>";
}

// Three outcomes in turn: a known name in another case is filled in from the directory, an unknown
// address becomes a one-off entry, and an unknown name is an error that leaves the entry without
// an identifier.
TEST_F(AddressBookTest, ResolveNameFindsPeopleByNameOrAddress) {
  LPADRLIST list = OneEntry("carol example", "");
  ASSERT_EQ(book_->ResolveName(0, 0, nullptr, list), S_OK);
  EXPECT_EQ(EntryText(list, 0, PR_ENTRYID), carol_);
  EXPECT_EQ(EntryText(list, 0, PR_EMAIL_ADDRESS), "carol@example.com");
  FreePadrlist(list);
  list = OneEntry("", "stranger@example.net");  // nobody has it: a one-off entry
  ASSERT_EQ(book_->ResolveName(0, 0, nullptr, list), S_OK);
  EXPECT_EQ(EntryText(list, 0, PR_ADDRTYPE), "SMTP");
  EXPECT_NE(EntryText(list, 0, PR_ENTRYID), "<none>");
  FreePadrlist(list);
  list = OneEntry("Nobody At All", "");
  EXPECT_EQ(book_->ResolveName(0, 0, nullptr, list), MAPI_E_NOT_FOUND);
  EXPECT_EQ(EntryText(list, 0, PR_ENTRYID), "<none>");
  FreePadrlist(list);
}

TEST_F(AddressBookTest, SelectRecipientsIsAnsweredByTheDriver) {
  // Arrays rather than literals, since ADRPARM takes pointers to text that is not const. They have
  // to outlive each call that uses p.
  char caption[] = "Select Recipients", entry[] = "New Entry", wells[] = "Recipients", to[] = "To";
  LPSTR titles[] = {to};
  ULONG comps[] = {MAPI_TO};
  ADRPARM p = {};
  p.lpszCaption = caption;
  p.lpszNewEntryTitle = entry;
  p.lpszDestWellsTitle = wells;

  // Single mode: one chosen name; the offered names follow the contents restriction.
  SPropValue dist{};
  // The restriction keeps pointers to these locals, so they stay in the test's scope while Address
  // runs.
  dist.ulPropTag = PR_DISPLAY_TYPE;
  dist.Value.l = DT_DISTLIST;
  SRestriction only_lists{};
  only_lists.rt = RES_PROPERTY;
  only_lists.res.resProperty = {RELOP_EQ, PR_DISPLAY_TYPE, &dist};
  p.ulFlags = DIALOG_MODAL | ADDRESS_ONE | AB_RESOLVE;
  p.lpContRestriction = &only_lists;
  // A value no list can have, so a driver that was not called shows up in the check below.
  int offered = -1;
  std::string title;
  {
    // Runs inside the modal loop of Address. It only records the title and count, which are
    // checked after the dialog has closed.
    ScriptDriver driver([&](HWND dlg) {
      char buf[128] = {};
      GetWindowTextA(dlg, buf, sizeof buf);
      title = buf;
      offered = int(SendDlgItemMessageA(dlg, platform::kAbNamesList, LB_GETCOUNT, 0, 0));
      platform::Desktop::Select(dlg, platform::kAbNamesList, LineOf(dlg, platform::kAbNamesList, "Everyone"));
      platform::Desktop::Click(dlg, IDOK);
    });
    // Null on entry, so Address makes the list and the test frees it.
    LPADRLIST chosen = nullptr;
    ULONG_PTR parent = 0;
    ASSERT_EQ(book_->Address(&parent, &p, &chosen), S_OK);
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(chosen->cEntries, 1u);
    EXPECT_EQ(EntryText(chosen, 0, PR_ENTRYID), list_);
    FreePadrlist(chosen);
  }
  EXPECT_EQ(title, "Select Recipients");
  // Of the names in the address book just Everyone is a distribution list.
  EXPECT_EQ(offered, 1);

  // Multiple mode: the list given is the well's first content; two more names are added.
  p.ulFlags = DIALOG_MODAL | AB_RESOLVE;
  p.lpContRestriction = nullptr;
  // One well, described by the parallel arrays titles and comps.
  p.cDestFields = 1;
  p.lppszDestTitles = titles;
  p.lpulDestComps = comps;
  LPADRLIST chosen = OneEntry("Carol Example", "carol@example.com");
  ASSERT_EQ(book_->ResolveName(0, 0, nullptr, chosen), S_OK);
  {
    // Builds a step that selects a name and presses the add button. Each name needs its own step,
    // so that the dialog handles one addition before the next selection.
    auto add = [](const char* who) {
      return [who](HWND dlg) {
        platform::Desktop::Select(dlg, platform::kAbNamesList, LineOf(dlg, platform::kAbNamesList, who));
        platform::Desktop::Click(dlg, platform::kAbAddButton);
      };
    };
    ScriptDriver driver({add("Dave Remote"), add("Test User"), [](HWND dlg) { platform::Desktop::Click(dlg, IDOK); }});
    ULONG_PTR parent = 0;
    // The list goes in and comes back through the same pointer, which may point to another
    // allocation afterwards.
    ASSERT_EQ(book_->Address(&parent, &p, &chosen), S_OK);
  }
  ASSERT_EQ(chosen->cEntries, 3u);
  EXPECT_EQ(EntryText(chosen, 0, PR_DISPLAY_NAME), "Carol Example");
  EXPECT_EQ(EntryText(chosen, 1, PR_ENTRYID), dave_);
  EXPECT_EQ(EntryText(chosen, 2, PR_EMAIL_ADDRESS), "test.user@example.com");
  // The type comes from comps for the new names and for Carol alike, though OneEntry gave her
  // none.
  for (ULONG k = 0; k < 3; ++k) {
    LPSPropValue rt = PpropFindProp(chosen->aEntries[k].rgPropVals, chosen->aEntries[k].cValues, PR_RECIPIENT_TYPE);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->Value.l, MAPI_TO);
  }

  // Cancel leaves the list as it was; with no driver at all the dialog is cancelled too.
  {
    ScriptDriver driver([](HWND dlg) { platform::Desktop::Click(dlg, IDCANCEL); });
    ULONG_PTR parent = 0;
    EXPECT_EQ(book_->Address(&parent, &p, &chosen), MAPI_E_USER_CANCEL);
  }
  EXPECT_EQ(chosen->cEntries, 3u);
  ULONG_PTR parent = 0;
  // The driver above ended with its block, so no one is there to answer.
  EXPECT_EQ(book_->Address(&parent, &p, &chosen), MAPI_E_USER_CANCEL);
  FreePadrlist(chosen);
}

// The chooser is answered once with a name and once with Cancel, which must end the logon with an
// error and no session.
TEST_F(AddressBookTest, LogonWithUiAsksTheDriverToChooseAProfile) {
  ASSERT_EQ(platform::Profiles::Create("Second", "Sam Second", "sam@example.com", false), S_OK);
  std::vector<int> counts;
  // Logs on through the dialog, choosing the line that starts with `answer`, or cancelling when it
  // is empty. Returns the result and the name of the profile the session really has, which stays
  // empty without a session.
  auto logon_as = [&](const char* answer) {
    ScriptDriver driver([&](HWND dlg) {
      counts.push_back(int(SendDlgItemMessageA(dlg, platform::kProfileList, LB_GETCOUNT, 0, 0)));
      if (!*answer) {
        platform::Desktop::Click(dlg, IDCANCEL);
        return;
      }
      platform::Desktop::Select(dlg, platform::kProfileList, LineOf(dlg, platform::kProfileList, answer));
      platform::Desktop::Click(dlg, IDOK);
    });
    LPMAPISESSION s = nullptr;
    // No profile name is given, so the dialog has to supply it; MAPI_NEW_SESSION keeps the logon
    // from joining the session opened in SetUp.
    HRESULT hr = MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_LOGON_UI, &s);
    std::string profile;
    if (s) {
      LPMAPITABLE status = nullptr;
      s->GetStatusTable(0, &status);
      LPSRowSet rows = nullptr;
      status->QueryRows(1, 0, &rows);
      profile = rows->aRow[0].lpProps[1].Value.lpszA;
      FreeProws(rows);
      status->Release();
      s->Release();
    }
    return std::make_pair(hr, profile);
  };
  EXPECT_EQ(logon_as("Second"), std::make_pair(S_OK, std::string("Second")));
  EXPECT_EQ(logon_as("").first, MAPI_E_USER_CANCEL);
  // Each dialog was shown once and listed both Test and Second.
  EXPECT_EQ(counts, (std::vector<int>{2, 2}));
}

// Uses no fixture: the tool runs as separate processes under the test root, and this process then
// reads the results straight from the address book's database.
TEST(AddressBookToolTest, ProfileToolFillsProfilesAndAddressBooks) {
  ScopedTestRoot root;
  const std::string tool = std::string(ZB_BINARY_DIR) + "/bin/zbprofile";
  // The result is a wait status and not an exit code, so it is compared with zero only.
  auto run = [&](const std::string& args) { return std::system((tool + " " + args + " 2>/dev/null").c_str()); };
  ASSERT_EQ(run("create Office 'Ann Example' ann@example.com --default"), 0);
  ASSERT_EQ(run("add-person Office 'Global Address List\\Sales' 'Bob Baker' bob@example.org X400:c=US"), 0);
  // Members are named by address; Ann is the profile's own user and was not added as a person.
  ASSERT_EQ(run("add-list Office 'Global Address List' Team bob@example.org ann@example.com"), 0);
  // A member nobody has and a profile name already in use must both be refused.
  EXPECT_NE(run("add-list Office 'Global Address List' Ghosts nobody@example.org"), 0);
  EXPECT_NE(run("create Office 'Again' a@example.com"), 0);
  EXPECT_EQ(platform::Profiles::DefaultProfile(), "Office");
  auto db = platform::AddressBookDb::Open("Office");
  ASSERT_NE(db, nullptr);
  std::vector<platform::PropMap> found;
  // Finds Bob by a part of his proxy address.
  ASSERT_EQ(db->Find("c=US", found), S_OK);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0][PROP_ID(PR_DISPLAY_NAME)].s, "Bob Baker");
  // Emptied so that the size checked next belongs to the second search alone.
  found.clear();
  ASSERT_EQ(db->Find("team", found), S_OK);
  ASSERT_EQ(found.size(), 1u);
  platform::AbKind kind;
  int64_t id = 0;
  // Members needs the number inside the list's identifier, not the identifier itself.
  ASSERT_TRUE(platform::AddressBookDb::ParseEntryId(found[0][PROP_ID(PR_ENTRYID)].s, kind, id));
  std::vector<platform::PropMap> members;
  ASSERT_EQ(db->Members(id, members), S_OK);
  EXPECT_EQ(members.size(), 2u);
}

}  // namespace
