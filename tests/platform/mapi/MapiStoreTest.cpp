// Tests of the MAPI stand-in: logon, stores, folders, messages, tables, their row counts, moves and
// the fault switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <sqlite3.h>

#include "FailingDisk.h"
#include "MapiTestSupport.h"
#include "platform/mapi/CodePage.h"
#include "platform/mapi/CompressedRtf.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/Profiles.h"
#include "platform/mapi/StoreDb.h"
#include "support/TestRoot.h"

using namespace zbtest;

namespace {

class MapiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MapiFaults::Clear();
    session_ = LogonTestProfile();
    ASSERT_NE(session_, nullptr);
    store_ = OpenDefaultStore(session_);
    ASSERT_NE(store_, nullptr);
  }
  void TearDown() override {
    platform::MapiFaults::Clear();
    if (store_) store_->Release();
    if (session_) session_->Release();
    MAPIUninitialize();
  }
  LPMAPIFOLDER Folder(const std::string& name) { return OpenFolderByName(store_, name); }
  // A connection of its own to the store's file, as another program would write it with.
  sqlite3* OpenStoreFile() {
    platform::ProfileInfo info;
    sqlite3* other = nullptr;
    if (!platform::Profiles::Load("Test", info) ||
        sqlite3_open(platform::Profiles::StoreFile(info.stores[0].path).c_str(), &other) != SQLITE_OK)
      return other;
    sqlite3_busy_timeout(other, 10000);
    return other;
  }

  ScopedTestRoot root_;
  LPMAPISESSION session_ = nullptr;
  LPMDB store_ = nullptr;
};

std::string ErrorText(IMAPIProp* object, HRESULT hr) {
  LPMAPIERROR err = nullptr;
  object->GetLastError(hr, 0, &err);
  std::string text = err && err->lpszError ? err->lpszError : "";
  MAPIFreeBuffer(err);
  return text;
}

// Changes a store file with statements of its own, as an older build of the store wrote it.
void WriteAsAnOlderBuild(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  sqlite3_close(raw);
}

TEST_F(MapiTest, LogonByNameSharedAndChooser) {
  LPMAPISESSION s = nullptr;
  char unknown[] = "Nobody";
  EXPECT_EQ(MAPILogonEx(0, unknown, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION, &s), MAPI_E_LOGON_FAILED);
  // No client shares a session yet.
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_ALLOW_OTHERS, &s), MAPI_E_LOGON_FAILED);
  char client_profile[] = "test";  // names ignore case
  LPMAPISESSION client = nullptr;
  ASSERT_EQ(MAPILogonEx(0, client_profile, nullptr, MAPI_EXTENDED | MAPI_ALLOW_OTHERS, &client), S_OK);
  ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_ALLOW_OTHERS, &s), S_OK);
  LPMAPITABLE status = nullptr;
  ASSERT_EQ(s->GetStatusTable(0, &status), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(status->QueryRows(10, 0, &rows), S_OK);
  ASSERT_GE(rows->cRows, 1u);
  EXPECT_EQ(rows->aRow[0].lpProps[0].Value.l, MAPI_SUBSYSTEM);
  EXPECT_STREQ(rows->aRow[0].lpProps[1].Value.lpszA, "Test");
  FreeProws(rows);
  status->Release();
  s->Release();
  client->Release();  // withdraws the shared session
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_ALLOW_OTHERS, &s), MAPI_E_LOGON_FAILED);

  platform::Profiles::SetChooser([](ULONG_PTR, const std::vector<std::string>&) { return std::string(); });
  EXPECT_EQ(MAPILogonEx(7, nullptr, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_LOGON_UI, &s), MAPI_E_USER_CANCEL);
  platform::Profiles::SetChooser([](ULONG_PTR, const std::vector<std::string>& p) { return p.at(0); });
  ASSERT_EQ(MAPILogonEx(7, nullptr, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_LOGON_UI, &s), S_OK);
  s->Release();
  platform::Profiles::SetChooser(nullptr);

  MAPIUninitialize();
  EXPECT_EQ(MAPILogonEx(0, client_profile, nullptr, MAPI_EXTENDED, &s), MAPI_E_NOT_INITIALIZED);
  MAPIInitialize(nullptr);
}

TEST_F(MapiTest, StoreDefaultFoldersAndProps) {
  ULONG cb = 0;
  LPENTRYID inbox_id = nullptr;
  ASSERT_EQ(store_->GetReceiveFolder(nullptr, 0, &cb, &inbox_id, nullptr), S_OK);
  ULONG type = 0;
  LPUNKNOWN unk = nullptr;
  ASSERT_EQ(store_->OpenEntry(cb, inbox_id, nullptr, MAPI_BEST_ACCESS, &type, &unk), S_OK);
  EXPECT_EQ(type, static_cast<ULONG>(MAPI_FOLDER));
  EXPECT_EQ(StringProp(static_cast<LPMAPIFOLDER>(unk), PR_DISPLAY_NAME), "Inbox");
  unk->Release();
  MAPIFreeBuffer(inbox_id);

  SizedSPropTagArray(4, tags) = {4, {PR_IPM_OUTBOX_ENTRYID, PR_IPM_WASTEBASKET_ENTRYID, PR_IPM_SENTMAIL_ENTRYID, PR_BODY}};
  ULONG n = 0;
  LPSPropValue v = nullptr;
  EXPECT_EQ(store_->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &n, &v), MAPI_W_ERRORS_RETURNED);
  ASSERT_EQ(n, 4u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(PROP_TYPE(v[k].ulPropTag), PT_BINARY);
  EXPECT_EQ(v[3].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_BODY)));
  EXPECT_EQ(v[3].Value.err, MAPI_E_NOT_FOUND);
  MAPIFreeBuffer(v);

  // The store's root is its own parent.
  ASSERT_EQ(store_->OpenEntry(0, nullptr, nullptr, 0, &type, &unk), S_OK);
  auto* root = static_cast<LPMAPIFOLDER>(unk);
  EXPECT_EQ(StringProp(root, PR_PARENT_ENTRYID), EntryIdOf(root));
  root->Release();
}

TEST_F(MapiTest, FolderCreateRenameHierarchyAndDelete) {
  LPMAPIFOLDER subtree = OpenSubtree(store_);
  LPMAPIFOLDER a = nullptr, b = nullptr, dup = nullptr;
  char name_a[] = "Projects", name_b[] = "Old", name_dup[] = "PROJECTS";
  ASSERT_EQ(subtree->CreateFolder(FOLDER_GENERIC, name_a, nullptr, nullptr, 0, &a), S_OK);
  EXPECT_EQ(subtree->CreateFolder(FOLDER_GENERIC, name_dup, nullptr, nullptr, 0, &dup), MAPI_E_COLLISION);
  EXPECT_EQ(ErrorText(subtree, MAPI_E_COLLISION), "A folder named 'PROJECTS' already exists.");
  ASSERT_EQ(a->CreateFolder(FOLDER_GENERIC, name_b, nullptr, nullptr, 0, &b), S_OK);
  EXPECT_EQ(a->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

  SPropValue rename{};
  rename.ulPropTag = PR_DISPLAY_NAME;
  rename.Value.lpszA = const_cast<char*>("Archive 2004");
  ASSERT_EQ(b->SetProps(1, &rename, nullptr), S_OK);  // takes effect without SaveChanges

  auto names = [&](ULONG flags) {
    LPMAPITABLE t = nullptr;
    subtree->GetHierarchyTable(flags, &t);
    LPSRowSet rows = nullptr;
    t->QueryRows(100, 0, &rows);
    std::vector<std::string> out;
    for (ULONG r = 0; r < rows->cRows; ++r) {
      LPSPropValue name = PpropFindProp(rows->aRow[r].lpProps, rows->aRow[r].cValues, PR_DISPLAY_NAME);
      LPSPropValue depth = PpropFindProp(rows->aRow[r].lpProps, rows->aRow[r].cValues, PR_DEPTH);
      out.push_back(std::string(name->Value.lpszA) + (depth ? "/" + std::to_string(depth->Value.l) : ""));
    }
    FreeProws(rows);
    t->Release();
    return out;
  };
  auto flat = names(0);
  EXPECT_NE(std::find(flat.begin(), flat.end(), "Projects"), flat.end());
  EXPECT_EQ(std::find(flat.begin(), flat.end(), "Archive 2004"), flat.end());
  auto deep = names(CONVENIENT_DEPTH);
  auto at = std::find(deep.begin(), deep.end(), "Projects/1");
  ASSERT_NE(at, deep.end());
  EXPECT_EQ(*(at + 1), "Archive 2004/2");

  AddMessage(b, "keep me");
  std::string b_id = EntryIdOf(b);
  auto del = [&](ULONG flags) {
    return a->DeleteFolder(static_cast<ULONG>(b_id.size()), reinterpret_cast<LPENTRYID>(b_id.data()), 0, nullptr, flags);
  };
  EXPECT_EQ(del(DEL_FOLDERS | 1), MAPI_E_HAS_MESSAGES);
  EXPECT_EQ(del(DEL_FOLDERS | DEL_MESSAGES), S_OK);
  EXPECT_EQ(del(DEL_FOLDERS | DEL_MESSAGES), MAPI_E_NOT_FOUND);
  ULONG n = 0;
  LPSPropValue v = nullptr;
  EXPECT_EQ(b->GetProps(nullptr, 0, &n, &v), MAPI_E_OBJECT_DELETED);
  b->Release();
  a->Release();
  subtree->Release();
}

TEST_F(MapiTest, MessagePropsRecipientsAttachmentsAndEmbedded) {
  LPMAPIFOLDER inbox = Folder("Inbox");
  LPMESSAGE msg = nullptr;
  ASSERT_EQ(inbox->CreateMessage(nullptr, 0, &msg), S_OK);
  SPropValue props[3] = {};
  props[0].ulPropTag = PR_SUBJECT;
  props[0].Value.lpszA = const_cast<char*>("Quarterly report");
  props[1].ulPropTag = PR_IMPORTANCE;
  props[1].Value.l = 2;
  props[2].ulPropTag = 0x8039101E;  // categories, a named property the rules read
  char* cats[] = {const_cast<char*>("Red"), const_cast<char*>("Blue")};
  props[2].Value.MVszA = {2, cats};
  ASSERT_EQ(msg->SetProps(3, props, nullptr), S_OK);

  SPropValue r1[3] = {}, r2[3] = {};
  r1[0].ulPropTag = r2[0].ulPropTag = PR_DISPLAY_NAME;
  r1[0].Value.lpszA = const_cast<char*>("Ann");
  r2[0].Value.lpszA = const_cast<char*>("Bob");
  r1[1].ulPropTag = r2[1].ulPropTag = PR_EMAIL_ADDRESS;
  r1[1].Value.lpszA = const_cast<char*>("ann@example.com");
  r2[1].Value.lpszA = const_cast<char*>("bob@example.com");
  r1[2].ulPropTag = r2[2].ulPropTag = PR_RECIPIENT_TYPE;
  r1[2].Value.l = MAPI_TO;
  r2[2].Value.l = MAPI_CC;
  ADRLIST* list = nullptr;
  MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(2)), reinterpret_cast<void**>(&list));
  list->cEntries = 2;
  list->aEntries[0] = {0, 3, r1};
  list->aEntries[1] = {0, 3, r2};
  ASSERT_EQ(msg->ModifyRecipients(0, list), S_OK);
  MAPIFreeBuffer(list);

  ULONG num = 0;
  LPATTACH att = nullptr;
  ASSERT_EQ(msg->CreateAttach(nullptr, 0, &num, &att), S_OK);
  SPropValue ap[2] = {};
  ap[0].ulPropTag = PR_ATTACH_METHOD;
  ap[0].Value.l = ATTACH_BY_VALUE;
  ap[1].ulPropTag = PR_ATTACH_LONG_FILENAME;
  ap[1].Value.lpszA = const_cast<char*>("report.txt");
  att->SetProps(2, ap, nullptr);
  LPUNKNOWN unk = nullptr;
  ASSERT_EQ(att->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, MAPI_MODIFY | MAPI_CREATE, &unk), S_OK);
  auto* stream = static_cast<LPSTREAM>(unk);
  ASSERT_EQ(stream->Write("hello", 5, nullptr), S_OK);
  stream->Commit(0);
  stream->Release();
  ASSERT_EQ(att->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  att->Release();

  ASSERT_EQ(msg->CreateAttach(nullptr, 0, &num, &att), S_OK);
  ap[0].Value.l = ATTACH_EMBEDDED_MSG;
  att->SetProps(1, ap, nullptr);
  ASSERT_EQ(att->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_MODIFY | MAPI_CREATE, &unk), S_OK);
  auto* inner = static_cast<LPMESSAGE>(unk);
  props[0].Value.lpszA = const_cast<char*>("Forwarded");
  inner->SetProps(1, props, nullptr);
  ASSERT_EQ(inner->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  inner->Release();
  ASSERT_EQ(att->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  att->Release();
  ASSERT_EQ(msg->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  const std::string id = EntryIdOf(msg);
  msg->Release();

  // Read back through a fresh open.
  ULONG type = 0;
  ASSERT_EQ(inbox->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(const_cast<char*>(id.data())),
                             nullptr, MAPI_MODIFY, &type, &unk),
            S_OK);
  msg = static_cast<LPMESSAGE>(unk);
  EXPECT_EQ(StringProp(msg, PR_SUBJECT), "Quarterly report");
  EXPECT_EQ(StringProp(msg, PR_DISPLAY_TO), "Ann");
  EXPECT_EQ(StringProp(msg, PR_DISPLAY_CC), "Bob");
  SizedSPropTagArray(2, t2) = {2, {PR_HASATTACH, 0x8039101E}};
  ULONG n = 0;
  LPSPropValue v = nullptr;
  ASSERT_EQ(msg->GetProps(reinterpret_cast<LPSPropTagArray>(&t2), 0, &n, &v), S_OK);
  EXPECT_TRUE(v[0].Value.b);
  ASSERT_EQ(v[1].Value.MVszA.cValues, 2u);
  EXPECT_STREQ(v[1].Value.MVszA.lppszA[1], "Blue");
  MAPIFreeBuffer(v);
  // A save that leaves the recipients alone keeps them (the reopen at the end sees them).
  SPropValue importance{};
  importance.ulPropTag = PR_IMPORTANCE;
  importance.Value.l = 1;
  ASSERT_EQ(msg->SetProps(1, &importance, nullptr), S_OK);
  ASSERT_EQ(msg->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

  LPMAPITABLE recips = nullptr;
  ASSERT_EQ(msg->GetRecipientTable(0, &recips), S_OK);
  LPSRowSet rows = nullptr;
  recips->QueryRows(10, 0, &rows);
  ASSERT_EQ(rows->cRows, 2u);
  EXPECT_STREQ(rows->aRow[1].lpProps[2].Value.lpszA, "bob@example.com");  // default columns
  EXPECT_EQ(PROP_TYPE(rows->aRow[1].lpProps[3].ulPropTag), PT_BINARY);   // a one-off entry ID
  EXPECT_EQ(rows->aRow[1].lpProps[4].Value.l, MAPI_CC);
  FreeProws(rows);
  recips->Release();

  LPMAPITABLE atts = nullptr;
  ASSERT_EQ(msg->GetAttachmentTable(0, &atts), S_OK);
  atts->QueryRows(10, 0, &rows);
  ASSERT_EQ(rows->cRows, 2u);
  const ULONG second = static_cast<ULONG>(rows->aRow[1].lpProps[0].Value.l);
  FreeProws(rows);
  atts->Release();
  ASSERT_EQ(msg->OpenAttach(0, nullptr, MAPI_MODIFY, &att), S_OK);
  ASSERT_EQ(att->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &unk), S_OK);
  char buf[16] = {};
  ULONG got = 0;
  static_cast<LPSTREAM>(unk)->Read(buf, sizeof(buf), &got);
  EXPECT_EQ(std::string(buf, got), "hello");
  unk->Release();
  att->Release();
  ASSERT_EQ(msg->OpenAttach(second, nullptr, 0, &att), S_OK);
  ASSERT_EQ(att->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, &unk), S_OK);
  EXPECT_EQ(StringProp(static_cast<LPMESSAGE>(unk), PR_SUBJECT), "Forwarded");
  unk->Release();
  att->Release();

  EXPECT_EQ(msg->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, &unk), MAPI_E_NOT_FOUND);
  // The read flag is kept at once.
  ASSERT_EQ(msg->SetReadFlag(SUPPRESS_RECEIPT), S_OK);
  msg->Release();
  inbox->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(const_cast<char*>(id.data())), nullptr, 0,
                   &type, &unk);
  SizedSPropTagArray(1, flags) = {1, {PR_MESSAGE_FLAGS}};
  static_cast<LPMESSAGE>(unk)->GetProps(reinterpret_cast<LPSPropTagArray>(&flags), 0, &n, &v);
  EXPECT_TRUE(v[0].Value.l & MSGFLAG_READ);
  MAPIFreeBuffer(v);
  EXPECT_EQ(StringProp(static_cast<LPMESSAGE>(unk), PR_DISPLAY_TO), "Ann");
  ASSERT_EQ(static_cast<LPMESSAGE>(unk)->GetRecipientTable(0, &recips), S_OK);
  ULONG recipients = 0;
  EXPECT_EQ(recips->GetRowCount(0, &recipients), S_OK);
  EXPECT_EQ(recipients, 2u);
  recips->Release();
  unk->Release();
  inbox->Release();
}

// A row of values is handed out as one buffer; values that need more room than the stored
// form (8-bit text asked for as Unicode) and those of every kind come out whole.
TEST_F(MapiTest, PropertyValuesOfEveryKindComeOutWholeInOneBuffer) {
  LPMAPIFOLDER inbox = Folder("Inbox");
  LPMESSAGE msg = nullptr;
  ASSERT_EQ(inbox->CreateMessage(nullptr, 0, &msg), S_OK);
  const ULONG kCategories = 0x8039101E, kBlobs = PROP_TAG(PT_MV_BINARY, 0x8040), kEmpty = PROP_TAG(PT_BINARY, 0x8041),
              kKey = PROP_TAG(PT_BINARY, 0x8042);
  BYTE key[] = {1, 2, 3, 0, 5};
  char* cats[] = {const_cast<char*>("Red"), const_cast<char*>("A longer category name")};
  SBinary blobs[] = {{3, key}, {0, nullptr}, {5, key}};
  SPropValue props[5] = {};
  props[0].ulPropTag = PR_SUBJECT;
  props[0].Value.lpszA = const_cast<char*>("Caf\xE9 and a subject long enough to matter");
  props[1].ulPropTag = kKey;
  props[1].Value.bin = {sizeof(key), key};
  props[2].ulPropTag = kCategories;
  props[2].Value.MVszA = {2, cats};
  props[3].ulPropTag = kBlobs;
  props[3].Value.MVbin = {3, blobs};
  props[4].ulPropTag = kEmpty;
  props[4].Value.bin = {0, nullptr};
  ASSERT_EQ(msg->SetProps(5, props, nullptr), S_OK);
  const ULONG subjectW = CHANGE_PROP_TYPE(PR_SUBJECT, PT_UNICODE);
  SizedSPropTagArray(8, tags) = {
      8, {subjectW, PR_SUBJECT, kKey, kCategories, kBlobs, kEmpty, PR_BODY, PR_IMPORTANCE}};
  ULONG n = 0;
  LPSPropValue v = nullptr;
  ASSERT_EQ(msg->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &n, &v), MAPI_W_ERRORS_RETURNED);
  ASSERT_EQ(n, 8u);
  EXPECT_EQ(platform::CodePage::WideToUtf8(v[0].Value.lpszW), "Caf\xC3\xA9 and a subject long enough to matter");
  EXPECT_STREQ(v[1].Value.lpszA, "Caf\xE9 and a subject long enough to matter");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(v[2].Value.bin.lpb), v[2].Value.bin.cb),
            std::string(reinterpret_cast<char*>(key), sizeof(key)));
  ASSERT_EQ(v[3].Value.MVszA.cValues, 2u);
  EXPECT_STREQ(v[3].Value.MVszA.lppszA[0], "Red");
  EXPECT_STREQ(v[3].Value.MVszA.lppszA[1], "A longer category name");
  ASSERT_EQ(v[4].Value.MVbin.cValues, 3u);
  EXPECT_EQ(v[4].Value.MVbin.lpbin[1].cb, 0u);
  EXPECT_EQ(std::memcmp(v[4].Value.MVbin.lpbin[2].lpb, key, 5), 0);
  EXPECT_EQ(v[5].Value.bin.cb, 0u);
  EXPECT_EQ(v[6].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_BODY)));
  EXPECT_EQ(v[7].Value.err, MAPI_E_NOT_FOUND);
  MAPIFreeBuffer(v);
  msg->Release();
  inbox->Release();
}

TEST_F(MapiTest, ContentsTableBatchesRestrictSortFindAndSeek) {
  LPMAPIFOLDER f = Folder("Batch");
  for (int k = 0; k < 25; ++k) AddMessage(f, "m" + std::to_string(100 + k));
  LPMAPITABLE t = nullptr;
  ASSERT_EQ(f->GetContentsTable(0, &t), S_OK);
  ULONG count = 0;
  t->GetRowCount(0, &count);
  EXPECT_EQ(count, 25u);
  std::vector<ULONG> sizes;
  for (int k = 0; k < 4; ++k) {
    LPSRowSet rows = nullptr;
    ASSERT_EQ(t->QueryRows(10, 0, &rows), S_OK);
    sizes.push_back(rows->cRows);
    FreeProws(rows);
  }
  EXPECT_EQ(sizes, (std::vector<ULONG>{10, 10, 5, 0}));

  SPropValue want{};
  want.ulPropTag = PR_SUBJECT;
  want.Value.lpszA = const_cast<char*>("m11");
  SRestriction res{};
  res.rt = RES_CONTENT;
  res.res.resContent = {FL_PREFIX, PR_SUBJECT, &want};
  ASSERT_EQ(t->Restrict(&res, 0), S_OK);
  SSortOrderSet sort{1, 0, 0, {{PR_SUBJECT, TABLE_SORT_DESCEND}}};
  ASSERT_EQ(t->SortTable(&sort, 0), S_OK);
  t->GetRowCount(0, &count);
  EXPECT_EQ(count, 10u);
  LPSRowSet rows = nullptr;
  t->QueryRows(1, 0, &rows);
  EXPECT_STREQ(rows->aRow[0].lpProps[1].Value.lpszA, "m119");
  FreeProws(rows);

  want.Value.lpszA = const_cast<char*>("m113");
  SRestriction eq{};
  eq.rt = RES_PROPERTY;
  eq.res.resProperty = {RELOP_EQ, PR_SUBJECT, &want};
  ASSERT_EQ(t->FindRow(&eq, BOOKMARK_BEGINNING, 0), S_OK);
  ULONG row = 0, num = 0, den = 0;
  t->QueryPosition(&row, &num, &den);
  EXPECT_EQ(row, 6u);
  want.Value.lpszA = const_cast<char*>("m100");
  EXPECT_EQ(t->FindRow(&eq, BOOKMARK_BEGINNING, 0), MAPI_E_NOT_FOUND);

  ASSERT_EQ(t->Restrict(nullptr, 0), S_OK);
  SSortOrderSet none{0, 0, 0, {{0, 0}}};
  t->SortTable(&none, 0);
  LONG sought = 0;
  ASSERT_EQ(t->SeekRow(BOOKMARK_BEGINNING, 20, &sought), S_OK);
  EXPECT_EQ(sought, 20);
  ASSERT_EQ(t->SeekRow(BOOKMARK_CURRENT, -3, &sought), S_OK);
  EXPECT_EQ(sought, -3);
  t->QueryPosition(&row, &num, &den);
  EXPECT_EQ(row, 17u);
  EXPECT_EQ(den, 25u);
  for (BOOKMARK end : {BOOKMARK_BEGINNING, BOOKMARK_END}) {
    ASSERT_EQ(t->SeekRow(end, 0, nullptr), S_OK);
    t->QueryPosition(&row, &num, &den);
    EXPECT_EQ(row, end == BOOKMARK_END ? 25u : 0u);
  }
  t->Release();
  f->Release();
}

TEST_F(MapiTest, ContentsTableKeepsItsPlaceWhileMessagesMoveOut) {
  LPMAPIFOLDER from = Folder("From"), to = Folder("To");
  for (int k = 0; k < 30; ++k) AddMessage(from, "s" + std::to_string(k));
  LPMAPITABLE t = nullptr;
  from->GetContentsTable(0, &t);
  SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_SUBJECT}};
  t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  std::vector<std::string> seen;
  for (;;) {
    LPSRowSet rows = nullptr;
    ASSERT_EQ(t->QueryRows(10, 0, &rows), S_OK);
    if (rows->cRows == 0) {
      FreeProws(rows);
      break;
    }
    std::vector<std::string> ids;
    for (ULONG r = 0; r < rows->cRows; ++r) {
      seen.emplace_back(rows->aRow[r].lpProps[1].Value.lpszA);
      ids.emplace_back(reinterpret_cast<char*>(rows->aRow[r].lpProps[0].Value.bin.lpb), rows->aRow[r].lpProps[0].Value.bin.cb);
    }
    FreeProws(rows);
    std::vector<SBinary> bins;
    ENTRYLIST list = MakeEntryList(ids, bins);
    ASSERT_EQ(from->CopyMessages(&list, nullptr, to, 0, nullptr, MESSAGE_MOVE), S_OK);
  }
  EXPECT_EQ(seen.size(), 30u);
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 30u);
  EXPECT_TRUE(ReadSubjects(from).empty());
  EXPECT_EQ(ReadSubjects(to).size(), 30u);
  t->Release();
  from->Release();
  to->Release();
}

// The messages of a batch just read open as they are now, whoever changed them since: a pass
// opens each message of its batch in turn, which the store reads ahead.
TEST_F(MapiTest, MessagesOfABatchOpenAsTheyAreNow) {
  LPMAPIFOLDER from = Folder("From"), to = Folder("To");
  std::vector<std::string> ids;
  for (int k = 0; k < 5; ++k) ids.push_back(AddMessage(from, "s" + std::to_string(k)));
  LPMAPITABLE t = nullptr;
  ASSERT_EQ(from->GetContentsTable(0, &t), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(t->QueryRows(10, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 5u);
  FreeProws(rows);
  t->Release();
  // The subject and whether it is read, of message k opened now; "" when it does not open.
  auto opened = [&](int k) {
    ULONG type = 0, n = 0;
    LPUNKNOWN unk = nullptr;
    if (FAILED(from->OpenEntry(static_cast<ULONG>(ids[k].size()), reinterpret_cast<LPENTRYID>(ids[k].data()), nullptr,
                               MAPI_MODIFY, &type, &unk)))
      return std::string();
    SizedSPropTagArray(2, tags) = {2, {PR_SUBJECT, PR_MESSAGE_FLAGS}};
    LPSPropValue v = nullptr;
    static_cast<LPMESSAGE>(unk)->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &n, &v);
    std::string text = std::string(v[0].Value.lpszA) + ((v[1].Value.l & MSGFLAG_READ) ? " read" : "");
    MAPIFreeBuffer(v);
    unk->Release();
    return text;
  };
  EXPECT_EQ(opened(0), "s0");

  // Moved away: its entry ID no longer opens it. The batch stays read ahead through this
  // store's own move, and a commit of another connection after it is still noticed.
  std::vector<SBinary> bins;
  std::vector<std::string> last = {ids[4]};
  ENTRYLIST list = MakeEntryList(last, bins);
  ASSERT_EQ(from->CopyMessages(&list, nullptr, to, 0, nullptr, MESSAGE_MOVE), S_OK);
  EXPECT_EQ(opened(4), "");

  // Changed by another connection to the file.
  sqlite3* other = OpenStoreFile();
  ASSERT_NE(other, nullptr);
  int64_t key1 = 0;
  std::memcpy(&key1, ids[1].data() + 32, 8);
  const std::string sql = "UPDATE mprops SET value='changed elsewhere' WHERE pid=" + std::to_string(PROP_ID(PR_SUBJECT)) +
                          " AND msg=(SELECT id FROM messages WHERE ekey=" + std::to_string(key1) + ")";
  EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(opened(1), "changed elsewhere");

  // Changed through this store without opening it.
  std::vector<std::string> third = {ids[2]};
  list = MakeEntryList(third, bins);
  ASSERT_EQ(from->SetReadFlags(&list, 0, nullptr, 0), S_OK);
  EXPECT_EQ(opened(3), "s3");
  EXPECT_EQ(opened(2), "s2 read");

  from->Release();
  to->Release();
}

// The contents table's row count, the folder's content count and the rows read, as one text.
std::string Counted(LPMAPIFOLDER folder) {
  LPMAPITABLE t = nullptr;
  ULONG rows = 0;
  if (SUCCEEDED(folder->GetContentsTable(0, &t))) t->GetRowCount(0, &rows);
  if (t) t->Release();
  SizedSPropTagArray(1, tags) = {1, {PR_CONTENT_COUNT}};
  ULONG n = 0;
  LPSPropValue v = nullptr;
  LONG content = -1;
  if (SUCCEEDED(folder->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &n, &v)) && n == 1) content = v[0].Value.l;
  MAPIFreeBuffer(v);
  return std::to_string(rows) + "/" + std::to_string(content) + "/" + std::to_string(ReadSubjects(folder).size());
}

TEST_F(MapiTest, RowCountsStayExactThroughEveryKindOfWrite) {
  LPMAPIFOLDER a = Folder("A"), b = Folder("B");
  std::vector<std::string> ids;
  for (int k = 0; k < 5; ++k) ids.push_back(AddMessage(a, "a" + std::to_string(k)));
  EXPECT_EQ(Counted(a) + " " + Counted(b), "5/5/5 0/0/0");
  std::vector<SBinary> bins;
  std::vector<std::string> two(ids.begin(), ids.begin() + 2);
  ENTRYLIST first = MakeEntryList(two, bins);
  ASSERT_EQ(a->CopyMessages(&first, nullptr, b, 0, nullptr, 0), S_OK);
  EXPECT_EQ(Counted(a) + " " + Counted(b), "5/5/5 2/2/2");
  ASSERT_EQ(a->CopyMessages(&first, nullptr, b, 0, nullptr, MESSAGE_MOVE), S_OK);
  EXPECT_EQ(Counted(a) + " " + Counted(b), "3/3/3 4/4/4");
  std::vector<std::string> third = {ids[2]};
  std::vector<SBinary> bins3;
  ENTRYLIST one = MakeEntryList(third, bins3);
  ASSERT_EQ(a->DeleteMessages(&one, 0, nullptr, 0), S_OK);
  EXPECT_EQ(Counted(a) + " " + Counted(b), "2/2/2 4/4/4");

  // Another program writing the file with statements of its own is counted as well.
  sqlite3* other = OpenStoreFile();
  ASSERT_NE(other, nullptr);
  int64_t aNumber = 0;
  const std::string aId = EntryIdOf(a);
  std::memcpy(&aNumber, aId.data() + 24, 8);
  const std::string sql = "INSERT INTO messages(folder, ekey) VALUES(" + std::to_string(aNumber) + ", 77), (" +
                          std::to_string(aNumber) + ", 79); DELETE FROM messages WHERE ekey=79; "
                          "INSERT INTO mprops(msg, pid, tag, value) SELECT id, " + std::to_string(PROP_ID(PR_SUBJECT)) +
                          ", " + std::to_string(PR_SUBJECT) + ", 'other' FROM messages WHERE ekey=77;";
  EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(Counted(a), "3/3/3");

  // A folder deleted with its messages leaves every other count as it was.
  LPMAPIFOLDER top = OpenSubtree(store_);
  const std::string bId = EntryIdOf(b);
  b->Release();
  ASSERT_EQ(top->DeleteFolder(ULONG(bId.size()), reinterpret_cast<LPENTRYID>(const_cast<char*>(bId.data())), 0, nullptr,
                              DEL_MESSAGES | DEL_FOLDERS),
            S_OK);
  EXPECT_EQ(Counted(a), "3/3/3");
  top->Release();
  a->Release();
}

// A hierarchy table counts a folder's messages for the columns and the restrictions that ask
// for the counts (and only for them, which the tools' benchmark shows).
TEST_F(MapiTest, HierarchyRowsCountMessagesWhenAskedFor) {
  LPMAPIFOLDER parent = Folder("Counted"), child = nullptr;
  char name[] = "Child";
  ASSERT_EQ(parent->CreateFolder(FOLDER_GENERIC, name, nullptr, nullptr, 0, &child), S_OK);
  for (int k = 0; k < 3; ++k) AddMessage(child, "m" + std::to_string(k));
  LPMAPITABLE t = nullptr;
  ASSERT_EQ(parent->GetHierarchyTable(0, &t), S_OK);
  // The numbers of the first row.
  auto row = [&] {
    LPSRowSet rows = nullptr;
    t->SeekRow(BOOKMARK_BEGINNING, 0, nullptr);
    if (FAILED(t->QueryRows(1, 0, &rows)) || rows->cRows != 1) return std::string("no row");
    std::string text;
    for (ULONG c = 0; c < rows->aRow[0].cValues; ++c) {
      const SPropValue& v = rows->aRow[0].lpProps[c];
      text += PROP_TYPE(v.ulPropTag) == PT_LONG ? std::to_string(v.Value.l) + " " : "";
    }
    FreeProws(rows);
    return text;
  };
  SizedSPropTagArray(2, counts) = {2, {PR_CONTENT_COUNT, PR_CONTENT_UNREAD}};
  ASSERT_EQ(t->SetColumns(reinterpret_cast<LPSPropTagArray>(&counts), 0), S_OK);
  EXPECT_EQ(row(), "3 3 ");
  SPropValue two{};
  two.ulPropTag = PR_CONTENT_COUNT;
  two.Value.l = 2;
  SRestriction more{};
  more.rt = RES_PROPERTY;
  more.res.resProperty = {RELOP_GT, PR_CONTENT_COUNT, &two};
  ASSERT_EQ(t->Restrict(&more, 0), S_OK);
  SizedSPropTagArray(1, names) = {1, {PR_DISPLAY_NAME}};
  ASSERT_EQ(t->SetColumns(reinterpret_cast<LPSPropTagArray>(&names), 0), S_OK);
  ULONG found = 0;
  t->GetRowCount(0, &found);
  EXPECT_EQ(found, 1u);
  two.Value.l = 3;
  ASSERT_EQ(t->Restrict(&more, 0), S_OK);
  t->GetRowCount(0, &found);
  EXPECT_EQ(found, 0u);
  t->Release();
  child->Release();
  parent->Release();
}

// An older store gets the kept counts and the index of a folder's messages with their keys
// when first opened.
TEST_F(MapiTest, AStoreFromBeforeTheKeptCountsIsCountedAndIndexedWhenFirstOpened) {
  const auto path = root_.Path() / "older.pst";
  int64_t inbox = 0;
  auto save = [&](platform::StoreDb& db, int n) {
    for (int k = 0; k < n; ++k) {
      platform::MessageRecord m;
      m.folder = inbox;
      m.props[PROP_ID(PR_SUBJECT)] = platform::Prop::String(PR_SUBJECT, "old");
      ASSERT_EQ(db.SaveMessage(m), S_OK) << db.LastError();
    }
  };
  {
    auto db = platform::StoreDb::Open(path, true, "Older");
    ASSERT_NE(db, nullptr);
    inbox = db->DefaultFolder("inbox");
    save(*db, 5);
  }
  // The file as the build before the counts left it, with two more messages it wrote.
  WriteAsAnOlderBuild(path, "DROP TRIGGER messages_count_insert; DROP TRIGGER messages_count_delete; "
                            "DROP TRIGGER messages_count_move; DROP TABLE folder_counts; "
                            "DELETE FROM store_info WHERE key='folder_counts'; DROP INDEX messages_folder_key; "
                            "CREATE INDEX messages_folder ON messages(folder, id); "
                            "INSERT INTO messages(folder, ekey) VALUES(" + std::to_string(inbox) + ", 11), (" +
                            std::to_string(inbox) + ", 13);");
  for (int64_t expected : {7, 8}) {
    auto db = platform::StoreDb::Open(path, false, "");
    ASSERT_NE(db, nullptr);
    int64_t count = -1;
    ASSERT_EQ(db->FolderMessageCount(inbox, count), S_OK);
    EXPECT_EQ(count, expected);
    save(*db, 1);
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  std::string indexes;
  sqlite3_exec(
      raw, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='messages' AND sql IS NOT NULL ORDER BY name",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) += std::string(values[0]) + ";";
        return 0;
      },
      &indexes, nullptr);
  sqlite3_close(raw);
  EXPECT_EQ(indexes, "messages_folder_key;");
}

// A store whose change log kept its numbers in SQLite's sequence table gets a log without it
// when first opened: its records stay, and numbering goes on after the highest number given.
TEST_F(MapiTest, AnOlderChangeLogGoesOnFromTheHighestNumberGiven) {
  const auto path = root_.Path() / "older-log.pst";
  int64_t last = 0, id = 0;
  {
    auto db = platform::StoreDb::Open(path, true, "Older");
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(db->CreateFolder(platform::kIpmSubtree, "One", "", false, id), S_OK);
    ASSERT_EQ(db->LastChange(last), S_OK);
    ASSERT_GT(last, 0);
  }
  WriteAsAnOlderBuild(path, "CREATE TABLE older(seq INTEGER PRIMARY KEY AUTOINCREMENT, event INTEGER NOT NULL, "
                            "objtype INTEGER NOT NULL, eid BLOB, parent BLOB, old_eid BLOB, old_parent BLOB, "
                            "detail BLOB); INSERT INTO older SELECT * FROM changes; DROP TABLE changes; "
                            "ALTER TABLE older RENAME TO changes; DELETE FROM sqlite_sequence WHERE name='changes'; "
                            "INSERT INTO sqlite_sequence(name, seq) VALUES('changes', 500);");

  auto db = platform::StoreDb::Open(path, false, "");
  ASSERT_NE(db, nullptr);
  int64_t now = 0;
  ASSERT_EQ(db->LastChange(now), S_OK);
  EXPECT_EQ(now, 500);
  ASSERT_EQ(db->CreateFolder(platform::kIpmSubtree, "Two", "", false, id), S_OK);
  std::vector<platform::ChangeRecord> records;
  ASSERT_EQ(db->ReadChanges(0, 1000, records), S_OK);
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records[records.size() - 3].seq, last);
  EXPECT_EQ(records[records.size() - 2].seq, 500);
  EXPECT_EQ(records.back().seq, 501);
  EXPECT_EQ(records.back().event, static_cast<ULONG>(fnevObjectCreated));
  std::lock_guard<std::recursive_mutex> lock(db->Mutex());
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db->Handle(), "SELECT sql FROM sqlite_master WHERE name='changes'", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).find("AUTOINCREMENT"),
            std::string::npos);
  sqlite3_finalize(st);
}

// An older store whose change log has a damaged page still opens with every message: the log
// goes on afresh after the last number that could be read, and the store's error text says so.
TEST_F(MapiTest, AnOlderStoreWithADamagedChangeLogStillOpens) {
  const auto pristine = root_.Path() / "older-damaged.pst";
  int64_t inbox = 0;
  {
    auto db = platform::StoreDb::Open(pristine, true, "Older");
    ASSERT_NE(db, nullptr);
    inbox = db->DefaultFolder("inbox");
    for (int k = 0; k < 300; ++k) {
      platform::MessageRecord m;
      m.folder = inbox;
      m.props[PROP_ID(PR_SUBJECT)] = platform::Prop::String(PR_SUBJECT, "mail " + std::to_string(k));
      ASSERT_EQ(db->SaveMessage(m), S_OK);
    }
  }
  WriteAsAnOlderBuild(pristine, "CREATE TABLE older(seq INTEGER PRIMARY KEY AUTOINCREMENT, event INTEGER NOT NULL, "
                                "objtype INTEGER NOT NULL, eid BLOB, parent BLOB, old_eid BLOB, old_parent BLOB, "
                                "detail BLOB); INSERT INTO older SELECT * FROM changes; DROP TABLE changes; "
                                "ALTER TABLE older RENAME TO changes; DELETE FROM sqlite_sequence WHERE name='changes'; "
                                "INSERT INTO sqlite_sequence(name, seq) VALUES('changes', 900); "
                                "PRAGMA journal_mode=DELETE;");
  // The log's root page, which points at its leaves: their page numbers by the order of the keys.
  uint32_t page_size = 0, root = 0;
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(pristine.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT (SELECT page_size FROM pragma_page_size), rootpage FROM sqlite_master WHERE name='changes'",
                       -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    page_size = static_cast<uint32_t>(sqlite3_column_int(st, 0));
    root = static_cast<uint32_t>(sqlite3_column_int(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(raw);
  }
  auto read_page = [&](std::fstream& f, uint32_t page) {
    std::string bytes(page_size, '\0');
    f.seekg(std::streamoff(page - 1) * page_size);
    f.read(bytes.data(), page_size);
    return bytes;
  };
  auto child = [](const std::string& interior, int cell) {
    const auto* b = reinterpret_cast<const unsigned char*>(interior.data());
    const size_t at = size_t(b[12 + 2 * cell]) << 8 | b[13 + 2 * cell];
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
  };
  struct Damage {
    const char* what;
    bool garbage;  // the second leaf overwritten; otherwise the first leaf pointed at twice
  };
  for (const Damage& d : {Damage{"a leaf overwritten", true}, Damage{"a leaf read twice", false}}) {
    SCOPED_TRACE(d.what);
    const auto path = root_.Path() / (std::string(d.garbage ? "garbage" : "twice") + ".pst");
    std::filesystem::copy_file(pristine, path, std::filesystem::copy_options::overwrite_existing);
    {
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      const std::string top = read_page(f, root);
      ASSERT_EQ(top[0], 0x05) << "the log fits one page";
      const uint32_t first = child(top, 0), second = child(top, 1);
      if (d.garbage) {
        f.seekp(std::streamoff(second - 1) * page_size);
        f.write(std::string(page_size, '\xAB').data(), page_size);
      } else {
        const auto* b = reinterpret_cast<const unsigned char*>(top.data());
        const size_t at = size_t(b[14]) << 8 | b[15];
        const char pointer[4] = {char(first >> 24), char(first >> 16), char(first >> 8), char(first)};
        f.seekp(std::streamoff(root - 1) * page_size + std::streamoff(at));
        f.write(pointer, 4);
      }
    }
    for (int opening = 0; opening < 2; ++opening) {
      std::string error;
      auto db = platform::StoreDb::Open(path, false, "", &error);
      ASSERT_NE(db, nullptr) << error;
      if (opening == 0) {
        EXPECT_NE(db->LastError().find("change log could not be read whole"), std::string::npos) << db->LastError();
      }
      int64_t count = 0;
      ASSERT_EQ(db->FolderMessageCount(inbox, count), S_OK);
      EXPECT_EQ(count, 300 + opening);  // and the one each opening saves
      std::vector<platform::StoreDb::IdKey> all;
      ASSERT_EQ(db->NextMessages(inbox, 0, 1000, all), S_OK);
      EXPECT_EQ(all.size(), static_cast<size_t>(300 + opening));
      platform::MessageRecord m;
      m.folder = inbox;
      ASSERT_EQ(db->SaveMessage(m), S_OK);
      int64_t last = 0;
      ASSERT_EQ(db->LastChange(last), S_OK);
      EXPECT_EQ(last, 901 + opening);
    }
  }
}

// Folders read again are served from what was read before, yet every read gives the folder
// as it is now: changed or deleted by this store's own writes, by a change it undid, or by
// another connection to the file.
TEST_F(MapiTest, FolderReadsSeeEveryChangeWhoeverMadeIt) {
  const auto path = root_.Path() / "folders.pst";
  auto db = platform::StoreDb::Open(path, true, "Folders");
  ASSERT_NE(db, nullptr);
  int64_t id = 0;
  ASSERT_EQ(db->CreateFolder(platform::kIpmSubtree, "Projects", "", false, id), S_OK);
  auto name = [&] {
    platform::FolderRecord f;
    const HRESULT hr = db->GetFolder(id, f);
    return FAILED(hr) ? std::string("gone") : f.props[PROP_ID(PR_DISPLAY_NAME)].s;
  };
  auto rename = [&](const char* to) {
    platform::PropMap change;
    change[PROP_ID(PR_DISPLAY_NAME)] = platform::Prop::String(PR_DISPLAY_NAME, to);
    return db->SetFolderProps(id, change, {});
  };
  EXPECT_EQ(name(), "Projects");
  ASSERT_EQ(rename("Plans"), S_OK);
  EXPECT_EQ(name(), "Plans");

  ASSERT_EQ(db->Begin(), S_OK);
  ASSERT_EQ(rename("Undone"), S_OK);
  EXPECT_EQ(name(), "Undone");
  db->Rollback();
  EXPECT_EQ(name(), "Plans");

  // A commit of another connection right after one of this store's own (a message saved and
  // moved), which the folder reads pass through without reading the data version.
  int64_t other_folder = 0;
  ASSERT_EQ(db->CreateFolder(platform::kIpmSubtree, "Other", "", false, other_folder), S_OK);
  platform::MessageRecord m;
  m.folder = id;
  m.props[PROP_ID(PR_SUBJECT)] = platform::Prop::String(PR_SUBJECT, "moved");
  ASSERT_EQ(db->SaveMessage(m), S_OK);
  EXPECT_EQ(name(), "Plans");
  ASSERT_EQ(db->MoveCopyWithin(id, {db->EntryIdOf(platform::EntryKind::kMessage, id, m.key)}, other_folder, true), S_OK);
  EXPECT_EQ(name(), "Plans");

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  sqlite3_busy_timeout(other, 10000);
  platform::PropMap props;
  props[PROP_ID(PR_DISPLAY_NAME)] = platform::Prop::String(PR_DISPLAY_NAME, "Elsewhere");
  std::string blob;
  platform::EncodeProps(props, blob);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "UPDATE folders SET props=? WHERE id=?", -1, &st, nullptr), SQLITE_OK);
  sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, id);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  EXPECT_EQ(name(), "Elsewhere");
  const std::string drop = "DELETE FROM folders WHERE id=" + std::to_string(id);
  EXPECT_EQ(sqlite3_exec(other, drop.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(name(), "gone");
}

TEST_F(MapiTest, CopyAndMoveWithinAndBetweenStores) {
  LPMAPIFOLDER inbox = Folder("Inbox"), kept = Folder("Kept");
  std::vector<std::string> ids = {AddMessage(inbox, "one"), AddMessage(inbox, "two")};
  std::vector<SBinary> bins;
  ENTRYLIST list = MakeEntryList(ids, bins);
  ASSERT_EQ(inbox->CopyMessages(&list, nullptr, kept, 0, nullptr, 0), S_OK);
  EXPECT_EQ(ReadSubjects(inbox).size(), 2u);
  EXPECT_EQ(ReadSubjects(kept).size(), 2u);

  // A second store: a personal folders file of the profile.
  ASSERT_EQ(platform::Profiles::AddPersonalFolders("Test", "C:\\Data\\Archive 2004.pst", "Archive 2004"), S_OK);
  LPMAPITABLE stores = nullptr;
  session_->GetMsgStoresTable(0, &stores);
  LPSRowSet rows = nullptr;
  stores->QueryRows(10, 0, &rows);
  ASSERT_EQ(rows->cRows, 2u);
  EXPECT_STREQ(rows->aRow[1].lpProps[2].Value.lpszA, "Personal Folders");
  LPMDB pst = nullptr;
  const SBinary& eid = rows->aRow[1].lpProps[4].Value.bin;
  ASSERT_EQ(session_->OpenMsgStore(0, eid.cb, reinterpret_cast<LPENTRYID>(eid.lpb), nullptr, MDB_WRITE, &pst), S_OK);
  FreeProws(rows);
  stores->Release();
  LPMAPIFOLDER archive = OpenFolderByName(pst, "Inbox");

  ASSERT_EQ(inbox->CopyMessages(&list, nullptr, archive, 0, nullptr, MESSAGE_MOVE), S_OK);
  EXPECT_TRUE(ReadSubjects(inbox).empty());
  auto moved = ReadSubjects(archive);
  std::sort(moved.begin(), moved.end());
  EXPECT_EQ(moved, (std::vector<std::string>{"one", "two"}));
  // The old IDs name nothing any more; a second move fails and changes nothing.
  EXPECT_EQ(inbox->CopyMessages(&list, nullptr, archive, 0, nullptr, MESSAGE_MOVE), MAPI_E_NOT_FOUND);
  EXPECT_EQ(ReadSubjects(archive).size(), 2u);
  ULONG type = 0;
  LPUNKNOWN unk = nullptr;
  EXPECT_EQ(session_->OpenEntry(static_cast<ULONG>(ids[0].size()), reinterpret_cast<LPENTRYID>(ids[0].data()), nullptr,
                                0, &type, &unk),
            MAPI_E_NOT_FOUND);

  // A move within a store gives a new ID whose last 8 bytes differ.
  std::vector<std::string> one = {AddMessage(kept, "three")};
  ENTRYLIST l1 = MakeEntryList(one, bins);
  ASSERT_EQ(kept->CopyMessages(&l1, nullptr, inbox, 0, nullptr, MESSAGE_MOVE), S_OK);
  LPMAPITABLE t = nullptr;
  inbox->GetContentsTable(0, &t);
  t->QueryRows(1, 0, &rows);
  std::string now(reinterpret_cast<char*>(rows->aRow[0].lpProps[0].Value.bin.lpb), rows->aRow[0].lpProps[0].Value.bin.cb);
  FreeProws(rows);
  t->Release();
  EXPECT_NE(now.substr(now.size() - 8), one[0].substr(one[0].size() - 8));

  archive->Release();
  pst->Release();
  kept->Release();
  inbox->Release();
}

TEST_F(MapiTest, FaultSwitchFailsAnyMethodWithDetails) {
  LPMAPIFOLDER inbox = Folder("Inbox"), other = Folder("Other");
  std::vector<std::string> ids = {AddMessage(inbox, "stay")};
  std::vector<SBinary> bins;
  ENTRYLIST list = MakeEntryList(ids, bins);
  platform::MapiFaults::Arm("IMAPIFolder::CopyMessages", MAPI_E_NOT_ENOUGH_DISK, "Disk full.", "PST provider");
  EXPECT_EQ(inbox->CopyMessages(&list, nullptr, other, 0, nullptr, MESSAGE_MOVE), MAPI_E_NOT_ENOUGH_DISK);
  LPMAPIERROR err = nullptr;
  ASSERT_EQ(inbox->GetLastError(MAPI_E_NOT_ENOUGH_DISK, 0, &err), S_OK);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err->lpszError, "Disk full.");
  EXPECT_STREQ(err->lpszComponent, "PST provider");
  MAPIFreeBuffer(err);
  EXPECT_EQ(ReadSubjects(inbox).size(), 1u);

  platform::MapiFault once;
  once.hr = MAPI_E_CALL_FAILED;
  once.skip = 1;
  once.times = 1;
  platform::MapiFaults::Arm("IMAPITable::QueryRows", once);
  const int calls_before = platform::MapiFaults::Calls("IMAPITable::QueryRows");
  LPMAPITABLE t = nullptr;
  inbox->GetContentsTable(0, &t);
  LPSRowSet rows = nullptr;
  EXPECT_EQ(t->QueryRows(1, 0, &rows), S_OK);
  FreeProws(rows);
  EXPECT_EQ(t->QueryRows(1, 0, &rows), MAPI_E_CALL_FAILED);
  EXPECT_EQ(t->QueryRows(1, 0, &rows), S_OK);
  FreeProws(rows);
  EXPECT_EQ(platform::MapiFaults::Calls("IMAPITable::QueryRows") - calls_before, 3);
  t->Release();

  platform::MapiFaults::Arm("MAPILogonEx", MAPI_E_LOGON_FAILED);
  LPMAPISESSION s = nullptr;
  char name[] = "Test";
  EXPECT_EQ(MAPILogonEx(0, name, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION, &s), MAPI_E_LOGON_FAILED);
  other->Release();
  inbox->Release();
}

// A save that the disk refuses at its commit reports the disk's own text: SQLite has already
// undone the transaction by then, and undoing it again must not put its own complaint in place
// of the cause. The store takes the same message once the disk is back.
TEST(MapiStoreDisk, AFailedCommitReportsTheFirstFailure) {
  ScopedTestRoot root;
  FailingDisk::Install();
  LPMAPISESSION session = LogonTestProfile();
  ASSERT_NE(session, nullptr);
  LPMDB store = OpenDefaultStore(session);
  LPMAPIFOLDER inbox = OpenFolderByName(store, "Inbox");
  struct Case {
    int code;
    const char* text;
  } cases[] = {{SQLITE_FULL, "database or disk is full"},
               {SQLITE_IOERR_WRITE, "disk I/O error"},
               {SQLITE_CORRUPT, "database disk image is malformed"}};
  for (const Case& c : cases) {
    LPMESSAGE message = nullptr;
    ASSERT_EQ(inbox->CreateMessage(nullptr, 0, &message), S_OK);
    SPropValue subject{PR_SUBJECT, 0, {}};
    subject.Value.lpszA = const_cast<char*>(c.text);
    ASSERT_EQ(message->SetProps(1, &subject, nullptr), S_OK);
    FailingDisk::FailWrites(c.code);
    const HRESULT hr = message->SaveChanges(KEEP_OPEN_READWRITE);
    FailingDisk::FailWrites(0);
    EXPECT_TRUE(FAILED(hr)) << c.text;
    const std::string text = ErrorText(message, hr);
    EXPECT_EQ(text.substr(text.find(':') + 2), c.text) << text;
    EXPECT_EQ(message->SaveChanges(0), S_OK) << c.text;
    message->Release();
  }
  EXPECT_EQ(ReadSubjects(inbox).size(), std::size(cases));
  inbox->Release();
  store->Release();
  session->Release();
  MAPIUninitialize();
}

TEST(CompressedRtf, DocumentedSampleRoundTripAndPlainData) {
  // The sample of the published format description.
  const unsigned char sample[] = {0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5,
                                  0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42,
                                  0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0,
                                  0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0};
  std::string text;
  ASSERT_EQ(platform::RtfDecompress(std::string(reinterpret_cast<const char*>(sample), sizeof(sample)), text), S_OK);
  EXPECT_EQ(text, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");

  std::string long_text = "{\\rtf1\\ansi ";
  for (int k = 0; k < 400; ++k) long_text += "line " + std::to_string(k % 37) + "\\par ";
  long_text += "}";
  const std::string packed = platform::RtfCompress(long_text);
  EXPECT_LT(packed.size(), long_text.size() / 2);
  ASSERT_EQ(platform::RtfDecompress(packed, text), S_OK);
  EXPECT_EQ(text, long_text);
  std::string corrupt = packed;
  corrupt[20] ^= 0x55;
  EXPECT_EQ(platform::RtfDecompress(corrupt, text), MAPI_E_CORRUPT_DATA);
  EXPECT_EQ(platform::RtfDecompress("{\\rtf1 plain, not compressed}", text), MAPI_E_NOT_FOUND);

  // A header that claims a raw size near 4 GB: nothing is reserved by the claim, and the text
  // the body holds still comes out.
  for (uint32_t claim : {0xFFFFFFFFu, 0xFFFFFFF0u, 0x80000000u}) {
    std::string huge = packed;
    for (int i = 0; i < 4; ++i) huge[4 + i] = char((claim >> (8 * i)) & 0xFF);
    std::string out;
    ASSERT_EQ(platform::RtfDecompress(huge, out), S_OK) << claim;
    EXPECT_EQ(out, long_text);
    EXPECT_LT(out.capacity(), 16 * packed.size()) << claim;
  }
}

TEST_F(MapiTest, WrapCompressedRtfStreamReadsAndWritesTheBody) {
  LPMAPIFOLDER inbox = Folder("Inbox");
  LPMESSAGE msg = nullptr;
  inbox->CreateMessage(nullptr, 0, &msg);
  LPUNKNOWN unk = nullptr;
  ASSERT_EQ(msg->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, MAPI_MODIFY | MAPI_CREATE, &unk), S_OK);
  auto* raw = static_cast<LPSTREAM>(unk);
  LPSTREAM rtf = nullptr;
  ASSERT_EQ(WrapCompressedRTFStream(raw, MAPI_MODIFY, &rtf), S_OK);
  const std::string body = "{\\rtf1 Dear Ann,\\par see you.}";
  rtf->Write(body.data(), static_cast<ULONG>(body.size()), nullptr);
  ASSERT_EQ(rtf->Commit(0), S_OK);
  rtf->Release();
  raw->Release();
  ASSERT_EQ(msg->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

  ASSERT_EQ(msg->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, &unk), S_OK);
  raw = static_cast<LPSTREAM>(unk);
  ASSERT_EQ(WrapCompressedRTFStream(raw, 0, &rtf), S_OK);
  char buf[256] = {};
  ULONG got = 0;
  rtf->Read(buf, sizeof(buf), &got);
  EXPECT_EQ(std::string(buf, got), body);
  rtf->Release();
  raw->Release();

  // A body stored as plain RTF is not compressed.
  SPropValue plain{};
  plain.ulPropTag = PR_RTF_COMPRESSED;
  plain.Value.bin = {5, reinterpret_cast<LPBYTE>(const_cast<char*>("{\\rtf"))};
  msg->SetProps(1, &plain, nullptr);
  msg->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, &unk);
  EXPECT_EQ(WrapCompressedRTFStream(static_cast<LPSTREAM>(unk), 0, &rtf), MAPI_E_NOT_FOUND);
  unk->Release();
  msg->Release();
  inbox->Release();
}

}  // namespace
