// The mail profile fixture of the MAPI wrapper tests.
#include "tests/corelib/MapiTestFixture.h"

#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/Profiles.h"

namespace zbtest {

// Gives each test a fresh mail profile and raw MAPI objects to fill it with. SetUp goes from
// profile to session, default store and the store's top folder, each step needing the one before.
// The helpers then create folders, messages and recipients below that folder and pass entry IDs
// around as byte strings.
void MapiTest::SetUp() {
  root_ = std::make_unique<ScopedTestRoot>();
  ASSERT_EQ(platform::Profiles::Create("Test", "Test User", "test.user@example.com", true), S_OK);
  MAPIInitialize(nullptr);
  // A writable array, because MAPILogonEx takes the profile name as a non-const string.
  char profile[] = "Test";
  ASSERT_EQ(MAPILogonEx(0, profile, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION, &session_), S_OK);
  LPMAPITABLE table = nullptr;
  ASSERT_EQ(session_->GetMsgStoresTable(0, &table), S_OK);
  LPSRowSet rows = nullptr;
  table->QueryRows(100, 0, &rows);
  table->Release();
  for (ULONG r = 0; rows != nullptr && r < rows->cRows; ++r) {
    LPSPropValue def = PpropFindProp(rows->aRow[r].lpProps, rows->aRow[r].cValues, PR_DEFAULT_STORE);
    LPSPropValue eid = PpropFindProp(rows->aRow[r].lpProps, rows->aRow[r].cValues, PR_ENTRYID);
    if (def != nullptr && def->Value.b && eid != nullptr)
      session_->OpenMsgStore(0, eid->Value.bin.cb, reinterpret_cast<LPENTRYID>(eid->Value.bin.lpb), nullptr,
                             MDB_WRITE | MDB_NO_DIALOG, &store_);
  }
  // The entry ID used in the loop points into these rows, so they are freed only after the store
  // is open.
  FreeProws(rows);
  // Catches both a missing default store and a failed OpenMsgStore, whose result the loop does not
  // look at.
  ASSERT_NE(store_, nullptr);
  std::string id = BinaryProp(store_, PR_IPM_SUBTREE_ENTRYID);
  ULONG type = 0;
  LPUNKNOWN unk = nullptr;
  ASSERT_EQ(store_->OpenEntry(ULONG(id.size()), reinterpret_cast<LPENTRYID>(id.data()), nullptr, MAPI_MODIFY, &type,
                              &unk),
            S_OK);
  subtree_ = static_cast<LPMAPIFOLDER>(unk);
  // Each test counts only its own calls, whichever tests ran before it in this process.
  platform::MapiFaults::Clear();
}

// GoogleTest runs this even when an ASSERT ended SetUp early, hence the null checks. Objects are
// released from the inside out, before MAPIUninitialize, and the root goes last.
void MapiTest::TearDown() {
  platform::MapiFaults::Clear();
  if (subtree_ != nullptr) subtree_->Release();
  if (store_ != nullptr) store_->Release();
  if (session_ != nullptr) session_->Release();
  MAPIUninitialize();
  root_.reset();
}

// A name that already exists opens that folder again. The caller must release the result, which is
// null on failure.
LPMAPIFOLDER MapiTest::MakeFolder(const std::string& name, LPMAPIFOLDER parent, const char* containerClass) {
  LPMAPIFOLDER folder = nullptr;
  std::string n = name;
  (parent != nullptr ? parent : subtree_)->CreateFolder(FOLDER_GENERIC, n.data(), nullptr, nullptr, OPEN_IF_EXISTS,
                                                         &folder);
  if (folder != nullptr && containerClass != nullptr) {
    SPropValue v = TextValue(PR_CONTAINER_CLASS, containerClass);
    folder->SetProps(1, &v, nullptr);
  }
  return folder;
}

std::string MapiTest::AddMessage(LPMAPIFOLDER folder, const std::string& subject, std::vector<SPropValue> extra) {
  LPMESSAGE msg = nullptr;
  if (FAILED(folder->CreateMessage(nullptr, 0, &msg))) return "";
  // The vector was taken by value, so the subject can be added without changing the caller's list.
  extra.push_back(TextValue(PR_SUBJECT, subject.c_str()));
  msg->SetProps(ULONG(extra.size()), extra.data(), nullptr);
  std::string id;
  // The ID is read after saving because a new message has none before; a failed save returns an
  // empty string.
  if (SUCCEEDED(msg->SaveChanges(0))) id = BinaryProp(msg, PR_ENTRYID);
  msg->Release();
  return id;
}

LPMESSAGE MapiTest::OpenMessage(const std::string& entryId) {
  ULONG type = 0;
  LPUNKNOWN unk = nullptr;
  std::string id = entryId;
  if (FAILED(store_->OpenEntry(ULONG(id.size()), reinterpret_cast<LPENTRYID>(id.data()), nullptr, MAPI_MODIFY, &type,
                               &unk)))
    return nullptr;
  return static_cast<LPMESSAGE>(unk);
}

std::string BinaryProp(IMAPIProp* object, ULONG tag) {
  SizedSPropTagArray(1, tags) = {1, {tag}};
  ULONG n = 0;
  LPSPropValue v = nullptr;
  std::string out;
  // GetProps can succeed and still deliver an error value for a missing property, so the type is
  // checked before the bytes are read.
  if (SUCCEEDED(object->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &n, &v)) && n == 1 &&
      PROP_TYPE(v[0].ulPropTag) == PT_BINARY)
    out.assign(reinterpret_cast<const char*>(v[0].Value.bin.lpb), v[0].Value.bin.cb);
  MAPIFreeBuffer(v);
  return out;
}

SPropValue LongValue(ULONG tag, LONG value) {
  SPropValue v = {};
  v.ulPropTag = tag;
  v.Value.l = value;
  return v;
}

SPropValue TextValue(ULONG tag, const char* text) {
  SPropValue v = {};
  v.ulPropTag = tag;
  // Only the pointer is stored; the text must outlive the use of the value.
  v.Value.lpszA = const_cast<char*>(text);
  return v;
}

void AddRecipients(LPMESSAGE message, const std::vector<std::tuple<std::string, std::string, LONG>>& people) {
  LPADRLIST list = nullptr;
  MAPIAllocateBuffer(ULONG(CbNewADRLIST(people.size())), reinterpret_cast<LPVOID*>(&list));
  list->cEntries = ULONG(people.size());
  for (size_t i = 0; i < people.size(); ++i) {
    const auto& [name, address, type] = people[i];
    LPSPropValue props = nullptr;
    // Four is the maximum: a person without an address fills two. Chained to the list, these
    // blocks are freed with it.
    MAPIAllocateMore(ULONG(4 * sizeof(SPropValue)), list, reinterpret_cast<LPVOID*>(&props));
    ULONG n = 0;
    props[n++] = TextValue(PR_DISPLAY_NAME, name.c_str());
    props[n++] = LongValue(PR_RECIPIENT_TYPE, type);
    if (!address.empty()) {
      props[n++] = TextValue(PR_EMAIL_ADDRESS, address.c_str());
      props[n++] = TextValue(PR_ADDRTYPE, "SMTP");
    }
    list->aEntries[i].cValues = n;
    list->aEntries[i].rgPropVals = props;
  }
  message->ModifyRecipients(MODRECIP_ADD, list);
  MAPIFreeBuffer(list);
}

}  // namespace zbtest
