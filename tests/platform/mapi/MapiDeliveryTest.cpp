// Tests of mail delivery, the delivery and dump tools, and notifications across processes.
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

#include "MailFixture.h"
#include "MapiTestSupport.h"
#include "platform/mapi/CodePage.h"
#include "platform/mapi/CompressedRtf.h"
#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/MailHeaderBlock.h"
#include "platform/mapi/MailHeaders.h"
#include "platform/mapi/Profiles.h"
#include "platform/mapi/StoreDb.h"
#include "support/TestRoot.h"

using namespace zbtest;
namespace fs = std::filesystem;

namespace {

// Tests run the built programs by full path under ZB_BINARY_DIR, so the shell's search path plays
// no part in which binary is started.
std::string Tool(const std::string& name) { return std::string(ZB_BINARY_DIR) + "/bin/" + name; }

// Runs a command; its standard output (and error when asked) and exit code.
int RunTool(const std::string& command, std::string* output) {
  // The command goes to the shell as it stands, so callers' paths must need no quoting. The
  // redirection binds to the last command of the string: in "trap ...; ulimit ...; exec tool" it
  // is the tool's error output that joins the pipe.
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  // Output is appended and never cleared, so a string used for two runs holds both texts. Reading
  // to the end before pclose lets the tool finish writing; closing the pipe earlier could end it
  // with a broken-pipe signal.
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    if (output) output->append(buf, n);
  // pclose gives a wait status, not an exit code. An end by signal gives -1, the same as a pipe
  // that could not be opened, and so matches none of the codes the tests expect.
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Replaces a file that is already there, which the tests that rewrite one mbox in a loop count on.
// Binary mode keeps CR LF and stray bytes as given, and the temporary stream is closed when the
// statement ends, so a tool started next sees the whole file.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Fixture that logs on to a test profile and holds its session, default store and Inbox open for
// each test. Messages can be delivered in this process through Target() or by the zbdeliver tool
// in another one; both are then checked through the same open Inbox.
class DeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = LogonTestProfile();
    // Set before the first assertion, because TearDown still runs when SetUp fails, and LogOff
    // must then end MAPI's use even though there is no session to release.
    initialized_ = true;
    ASSERT_NE(session_, nullptr);
    store_ = OpenDefaultStore(session_);
    ASSERT_NE(store_, nullptr);
    ULONG cb = 0;
    LPENTRYID eid = nullptr;
    // A null message class asks for the default receive folder. That folder is taken as the Inbox,
    // so the tests look exactly where incoming mail is put.
    ASSERT_EQ(store_->GetReceiveFolder(nullptr, 0, &cb, &eid, nullptr), S_OK);
    ULONG type = 0;
    ASSERT_EQ(store_->OpenEntry(cb, eid, nullptr, MAPI_MODIFY, &type, reinterpret_cast<LPUNKNOWN*>(&inbox_)), S_OK);
    // Entry IDs are binary and may hold zero bytes, so they are kept in strings built with an
    // explicit length. The copy is made before the MAPI buffer is freed.
    inbox_id_.assign(reinterpret_cast<char*>(eid), cb);
    MAPIFreeBuffer(eid);
  }
  void TearDown() override { LogOff(); }
  // Closes the store and ends MAPI's use once, whether a test did it already or not.
  void LogOff() {
    // Released from the inside out: folder, store, session, and only then MAPI itself. Clearing
    // the pointers and the flag makes a second call do nothing, so a test may log off early and
    // TearDown can still call this.
    if (inbox_) inbox_->Release();
    if (store_) store_->Release();
    if (session_) session_->Release();
    inbox_ = nullptr;
    store_ = nullptr;
    session_ = nullptr;
    if (initialized_) MAPIUninitialize();
    initialized_ = false;
  }

  // Subject -> entry ID of the Inbox's messages.
  std::map<std::string, std::string> InboxBySubject() {
    // Messages that share a subject collapse into one entry, the last one read. The map's size is
    // therefore a count of distinct subjects, and equals the message count only when no subject
    // repeats.
    std::map<std::string, std::string> out;
    LPMAPITABLE t = nullptr;
    inbox_->GetContentsTable(0, &t);
    // The column order fixes the indexes used below: lpProps[0] is the entry ID and lpProps[1] the
    // subject.
    SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_SUBJECT}};
    t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
    for (;;) {
      LPSRowSet rows = nullptr;
      // Each call moves the table's cursor on, so the loop reads until a set comes back empty: 300
      // messages come as 200, 100 and 0 rows. The row count is saved first because the set, even
      // an empty one, is freed before the count is tested.
      t->QueryRows(200, 0, &rows);
      const ULONG n = rows->cRows;
      for (ULONG r = 0; r < n; ++r)
        out[rows->aRow[r].lpProps[1].Value.lpszA] = BinOf(rows->aRow[r].lpProps[0].Value.bin);
      FreeProws(rows);
      if (!n) break;
    }
    t->Release();
    return out;
  }
  static std::string BinOf(const SBinary& b) { return std::string(reinterpret_cast<char*>(b.lpb), b.cb); }

  // The caller releases the message. The check is an EXPECT because a function that returns a
  // value cannot use ASSERT, so tests that go on to use the result check it for null themselves.
  LPMESSAGE Open(const std::string& eid) {
    ULONG type = 0;
    LPUNKNOWN unk = nullptr;
    std::string id = eid;
    EXPECT_EQ(store_->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()), nullptr, 0,
                                &type, &unk),
              S_OK);
    return static_cast<LPMESSAGE>(unk);
  }

  // Opens a delivery target on the same profile the fixture is logged on to, so what it delivers
  // appears in inbox_. The caller owns the target, and destroying it ends its use of the store.
  std::unique_ptr<platform::MailDelivery> Target() {
    std::unique_ptr<platform::MailDelivery> d;
    std::string error;
    EXPECT_EQ(platform::MailDelivery::OpenTarget("Test", "", "", d, &error), S_OK) << error;
    return d;
  }

  // Built with the fixture object, before SetUp logs on, and destroyed after TearDown, so the
  // directory outlasts every MAPI object that uses files in it.
  ScopedTestRoot root_;
  LPMAPISESSION session_ = nullptr;
  LPMDB store_ = nullptr;
  LPMAPIFOLDER inbox_ = nullptr;
  bool initialized_ = false;  // MAPI was initialised by SetUp and not yet let go
  std::string inbox_id_;
};

// Turns Unix seconds into FILETIME units: 100-nanosecond steps counted from 1601. The added
// constant is the number of seconds from 1601 to 1970, so 0 becomes 116444736000000000.
int64_t FileTime(long long unix_seconds) { return (unix_seconds + 11644473600LL) * 10000000LL; }

TEST_F(DeliveryTest, MboxOfVariedMessagesDeliversWithTheRightProperties) {
  // More than the 200 rows InboxBySubject asks for at a time, so the listing below also spans more
  // than one read.
  const int n = 300;
  const fs::path mbox = root_.Path() / "fixture.mbox";
  WriteFile(mbox, FixtureMbox(n));
  auto target = Target();
  platform::DeliveryResult result;
  ASSERT_EQ(target->DeliverPath(mbox, result), S_OK);
  EXPECT_EQ(result.delivered, n);
  EXPECT_EQ(result.refused, 0);
  // The size check proves two things at once: that all 300 messages are in the Inbox, and that
  // their subjects differ, which the lookups by subject below depend on.
  auto by_subject = InboxBySubject();
  ASSERT_EQ(by_subject.size(), static_cast<size_t>(n));

  // One message of each body kind, with senders, recipients and flags varying among them.
  for (int k : {0, 1, 2, 3, 4, 5, 6, 9, 10, 12, 14, 17}) {
    SCOPED_TRACE("message " + std::to_string(k));
    const FixtureFacts f = FixtureFactsOf(k);
    ASSERT_TRUE(by_subject.count(f.subject)) << f.subject;
    LPMESSAGE msg = Open(by_subject[f.subject]);
    ASSERT_NE(msg, nullptr);
    // GetProps returns values in the order asked for, so v[0] to v[11] follow this list and a tag
    // added in the middle shifts every later index. Requiring S_OK also rules out missing
    // properties, since those would give a warning code instead.
    SizedSPropTagArray(12, tags) = {12,
                                    {PR_SENDER_NAME, PR_SENDER_EMAIL_ADDRESS, PR_SENDER_ADDRTYPE, PR_MESSAGE_CLASS,
                                     PR_IMPORTANCE, PR_SENSITIVITY, PR_MESSAGE_FLAGS, PR_HASATTACH,
                                     PR_CLIENT_SUBMIT_TIME, PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_SIZE, PR_BODY}};
    ULONG count = 0;
    LPSPropValue v = nullptr;
    ASSERT_EQ(msg->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &v), S_OK);
    EXPECT_STREQ(v[0].Value.lpszA, f.sender_name.c_str());
    EXPECT_STREQ(v[1].Value.lpszA, f.sender_address.c_str());
    EXPECT_STREQ(v[2].Value.lpszA, "SMTP");
    EXPECT_STREQ(v[3].Value.lpszA, "IPM.Note");
    EXPECT_EQ(v[4].Value.l, f.importance);
    EXPECT_EQ(v[5].Value.l, f.sensitivity);
    // Only the read bit is compared; the other message flags may have any value.
    EXPECT_EQ((v[6].Value.l & MSGFLAG_READ) != 0, f.read);
    // Body kinds repeat every seven messages, so message 9 has kind 2 and message 17 has kind 3,
    // while sender, recipients and flags vary on their own.
    const int kind = k % 7;
    // A message with broken MIME is expected to show an attachment as well, not just the two kinds
    // that carry one by design.
    const bool attach = kind == kWithAttachment || kind == kWithMessage || kind == kBrokenMime;
    EXPECT_EQ(v[7].Value.b != 0, attach);
    // A FILETIME comes as two 32-bit halves. The high half is widened before the shift, as
    // shifting a 32-bit value by 32 is undefined.
    const int64_t submit = (int64_t(v[8].Value.ft.dwHighDateTime) << 32) | v[8].Value.ft.dwLowDateTime;
    const int64_t delivery = (int64_t(v[9].Value.ft.dwHighDateTime) << 32) | v[9].Value.ft.dwLowDateTime;
    EXPECT_EQ(submit, FileTime(f.date_unix));
    // The two times are expected 300 seconds apart, so a delivery time merely copied from the
    // submit time would fail here.
    EXPECT_EQ(delivery, FileTime(f.date_unix + 300));
    EXPECT_GT(v[10].Value.l, 150);
    const std::string body = v[11].Value.lpszA;
    // The expected Latin-1 text is split into two literals because the letter e is also a hex
    // digit: written together, it would be taken as part of the escape before it. The five bytes
    // compared are G, r, FC, DF and e.
    if (kind == kLatin1)
      EXPECT_EQ(body.substr(0, 5), "Gr\xFC\xDF" "e");
    else
      EXPECT_NE(body.find("Hello number " + std::to_string(k) + "."), std::string::npos) << body;
    MAPIFreeBuffer(v);

    // Recipients by type.
    LPMAPITABLE rt = nullptr;
    ASSERT_EQ(msg->GetRecipientTable(0, &rt), S_OK);
    LPSRowSet rows = nullptr;
    rt->QueryRows(50, 0, &rows);
    // Indexed by recipient type: MAPI_TO is 1, MAPI_CC 2 and MAPI_BCC 3. The mask below keeps the
    // index inside the array and drops flag bits that may be set higher up in the value.
    int by_type[4] = {};
    for (ULONG r = 0; r < rows->cRows; ++r) {
      // No columns were set on this table, so properties are found by tag and not by position.
      // PpropFindProp returns null for an absent one, hence the assertion before either is read.
      LPSPropValue type = PpropFindProp(rows->aRow[r].lpProps, rows->aRow[r].cValues, PR_RECIPIENT_TYPE);
      LPSPropValue addrtype = PpropFindProp(rows->aRow[r].lpProps, rows->aRow[r].cValues, PR_ADDRTYPE);
      ASSERT_TRUE(type && addrtype);
      EXPECT_STREQ(addrtype->Value.lpszA, "SMTP");
      ++by_type[type->Value.l & 3];
    }
    EXPECT_EQ(by_type[MAPI_TO], f.to);
    EXPECT_EQ(by_type[MAPI_CC], f.cc);
    EXPECT_EQ(by_type[MAPI_BCC], f.bcc);
    FreeProws(rows);
    rt->Release();

    if (kind == kWithAttachment) {
      LPATTACH a = nullptr;
      // Attachments are opened by number, and the first one is number 0.
      ASSERT_EQ(msg->OpenAttach(0, nullptr, 0, &a), S_OK);
      EXPECT_EQ(StringProp(a, PR_ATTACH_LONG_FILENAME), "report-" + std::to_string(k) + ".pdf");
      EXPECT_EQ(StringProp(a, PR_ATTACH_DATA_BIN).size(), 300u);
      a->Release();
    }
    if (kind == kWithRtf) {
      std::string rtf;
      // The property holds compressed RTF, so it has to be decompressed before its text can be
      // searched.
      ASSERT_EQ(platform::RtfDecompress(StringProp(msg, PR_RTF_COMPRESSED), rtf), S_OK);
      EXPECT_NE(rtf.find("\\rtf1"), std::string::npos);
    }
    msg->Release();
  }

  // Categories come from the Keywords header.
  LPMESSAGE msg = Open(by_subject[FixtureFactsOf(4).subject]);
  SizedSPropTagArray(1, cat) = {1, {platform::kCategoriesTag}};
  ULONG count = 0;
  LPSPropValue v = nullptr;
  ASSERT_EQ(msg->GetProps(reinterpret_cast<LPSPropTagArray>(&cat), 0, &count, &v), S_OK);
  // Asserted, not just expected, because the next two lines index the array of values.
  ASSERT_EQ(v[0].Value.MVszA.cValues, 2u);
  EXPECT_STREQ(v[0].Value.MVszA.lppszA[0], "Business");
  EXPECT_STREQ(v[0].Value.MVszA.lppszA[1], "Travel");
  MAPIFreeBuffer(v);
  msg->Release();
}

// Three deliveries of the same 40 messages: into an empty Inbox, again by the tool in another
// process, and again with duplicates kept. The Inbox goes from 40 to 41, through the one changed
// message, and then to 81.
TEST_F(DeliveryTest, DeliveringTwiceSkipsWhatIsThereUnlessDuplicatesAreKept) {
  const fs::path mbox = root_.Path() / "fixture.mbox";
  WriteFile(mbox, FixtureMbox(40));
  // Holds one message of its own throughout, to show at the end that delivery touched no folder
  // but the Inbox.
  LPMAPIFOLDER sent = OpenFolderByName(store_, "Sent Items");
  AddMessage(sent, "kept");
  auto target = Target();
  platform::DeliveryResult first;
  ASSERT_EQ(target->DeliverPath(mbox, first), S_OK);
  EXPECT_EQ(first.delivered, 40);
  EXPECT_EQ(first.skipped, 0);

  // The same Message-ID with another size is another message.
  std::string changed = FixtureMessage(3) + "One more line.\r\n";
  WriteFile(root_.Path() / "changed.eml", changed);
  std::string out;
  // The tool shares no memory with target, so finding 40 messages already there shows that the
  // check works from what the store holds.
  EXPECT_EQ(RunTool(Tool("zbdeliver") + " --profile Test " + mbox.string() + " " + (root_.Path() / "changed.eml").string(),
                    &out),
            0)
      << out;
  EXPECT_NE(out.find(mbox.string() + ": 0 delivered, 0 refused, 40 skipped (already in the folder)\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("changed.eml: 1 delivered, 0 refused\n"), std::string::npos) << out;
  EXPECT_EQ(ReadSubjects(inbox_).size(), 41u);

  // Switched on for a target that has already delivered, so the setting must take effect on its
  // next delivery.
  target->SetKeepDuplicates(true);
  platform::DeliveryResult again;
  ASSERT_EQ(target->DeliverPath(mbox, again), S_OK);
  EXPECT_EQ(again.delivered, 40);
  EXPECT_EQ(again.skipped, 0);
  auto subjects = ReadSubjects(inbox_);
  EXPECT_EQ(subjects.size(), 81u);
  std::map<std::string, int> times;
  for (const auto& s : subjects) ++times[s];
  // Each subject is there twice, from the first and last runs. Message 3 is there three times, as
  // the tool also delivered the copy with the extra line.
  for (const auto& [s, t] : times) EXPECT_EQ(t, s == FixtureFactsOf(3).subject ? 3 : 2) << s;
  EXPECT_EQ(ReadSubjects(sent), std::vector<std::string>{"kept"});
  sent->Release();
}

TEST_F(DeliveryTest, HeaderTextsArriveWholeInUnicode) {
  // One message's raw header values and what must be stored for them. The cases cover a subject
  // split over two encoded words, characters outside the 8-bit code page, a group as sender, an
  // address with no closing bracket, and old years: 0102 must be read as 2002 and 75 as 1975.
  struct Case {
    const char* from;
    const char* subject;
    const char* date;
    const char* want_subject;   // UTF-8
    // A character the code page lacks becomes one question mark, so the nine-character Japanese
    // subject gives nine and the six-character Chinese one gives six.
    const char* want_subject8;  // in the 8-bit code page
    const char* want_name;
    const char* want_address;
    long long want_date;
  } cases[] = {
      {"=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>",
       "=?ISO-2022-JP?B?GyRCRnxLXDhsJE4bKEI=?=\r\n =?ISO-2022-JP?B?GyRCJUYlOSVIN29MPhsoQg==?=",
       "Tue, 5 Mar 2049 08:00:00 +0000", "日本語のテスト件名", "?????????", "山田", "yamada@example.jp", 2498544000},
      {"Li Wei <li@example.cn>", "=?UTF-8?B?5Lit5paH6YKu5Lu25Li76aKY?=", "Tue, 1 Jan 2002 10:00:00 +0000",
       "中文邮件主题", "??????", "Li Wei", "li@example.cn", 1009879200},
      {"Friends: Ann Lee <ann@example.com>, bob@example.com;", "Group sender", "Tue, 1 Jan 0102 10:00:00 +0000",
       "Group sender", "Group sender", "Ann Lee", "ann@example.com", 1009879200},
      {"John Doe <john@example.com", "Caf=?ISO-8859-1?Q?=E9?=", "Wed, 1 Jan 75 10:00:00 +0000", "Café", "Caf\xE9",
       "John Doe", "john@example.com", 157802400},
  };
  auto target = Target();
  for (const Case& c : cases) {
    const std::string text = std::string("From: ") + c.from + "\r\nTo: test.user@example.com\r\nSubject: " + c.subject +
                             "\r\nDate: " + c.date + "\r\n\r\nBody.\r\n";
    platform::DeliveryResult result;
    ASSERT_EQ(target->DeliverText(text, "case", false, result), S_OK);
    ASSERT_EQ(result.delivered, 1) << c.subject;
  }
  LPMAPITABLE t = nullptr;
  ASSERT_EQ(inbox_->GetContentsTable(0, &t), S_OK);
  // The same property under its Unicode type. The table is asked for both forms of the subject, so
  // one row shows the full text and its 8-bit conversion.
  const ULONG subject_w = CHANGE_PROP_TYPE(PR_SUBJECT, PT_UNICODE);
  SizedSPropTagArray(5, cols) = {
      5, {subject_w, PR_SUBJECT, CHANGE_PROP_TYPE(PR_SENDER_NAME, PT_UNICODE), PR_SENDER_EMAIL_ADDRESS, PR_CLIENT_SUBMIT_TIME}};
  ASSERT_EQ(t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(t->QueryRows(10, 0, &rows), S_OK);
  // Guards the indexing below. Rows are matched to cases by position, so the test relies on the
  // table listing messages in the order they were delivered.
  ASSERT_EQ(rows->cRows, std::size(cases));
  for (ULONG r = 0; r < rows->cRows; ++r) {
    const Case& c = cases[r];
    const LPSPropValue v = rows->aRow[r].lpProps;
    // A value that could not be given comes back with an error type in its tag, so this check
    // shows that the union really holds a wide string.
    EXPECT_EQ(v[0].ulPropTag, subject_w);
    EXPECT_EQ(platform::CodePage::WideToUtf8(v[0].Value.lpszW), c.want_subject);
    EXPECT_STREQ(v[1].Value.lpszA, c.want_subject8);
    EXPECT_EQ(platform::CodePage::WideToUtf8(v[2].Value.lpszW), c.want_name);
    EXPECT_STREQ(v[3].Value.lpszA, c.want_address);
    EXPECT_EQ((int64_t(v[4].Value.ft.dwHighDateTime) << 32) | v[4].Value.ft.dwLowDateTime, FileTime(c.want_date))
        << c.date;
  }
  FreeProws(rows);
  t->Release();

  // The dump tool must print the Unicode texts as UTF-8, including those the 8-bit columns above
  // could show only as question marks.
  std::string dump;
  ASSERT_EQ(RunTool(Tool("zbdump") + " --profile Test --messages", &dump), 0);
  EXPECT_NE(dump.find("from \"山田\" <yamada@example.jp>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("subject \"日本語のテスト件名\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("subject \"Café\""), std::string::npos) << dump;
}

// Messages whose header blocks show how the block is made: headers of the message and of its
// top part in their order, names as they came, folded values, 8-bit bytes, and CR LF lines.
// `parsed`: the block is read from GMime's parsed headers rather than left to GMime's writer
// (whose line-end filter drops CRs).
const struct HeaderCase {
  // Ends at its terminating zero, since ParsedMessage measures it with strlen; a case can
  // therefore hold 8-bit bytes but no zero byte.
  const char* text;
  bool parsed;
} kHeaderCases[] = {
    {"Received: from a by b; Sat, 1 Jan 2005 00:00:00 +0000\nContent-Type: text/plain; charset=us-ascii\n"
     "From: Ann <ann@example.com>\nSubject : folded\n\tover two lines\nX-Empty:\nReceived: from c by d\n"
     "Content-Transfer-Encoding: 7bit\nTo: bob@example.com\n\nBody.\n",
     true},
    {"MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\nFrom: ann@example.com\n"
     "Subject: parts\n\n--b1\nContent-Type: text/plain\n\nOne.\n--b1--\n",
     true},
    {"From: Caf\xE9 <cafe@example.com>\nSubject: 8-bit \xE9t\xE9\nX-Note: \xC3\xA9t\xC3\xA9\n\nBody.\n", true},
    {"From: ann@example.com\r\nSubject: lines end in CR LF\r\nContent-Type: text/plain\r\nX-Bare: a\rb\r\n\r\nBody.\r\n",
     false},
    {"Subject: no MIME headers\n\nBody.\n", true},
};

// A message as GMime parses it.
struct ParsedMessage {
  // Members are initialised in the order they are declared, and each is made from the one before
  // it: the parser from the stream, the message from the parser. Reordering these lines would use
  // a member before it is set.
  GMimeStream* stream;
  GMimeParser* parser;
  GMimeMessage* msg;
  explicit ParsedMessage(const char* text)
      : stream(g_mime_stream_mem_new_with_buffer(text, std::strlen(text))),
        parser(g_mime_parser_new_with_stream(stream)),
        msg(g_mime_parser_construct_message(parser, nullptr)) {}
  // The message is null when GMime could not parse the text, so it is tested before its reference
  // is dropped; the tests assert that it is not null before using it.
  ~ParsedMessage() {
    if (msg) g_object_unref(msg);
    g_object_unref(parser);
    g_object_unref(stream);
  }
  // A copy would drop the same three GMime references a second time.
  ParsedMessage(const ParsedMessage&) = delete;
  ParsedMessage& operator=(const ParsedMessage&) = delete;

  // The header block GMime's own writer writes.
  std::string GMimeBlock() const {
    // GMime returns a newly allocated string that the caller must free, so it is copied and then
    // released with g_free.
    char* block = g_mime_object_get_headers(GMIME_OBJECT(msg), nullptr);
    std::string out = block;
    g_free(block);
    return out;
  }
};

// The header text a message keeps is the block GMime itself writes for it, whichever path
// builds it.
TEST_F(DeliveryTest, TransportHeadersAreTheBlockGMimeWrites) {
  auto target = Target();
  std::vector<std::string> want;
  for (const HeaderCase& c : kHeaderCases) {
    platform::DeliveryResult result;
    ASSERT_EQ(target->DeliverText(c.text, "case", false, result), S_OK);
    ASSERT_EQ(result.delivered, 1) << c.text;
    // The expected block comes from a separate parse of the same text that never passes through
    // the delivery code.
    ParsedMessage parsed(c.text);
    ASSERT_NE(parsed.msg, nullptr);
    const std::string block = parsed.GMimeBlock();
    // The choice is made for the block as a whole. In the case that mixes a lone E9 byte with the
    // UTF-8 pair C3 A9, the block is not valid UTF-8, so the pair goes through the ANSI conversion
    // too.
    want.push_back(platform::CodePage::IsValidUtf8(block) ? block : platform::CodePage::AnsiToUtf8(block));
  }
  LPMAPITABLE t = nullptr;
  ASSERT_EQ(inbox_->GetContentsTable(0, &t), S_OK);
  SizedSPropTagArray(1, cols) = {1, {CHANGE_PROP_TYPE(PR_TRANSPORT_MESSAGE_HEADERS, PT_UNICODE)}};
  ASSERT_EQ(t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(t->QueryRows(10, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, want.size());
  for (ULONG r = 0; r < rows->cRows; ++r)
    EXPECT_EQ(platform::CodePage::WideToUtf8(rows->aRow[r].lpProps[0].Value.lpszW), want[r]) << kHeaderCases[r].text;
  FreeProws(rows);
  t->Release();
}

// The block's own reading of GMime's parsed headers needs a field GMime keeps private, so a GMime
// at run time other than the one built with (its header record may differ) leaves every header
// to GMime's writer; either way the block has the same bytes.
TEST(MailHeaderBlock, AnotherGMimeAtRunTimeLeavesEveryHeaderToGMimesWriter) {
  using platform::MailHeaderBlock;
  using Release = MailHeaderBlock::Release;
  // This test has no fixture and opens no delivery target, so it must initialise GMime itself
  // before the first parse.
  platform::MailHeaders::InitMimeLibrary();
  const Release built = MailHeaderBlock::kBuilt;
  // One step up or down in micro, or one up in minor or major, already counts as another GMime;
  // only an exact match may use the parsed headers.
  const struct {
    Release loaded;
    bool as_built;
  } releases[] = {{built, true},
                  {{built.major, built.minor, built.micro + 1}, false},
                  {{built.major, built.minor, built.micro - 1}, false},
                  {{built.major, built.minor + 1, built.micro}, false},
                  {{built.major + 1, built.minor, built.micro}, false}};
  // Built with another GMime, the parsed headers are never read.
  const bool readable = built == MailHeaderBlock::kWrittenFor;
  for (const HeaderCase& c : kHeaderCases) {
    ParsedMessage parsed(c.text);
    ASSERT_NE(parsed.msg, nullptr);
    const std::string want = parsed.GMimeBlock();
    for (const auto& r : releases) {
      const std::string release =
          std::to_string(r.loaded.major) + "." + std::to_string(r.loaded.minor) + "." + std::to_string(r.loaded.micro);
      // Filled in by Of with the path it took. A fresh one for each call keeps an earlier result
      // from passing for this one.
      MailHeaderBlock::Writer writer{};
      // The bytes must be the same for every release; only the writer may differ. It is Parsed
      // only when three things hold together: the build matches the GMime the reader was written
      // for, the loaded release is the built one, and the case itself can be read that way.
      EXPECT_EQ(MailHeaderBlock::Of(parsed.msg, r.loaded, &writer), want) << release << "\n" << c.text;
      EXPECT_EQ(writer == MailHeaderBlock::Writer::Parsed, readable && r.as_built && c.parsed)
          << release << "\n" << c.text;
    }
  }
  // A header set since the message was parsed is GMime's to write, whatever GMime runs.
  ParsedMessage changed(kHeaderCases[0].text);
  ASSERT_NE(changed.msg, nullptr);
  // This case would otherwise qualify for the parsed path, so the changed header is the only
  // reason left for GMime to do the writing.
  g_mime_object_set_header(GMIME_OBJECT(changed.msg), "Subject", "set since", nullptr);
  MailHeaderBlock::Writer writer{};
  // The expected block is taken from the changed message itself, as the case's text still has the
  // old subject.
  EXPECT_EQ(MailHeaderBlock::Of(changed.msg, built, &writer), changed.GMimeBlock());
  EXPECT_TRUE(writer == MailHeaderBlock::Writer::GMime);
}

TEST_F(DeliveryTest, AnMboxCutShortDeliversItsLastMessageNamedAsCut) {
  const std::string whole = FixtureMbox(7);  // its last message is plain text
  // A multipart message whose closing boundary never comes, ending at a line end.
  const std::string open_parts =
      "From someone@example.com Sat Jan  1 00:00:00 2005\nFrom: someone@example.com\nSubject: parts\n"
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nfirst part\n";
  struct Case {
    std::string text;
    int messages;
    int truncated;
  } cases[] = {{whole, 7, 0},
               {whole.substr(0, whole.size() - 6), 7, 1},
               {whole + open_parts, 8, 1},
               // Not last, it is only broken: the next message's separator ends it.
               {open_parts + "\n" + whole, 8, 0}};
  auto target = Target();
  // Every case holds the same seven messages. Without this, those the first case put in the Inbox
  // would be skipped later and the delivered counts would be wrong.
  target->SetKeepDuplicates(true);
  for (const Case& c : cases) {
    const fs::path mbox = root_.Path() / "in.mbox";
    WriteFile(mbox, c.text);
    platform::DeliveryResult result;
    ASSERT_EQ(target->DeliverPath(mbox, result), S_OK);
    EXPECT_EQ(result.delivered, c.messages);
    EXPECT_EQ(result.truncated, c.truncated);
    ASSERT_EQ(result.problems.size(), static_cast<size_t>(c.truncated));
    if (c.truncated) {
      // Messages are numbered from 1 and only the last can be cut, so its number equals the
      // message count: 7 in the second case and 8 in the third.
      EXPECT_EQ(result.problems[0], mbox.string() + ", message " + std::to_string(c.messages) +
                                        ": the message is cut short (the file ends inside it); "
                                        "it was delivered as far as it goes.");
    }
  }
}

TEST_F(DeliveryTest, ToolDeliversWhatItCanReadAndNamesWhatItCannot) {
  const fs::path dir = root_.Path() / "input";
  WriteFile(dir / "good.eml", FixtureMessage(6));
  WriteFile(dir / "empty.eml", "");
  std::string binary;
  // As 131 is odd, the low byte runs through all 256 values before it repeats (0, 131, 6, ...), so
  // the 4096 bytes hold each value, zero included, 16 times.
  for (int k = 0; k < 4096; ++k) binary += static_cast<char>((k * 131) & 0xFF);
  WriteFile(dir / "garbage.eml", binary);
  // A single header line of 3 MiB. The message must still arrive with its subject readable, which
  // the lookup of "huge" below checks.
  WriteFile(dir / "huge-header.eml", "Subject: huge\r\nX-Long: " + std::string(3 << 20, 'x') + "\r\n\r\nbody\r\n");
  WriteFile(dir / "charset.eml",
            "Subject: =?x-no-such-charset?Q?odd=FF?=\r\nFrom: a@example.com\r\n"
            "Content-Type: text/plain; charset=x-no-such-charset\r\n\r\nbody \xFF\xFE\r\n");
  // An mbox cut off in the middle of its third message still gives its first ones.
  std::string mbox = FixtureMbox(3);
  WriteFile(dir / "cut.mbox", mbox.substr(0, mbox.size() - 60));
  // In a Maildir, new and cur hold messages while tmp holds ones still being written. The file in
  // tmp must be passed over without a word, so the expected count is two.
  WriteFile(dir / "maildir" / "new" / "1.host", FixtureMessage(7));
  WriteFile(dir / "maildir" / "cur" / "2.host:2,S", FixtureMessage(8));
  WriteFile(dir / "maildir" / "tmp" / "ignored", "x");

  std::string out;
  const int rc = RunTool(Tool("zbdeliver") + " --profile Test " + (dir / "good.eml").string() + " " +
                         (dir / "empty.eml").string() + " " + (dir / "garbage.eml").string() + " " +
                         (dir / "huge-header.eml").string() + " " + (dir / "charset.eml").string() + " " +
                         (dir / "cut.mbox").string() + " " + (dir / "maildir").string() + " " +
                         (dir / "missing.eml").string(),
                     &out);
  EXPECT_EQ(rc, 1) << out;  // some refused, the rest delivered
  EXPECT_NE(out.find((dir / "empty.eml").string() + ": the file is empty."), std::string::npos) << out;
  EXPECT_NE(out.find((dir / "missing.eml").string() + ": there is no such file."), std::string::npos) << out;
  // The text looked for stops before the line's end, so the tool may add more about the cut
  // message. A cut message counts as delivered, not refused.
  EXPECT_NE(out.find((dir / "cut.mbox").string() + ": 3 delivered, 0 refused"), std::string::npos) << out;
  EXPECT_NE(out.find((dir / "garbage.eml").string() + ": not a mail message"), std::string::npos) << out;
  EXPECT_NE(out.find((dir / "maildir").string() + ": 2 delivered, 0 refused"), std::string::npos) << out;

  auto by_subject = InboxBySubject();
  EXPECT_TRUE(by_subject.count(FixtureFactsOf(6).subject));
  EXPECT_TRUE(by_subject.count("huge"));
  // Message 0 comes from the cut mbox. The subject is in the 8-bit code page, as InboxBySubject
  // reads the 8-bit property.
  EXPECT_TRUE(by_subject.count("Message 0 caf\xE9"));
  LPMESSAGE seen = Open(by_subject[FixtureFactsOf(8).subject]);
  SizedSPropTagArray(1, flags) = {1, {PR_MESSAGE_FLAGS}};
  ULONG count = 0;
  LPSPropValue v = nullptr;
  seen->GetProps(reinterpret_cast<LPSPropTagArray>(&flags), 0, &count, &v);
  EXPECT_TRUE(v[0].Value.l & MSGFLAG_READ);  // the Maildir "S" flag
  MAPIFreeBuffer(v);
  seen->Release();

  std::string dump;
  ASSERT_EQ(RunTool(Tool("zbdump") + " --profile Test --messages", &dump), 0);
  // The expected count is the size of a map keyed by subject, so this also needs every message
  // delivered here to have a subject of its own.
  EXPECT_NE(dump.find("folder \"Inbox\" (" + std::to_string(by_subject.size()) + " messages"), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("subject \"huge\""), std::string::npos);
  // A profile that cannot be opened ends the tool with 2, apart from the 1 that means only some of
  // the input was refused.
  EXPECT_EQ(RunTool(Tool("zbdeliver") + " --profile Nobody " + (dir / "good.eml").string(), &out), 2);
}

// Zeroes the first page of a table of a closed store, as a damaged disk would: SQLite then
// finds the file malformed whenever it reads that table.
void DamageTable(const fs::path& store, const char* table) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  // Moves everything from the write-ahead log into the main file. A newer copy of the page left in
  // the log would be read in place of the damaged one.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // sqlite_master lists indexes as well as tables, so the name given may be either; the dump test
  // damages an index this way.
  sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name=?",
                     -1, &st, nullptr);
  sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << table;
  const long long page = sqlite3_column_int64(st, 0), size = sqlite3_column_int64(st, 1);
  sqlite3_finalize(st);
  // Closed before the file is changed underneath it, so that SQLite neither holds the old page in
  // memory nor writes to the file afterwards.
  sqlite3_close(db);
  // Opening for both reading and writing keeps the file's contents; opening for writing alone
  // would empty it.
  std::fstream file(store, std::ios::in | std::ios::out | std::ios::binary);
  // SQLite numbers pages from 1, so root page 5 of a store with 4096-byte pages starts at byte
  // 16384.
  file.seekp((page - 1) * size);
  file.write(std::string(static_cast<size_t>(size), '\0').data(), size);
}

// A damaged store is dumped as far as it reads: each part that does not read is shown in its
// place with the store's text, not as an empty folder or a zero count, and the tool ends with 1.
TEST_F(DeliveryTest, DumpShowsWhatADamagedStoreCannotRead) {
  const fs::path mbox = root_.Path() / "in.mbox";
  WriteFile(mbox, FixtureMbox(40));
  {
    // The inner scope destroys the target, and with it its hold on the store, before the store is
    // closed and copied.
    auto target = Target();
    platform::DeliveryResult result;
    ASSERT_EQ(target->DeliverPath(mbox, result), S_OK);
    ASSERT_EQ(result.delivered, 40);
  }
  platform::ProfileInfo info;
  ASSERT_TRUE(platform::Profiles::Load("Test", info));
  const fs::path store = platform::Profiles::StoreFile(info.stores.at(0).path);
  // The file can be copied and overwritten only once nothing in this process has it open, which
  // the next assertion confirms. TearDown calls LogOff again without effect.
  LogOff();
  ASSERT_FALSE(platform::StoreDb::IsOpen(store));
  // An undamaged copy. Each case starts from it, so the damage of one never adds to that of the
  // next.
  const fs::path whole = root_.Path() / "whole.store";
  fs::copy_file(store, whole);

  const std::string malformed = ": database disk image is malformed";
  struct Case {
    const char* table;
    std::string shown;  // one line of the dump
    // How often the line must appear: once where the Inbox is counted or the folders are listed,
    // 40 times for the messages, and once for each of the ten folders whose listing fails.
    size_t times;
  } cases[] = {
      {"mprops", "  folder \"Inbox\" (its messages cannot be counted: The message store could not count messages" + malformed + ")", 1},
      {"mprops", "    message (cannot be read: The message store could not read a message" + malformed + ")", 40},
      // Every folder's messages are listed from the index of their folders and keys.
      {"messages_folder_key", "    (its messages cannot be listed: The message store could not read a folder" + malformed + ")", 10},
      {"folders", "  (the folders here cannot be listed: The message store could not list folders" + malformed + ")", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    fs::copy_file(whole, store, fs::copy_options::overwrite_existing);
    DamageTable(store, c.table);
    std::string dump;
    EXPECT_EQ(RunTool(Tool("zbdump") + " --profile Test --messages", &dump), 1) << dump;
    size_t times = 0;
    // The line break is part of the search, so a line with anything after the expected text does
    // not count. Each search starts one past the last find, so none is counted twice.
    for (size_t at = dump.find(c.shown + "\n"); at != std::string::npos; at = dump.find(c.shown + "\n", at + 1)) ++times;
    EXPECT_EQ(times, c.times) << dump;
    EXPECT_EQ(dump.find("folder \"Inbox\" (0 messages"), std::string::npos) << dump;
  }
}

// A store that fails part way (a file-size limit plays the full disk) stops the writing, and
// every message of every source is still counted and named: delivered, refused with the batch
// the store lost, or not reached.
TEST_F(DeliveryTest, AStoreThatFailsLeavesNoMessageUncounted) {
  const int n = 2000;
  const fs::path dir = root_.Path() / "input";
  fs::create_directories(dir);
  {
    // The stream's scope ends before the tool runs, so the whole mbox has been written out by
    // then.
    std::ofstream out(dir / "big.mbox", std::ios::binary);
    WriteOrdinaryMbox(out, n);
  }
  WriteFile(dir / "maildir" / "new" / "1.host", FixtureMessage(7));
  WriteFile(dir / "maildir" / "cur" / "2.host:2,S", FixtureMessage(8));
  WriteFile(dir / "one.eml", FixtureMessage(6));

  std::string out;
  // Past the limit, a write raises XFSZ, which would kill the tool. Ignoring it, which exec passes
  // on, makes the write fail with an error instead. In POSIX's 512-byte units the limit is 1 MiB.
  // It binds only this shell and the tool that replaces it, so the fixture's own session is not
  // affected.
  const int rc = RunTool("trap '' XFSZ; ulimit -f 2048; exec " + Tool("zbdeliver") + " --profile Test " +
                             (dir / "big.mbox").string() + " " + (dir / "maildir").string() + " " +
                             (dir / "one.eml").string(),
                         &out);
  // A failed store gives 2, not the 1 used when single messages are refused.
  EXPECT_EQ(rc, 2) << out;
  std::smatch counts;
  // The match refers to positions inside out, so that string must not change until the counts have
  // been read. Asserting the match keeps stoi from being given empty text.
  ASSERT_TRUE(std::regex_search(out, counts,
                                std::regex("big\\.mbox: (\\d+) delivered, (\\d+) refused, (\\d+) not reached "
                                           "\\(the message store failed\\)\n")))
      << out;
  const int delivered = std::stoi(counts[1]), refused = std::stoi(counts[2]), unreached = std::stoi(counts[3]);
  // The split depends on where the store happens to fail, so only the sum is fixed. The two checks
  // below make sure the failure came part way: some messages were lost with a batch and some were
  // never tried.
  EXPECT_EQ(delivered + refused + unreached, n) << out;
  EXPECT_GT(refused, 0);
  EXPECT_GT(unreached, 0);
  // Messages not reached are the tail of the mbox: with 700 of 2000 unreached, the range named is
  // 1301 to 2000.
  EXPECT_NE(out.find("big.mbox, messages " + std::to_string(n - unreached + 1) + " to " + std::to_string(n) +
                     ": not delivered; the message store had failed before them."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("maildir: 0 delivered, 0 refused, 2 not reached (the message store failed)\n"), std::string::npos)
      << out;
  // Maildir messages have no numbers, so the unreached ones are named by how many there are and
  // the first file; the one in new comes before the one in cur.
  EXPECT_NE(out.find("maildir, 2 messages from " + (dir / "maildir" / "new" / "1.host").string() +
                     " on: not delivered; the message store had failed before them."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("one.eml: 0 delivered, 0 refused, 1 not reached (the message store failed)\n"), std::string::npos)
      << out;
  // What was counted delivered is there, and nothing else.
  EXPECT_EQ(ReadSubjects(inbox_).size(), static_cast<size_t>(delivered));
}

// Records what the notification thread reports: new mail, and object events with their type,
// object type, entry ID and old entry ID.
class RecordingSink : public IMAPIAdviseSink {
 public:
  // IDs are held as byte strings, and old_id is empty when the notification gives no old entry ID.
  struct Event {
    ULONG type, obj;
    std::string id, old_id;
  };
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = this;
    return S_OK;
  }
  // References are not counted, since each sink is a local variable of its test. Nothing deletes
  // it, so it has to outlive its advise connection.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  ULONG OnNotify(ULONG n, LPNOTIFICATION notes) override {
    // Runs on the notification thread while the test polls from its own, so all access here is
    // under the lock. The IDs are copied because the notification's memory is only good during the
    // call.
    std::lock_guard<std::mutex> lock(mu);
    for (ULONG k = 0; k < n; ++k) {
      if (notes[k].ulEventType == fnevNewMail) {
        const auto& m = notes[k].info.newmail;
        new_mail.emplace_back(reinterpret_cast<char*>(m.lpEntryID), m.cbEntryID);
        classes.emplace_back(m.lpszMessageClass);
      } else {
        // Everything that is not new mail is read as an object event. The info field is a union,
        // so a sink must be advised only for new mail and object events.
        const auto& o = notes[k].info.obj;
        events.push_back({notes[k].ulEventType, o.ulObjType,
                          std::string(reinterpret_cast<char*>(o.lpEntryID), o.cbEntryID),
                          o.lpOldID ? std::string(reinterpret_cast<char*>(o.lpOldID), o.cbOldID) : ""});
      }
    }
    return 0;
  }
  size_t NewMailCount() {
    std::lock_guard<std::mutex> lock(mu);
    return new_mail.size();
  }
  // Returns a copy, so the test can look through the events without the lock while more arrive.
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(mu);
    return events;
  }
  std::mutex mu;
  // Filled together, so the same index in both belongs to the same message.
  std::vector<std::string> new_mail, classes;
  std::vector<Event> events;
};

// Asks every 20 ms and returns as soon as the condition holds, then once more when the time is up,
// so a result that comes during the last sleep still counts. Only the sleeps are counted against
// the limit, not the time done() takes.
bool WaitFor(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

TEST_F(DeliveryTest, MailDeliveredByAnotherProcessReachesTheInboxSinkWithinASecond) {
  RecordingSink inbox_sink, sent_sink;
  ULONG inbox_conn = 0, sent_conn = 0;
  std::string id = inbox_id_;
  ASSERT_EQ(store_->Advise(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()), fnevNewMail,
                           &inbox_sink, &inbox_conn),
            S_OK);
  // This sink also listens for created objects, so a message delivered to the Inbox but reported
  // to the wrong folder would show up here.
  LPMAPIFOLDER sent = OpenFolderByName(store_, "Sent Items");
  std::string sent_id = EntryIdOf(sent);
  ASSERT_EQ(store_->Advise(static_cast<ULONG>(sent_id.size()), reinterpret_cast<LPENTRYID>(sent_id.data()),
                           fnevNewMail | fnevObjectCreated, &sent_sink, &sent_conn),
            S_OK);
  WriteFile(root_.Path() / "one.eml", FixtureMessage(3));

  // Taken before the tool starts: the two-second bound covers the tool's whole run as well as the
  // notification, while the wait below allows one second after it has ended.
  const auto start = std::chrono::steady_clock::now();
  std::string out;
  ASSERT_EQ(RunTool(Tool("zbdeliver") + " --profile Test " + (root_.Path() / "one.eml").string(), &out), 0) << out;
  ASSERT_TRUE(WaitFor([&] { return inbox_sink.NewMailCount() == 1; }, 1000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(inbox_sink.classes[0], "IPM.Note");

  // The notification's ID is not the table's, but ends in the same 8 bytes and opens the message.
  const std::string table_id = InboxBySubject().at(FixtureFactsOf(3).subject);
  const std::string note_id = inbox_sink.new_mail[0];
  ASSERT_EQ(note_id.size(), table_id.size());
  EXPECT_NE(note_id, table_id);
  EXPECT_EQ(note_id.substr(note_id.size() - 8), table_id.substr(table_id.size() - 8));
  LPMESSAGE msg = Open(note_id);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(StringProp(msg, PR_SUBJECT), FixtureFactsOf(3).subject);
  msg->Release();

  // After Unadvise nothing more arrives; a sink on another folder heard nothing of the Inbox.
  ASSERT_EQ(store_->Unadvise(inbox_conn), S_OK);
  ASSERT_EQ(RunTool(Tool("zbdeliver") + " --profile Test " + (root_.Path() / "one.eml").string(), &out), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(inbox_sink.NewMailCount(), 1u);
  EXPECT_EQ(sent_sink.NewMailCount(), 0u);
  EXPECT_TRUE(sent_sink.Events().empty());
  // Shows that the second sink was connected all along, so its silence until now was not because
  // it could hear nothing.
  AddMessage(sent, "saved");
  EXPECT_TRUE(WaitFor([&] { return sent_sink.Events().size() == 1; }, 1000));
  EXPECT_EQ(store_->Unadvise(sent_conn), S_OK);
  // A connection ends once; giving its number again is reported as not found.
  EXPECT_EQ(store_->Unadvise(sent_conn), MAPI_E_NOT_FOUND);
  sent->Release();
}

TEST_F(DeliveryTest, FolderAndMoveEventsReachAWholeStoreSink) {
  RecordingSink sink;
  ULONG conn = 0;
  // With no entry ID the advise covers the whole store, so one sink sees events of the new folder,
  // the Inbox and the move between them.
  ASSERT_EQ(store_->Advise(0, nullptr, fnevObjectCreated | fnevObjectDeleted | fnevObjectMoved, &sink, &conn), S_OK);
  // The first event expected below is this folder's creation, so the sink has to be connected
  // before the folder is opened by name.
  LPMAPIFOLDER projects = OpenFolderByName(store_, "Projects");
  const std::string folder_id = EntryIdOf(projects);
  const std::string message_id = AddMessage(inbox_, "to move");
  // An entry list only points at its entries, so ids and bins must stay alive and unchanged until
  // CopyMessages returns.
  std::vector<std::string> ids{message_id};
  std::vector<SBinary> bins;
  ENTRYLIST list = MakeEntryList(ids, bins);
  ASSERT_EQ(inbox_->CopyMessages(&list, nullptr, projects, 0, nullptr, MESSAGE_MOVE), S_OK);
  // Waits for at least three events and then requires exactly three, so an extra one that has
  // already arrived fails the test.
  ASSERT_TRUE(WaitFor([&] { return sink.Events().size() >= 3; }, 1000));
  auto events = sink.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, static_cast<ULONG>(fnevObjectCreated));
  EXPECT_EQ(events[0].obj, static_cast<ULONG>(MAPI_FOLDER));
  EXPECT_EQ(events[0].id, folder_id);
  EXPECT_EQ(events[1].type, static_cast<ULONG>(fnevObjectCreated));  // the new message
  EXPECT_EQ(events[1].obj, static_cast<ULONG>(MAPI_MESSAGE));
  // The move is one event that carries both IDs. The sink also asked for deletions, so a move
  // reported as a creation and a deletion would not pass.
  EXPECT_EQ(events[2].type, static_cast<ULONG>(fnevObjectMoved));
  EXPECT_EQ(events[2].old_id, message_id);
  LPMESSAGE moved = Open(events[2].id);  // the message under its new entry ID
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(StringProp(moved, PR_SUBJECT), "to move");
  moved->Release();
  // Must come before the test returns, as the sink is a local variable and the store would
  // otherwise still hold a pointer to it.
  ASSERT_EQ(store_->Unadvise(conn), S_OK);
  projects->Release();
}

}  // namespace
