// Internet mail into a store through GMime: the MIME tree of each message is walked once for its
// body, RTF body and attachments; texts are kept in Unicode (the store gives 8-bit readers the
// code page's form). A message GMime cannot read is refused on its own. An mbox is written in
// batches of messages, each batch one transaction.
#include "platform/mapi/MailDelivery.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>

#include "platform/mapi/CodePage.h"
#include "platform/mapi/CompressedRtf.h"
#include "platform/mapi/MailHeaderBlock.h"
#include "platform/mapi/MailHeaders.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/MapiObjects.h"
#include "platform/mapi/Profiles.h"
#include "platform/mapi/StoreTxn.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

void InitGMime() { MailHeaders::InitMimeLibrary(); }

// Owns a GObject reference.
template <typename T>
struct GRef {
  T* p = nullptr;
  explicit GRef(T* v = nullptr) : p(v) {}
  ~GRef() {
    if (p) g_object_unref(p);
  }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
};

struct GFreeText {
  char* p;
  ~GFreeText() { g_free(p); }
};

// A text from GMime as UTF-8 (GMime hands out UTF-8, but 8-bit bytes of a header may pass
// through unconverted; those are read in the 8-bit code page).
std::string Utf8(const char* text) {
  if (!text) return "";
  return CodePage::IsValidUtf8(text) ? std::string(text) : CodePage::AnsiToUtf8(text);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

int64_t FileTimeOf(int64_t unix_seconds) { return (unix_seconds + 11644473600LL) * 10000000LL; }

// A date text (with the year as RFC 5322 reads it) as a FILETIME; FALSE when it is no date.
bool DateOf(const std::string& text, int64_t& out) {
  int64_t seconds = 0;
  if (MailHeaders::PlainDate(text, seconds)) {
    out = FileTimeOf(seconds);
    return true;
  }
  GDateTime* dt = g_mime_utils_header_decode_date(MailHeaders::NormalizeYear(text).c_str());
  if (!dt) return false;
  out = FileTimeOf(g_date_time_to_unix(dt));
  g_date_time_unref(dt);
  return true;
}

// The raw (still encoded and folded) value of a header; "" when the message has none.
std::string RawHeader(GMimeObject* obj, const char* name) {
  GMimeHeader* h = g_mime_header_list_get_header(g_mime_object_get_header_list(obj), name);
  const char* raw = h ? g_mime_header_get_raw_value(h) : nullptr;
  return raw ? raw : "";
}

int64_t FileTimeNow() {
  using namespace std::chrono;
  return FileTimeOf(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

std::string Header(GMimeObject* obj, const char* name) {
  const char* v = g_mime_object_get_header(obj, name);
  return v ? Trim(v) : "";
}

// Bytes of a leaf part with its transfer encoding undone.
std::string PartBytes(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return "";
  const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
  GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
  if (raw && encoding != GMIME_CONTENT_ENCODING_BASE64 && encoding != GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE &&
      encoding != GMIME_CONTENT_ENCODING_UUENCODE) {
    // Nothing to undo: the bytes are read as they are, without the streams GMime's copy builds.
    std::string out;
    const gint64 length = g_mime_stream_length(raw);
    if (length > 0) out.reserve(static_cast<size_t>(length));
    g_mime_stream_reset(raw);
    char buf[16384];
    for (ssize_t n; (n = g_mime_stream_read(raw, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    g_mime_stream_reset(raw);
    return out;
  }
  GRef<GMimeStream> mem(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, mem.p);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.p));
  return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : "";
}

// Whether GMime's reading of a text part's bytes as UTF-8 would give them back unchanged: plain
// ASCII in a charset that extends it, or valid UTF-8 with no charset named (nothing is
// converted then). Either way without NUL, where GMime's text would end.
bool ReadsAsItself(GMimePart* part, const std::string& bytes) {
  if (bytes.find('\0') != std::string::npos) return false;
  GMimeContentType* ct = g_mime_object_get_content_type(GMIME_OBJECT(part));
  const char* charset = ct ? g_mime_content_type_get_parameter(ct, "charset") : nullptr;
  if (!charset) return CodePage::IsValidUtf8(bytes);
  const std::string name = Upper(charset);
  return (name == "US-ASCII" || name == "UTF-8" || name == "ISO-8859-1") && CodePage::IsAscii(bytes);
}

// The text of a text part as UTF-8; a charset GMime does not know is read in the 8-bit code
// page rather than lost. Most parts read as themselves, which spares a charset converter each.
std::string PartText(GMimePart* part) {
  std::string bytes = PartBytes(part);
  if (GMIME_IS_TEXT_PART(part)) {
    if (ReadsAsItself(part, bytes)) return bytes;
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    if (text) {
      GFreeText hold{text};
      if (CodePage::IsValidUtf8(text)) return text;
    }
  }
  return CodePage::AnsiToUtf8(bytes);
}

std::string StripHtml(const std::string& html) {
  std::string out;
  bool in_tag = false;
  for (char c : html) {
    if (c == '<') in_tag = true;
    else if (c == '>') in_tag = false;
    else if (!in_tag) out += c;
  }
  return out;
}

struct Walk {
  std::string body, html, rtf;
  std::vector<AttachRecord> attachments;
  LONG next = 0;

  void AddAttachment(const std::string& name, const std::string& mime, const std::string& data) {
    AttachRecord a;
    a.num = next++;
    std::string file = name.empty() ? "attachment" + std::to_string(a.num + 1) : name;
    auto dot = file.rfind('.');
    a.props[PROP_ID(PR_ATTACH_METHOD)] = Prop::Long(PR_ATTACH_METHOD, ATTACH_BY_VALUE);
    a.props[PROP_ID(PR_ATTACH_LONG_FILENAME)] = Prop::Unicode(PR_ATTACH_LONG_FILENAME, file);
    a.props[PROP_ID(PR_ATTACH_FILENAME)] = Prop::Unicode(PR_ATTACH_FILENAME, ShortName(file));
    if (dot != std::string::npos) a.props[PROP_ID(PR_ATTACH_EXTENSION)] = Prop::Unicode(PR_ATTACH_EXTENSION, file.substr(dot));
    a.props[PROP_ID(PR_ATTACH_MIME_TAG)] = Prop::Unicode(PR_ATTACH_MIME_TAG, mime);
    a.props[PROP_ID(PR_ATTACH_SIZE)] = Prop::Long(PR_ATTACH_SIZE, static_cast<LONG>(std::min<size_t>(data.size(), 0x7FFFFFFF)));
    a.props[PROP_ID(PR_RENDERING_POSITION)] = Prop::Long(PR_RENDERING_POSITION, -1);
    a.props[PROP_ID(PR_ATTACH_DATA_BIN)] = Prop::Binary(PR_ATTACH_DATA_BIN, data);
    attachments.push_back(std::move(a));
  }

  // The 8.3 form of a file name, as a mail client fills PR_ATTACH_FILENAME.
  static std::string ShortName(const std::string& name) {
    auto dot = name.rfind('.');
    std::string stem = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto clean = [](std::string s, size_t n) {
      std::string out;
      for (char c : s)
        if (c != ' ' && c != '.' && out.size() < n) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return out;
    };
    std::string s = clean(stem, stem.size() > 8 ? 6 : 8);
    if (stem.size() > 8) s += "~1";
    ext = clean(ext, 3);
    return ext.empty() ? s : s + "." + ext;
  }

  void Visit(GMimeObject* obj) {
    if (!obj) return;
    if (GMIME_IS_MULTIPART(obj)) {
      GMimeMultipart* mp = GMIME_MULTIPART(obj);
      const int n = g_mime_multipart_get_count(mp);
      for (int k = 0; k < n; ++k) Visit(g_mime_multipart_get_part(mp, k));
      return;
    }
    if (GMIME_IS_MESSAGE_PART(obj)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(obj));
      std::string data;
      std::string name = "message.eml";
      if (inner) {
        GFreeText text{g_mime_object_to_string(GMIME_OBJECT(inner), nullptr)};
        if (text.p) data = text.p;
        std::string subject = MailHeaders::DecodeText(RawHeader(GMIME_OBJECT(inner), "Subject"));
        if (!subject.empty()) name = subject + ".eml";
      }
      AddAttachment(name, "message/rfc822", data);
      return;
    }
    if (!GMIME_IS_PART(obj)) return;
    GMimePart* part = GMIME_PART(obj);
    GMimeContentType* ct = g_mime_object_get_content_type(obj);
    const std::string type = ct ? Upper(std::string(g_mime_content_type_get_media_type(ct) ? g_mime_content_type_get_media_type(ct) : "") +
                                        "/" + (g_mime_content_type_get_media_subtype(ct) ? g_mime_content_type_get_media_subtype(ct) : ""))
                                : "TEXT/PLAIN";
    const char* disposition = g_mime_object_get_disposition(obj);
    const bool attachment = disposition && Upper(disposition) == "ATTACHMENT";
    const char* filename = g_mime_part_get_filename(part);
    if (!attachment && type == "TEXT/PLAIN" && !filename) {
      body += body.empty() ? PartText(part) : "\r\n" + PartText(part);
    } else if (!attachment && type == "TEXT/HTML" && html.empty() && !filename) {
      html = PartText(part);
    } else if (!attachment && (type == "TEXT/RTF" || type == "APPLICATION/RTF") && rtf.empty()) {
      rtf = PartBytes(part);
    } else {
      GFreeText mime{ct ? g_mime_content_type_get_mime_type(ct) : nullptr};  // ours to free
      AddAttachment(Utf8(filename), Utf8(mime.p), PartBytes(part));
    }
  }
};

// A one-off entry ID names its address in the 8-bit form.
std::string OneOff(const std::string& name, const std::string& addr) {
  return OneOffEntryId(CodePage::Utf8ToAnsi(name), "SMTP", CodePage::Utf8ToAnsi(addr));
}

void AddPeople(GMimeMessage* msg, GMimeAddressType kind, LONG type, MessageRecord& m, std::string& display) {
  InternetAddressList* list = g_mime_message_get_addresses(msg, kind);
  if (!list) return;
  std::vector<InternetAddressList*> lists{list};
  for (size_t l = 0; l < lists.size(); ++l) {
    const int n = internet_address_list_length(lists[l]);
    for (int k = 0; k < n; ++k) {
      InternetAddress* a = internet_address_list_get_address(lists[l], k);
      if (INTERNET_ADDRESS_IS_GROUP(a)) {
        lists.push_back(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)));
        continue;
      }
      if (!INTERNET_ADDRESS_IS_MAILBOX(a)) continue;
      const std::string addr = Utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
      std::string name = Utf8(internet_address_get_name(a));
      if (name.empty()) name = addr;
      PropMap r;
      r[PROP_ID(PR_DISPLAY_NAME)] = Prop::Unicode(PR_DISPLAY_NAME, name);
      r[PROP_ID(PR_ADDRTYPE)] = Prop::String(PR_ADDRTYPE, "SMTP");
      r[PROP_ID(PR_EMAIL_ADDRESS)] = Prop::Unicode(PR_EMAIL_ADDRESS, addr);
      r[PROP_ID(PR_RECIPIENT_TYPE)] = Prop::Long(PR_RECIPIENT_TYPE, type);
      r[PROP_ID(PR_ENTRYID)] = Prop::Binary(PR_ENTRYID, OneOff(name, addr));
      r[PROP_ID(PR_ROWID)] = Prop::Long(PR_ROWID, static_cast<LONG>(m.next_rowid++));
      m.recipients.push_back(std::move(r));
      display += display.empty() ? name : "; " + name;
    }
  }
}

// The time the message reached its last hop: the date of the topmost Received header.
bool ReceivedTime(GMimeObject* obj, int64_t& out) {
  const std::string received = RawHeader(obj, "Received");
  const size_t semi = received.rfind(';');
  return semi != std::string::npos && DateOf(received.substr(semi + 1), out);
}

// The first mailbox of From: GMime's reading, into groups, else the raw text's first address.
bool Sender(GMimeMessage* msg, std::string& name, std::string& addr) {
  InternetAddressList* list = g_mime_message_get_from(msg);
  for (int depth = 0; list && depth < 8; ++depth) {
    if (internet_address_list_length(list) == 0) break;
    InternetAddress* a = internet_address_list_get_address(list, 0);
    if (INTERNET_ADDRESS_IS_GROUP(a)) {
      list = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a));
      continue;
    }
    if (!INTERNET_ADDRESS_IS_MAILBOX(a)) break;
    addr = Utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
    name = Utf8(internet_address_get_name(a));
    if (addr.find('@') != std::string::npos) return true;
    break;
  }
  return MailHeaders::FirstMailbox(RawHeader(GMIME_OBJECT(msg), "From"), name, addr);
}

// Everything the rules read of one parsed message.
void FillMessage(GMimeMessage* msg, size_t raw_size, bool read, MessageRecord& m) {
  GMimeObject* obj = GMIME_OBJECT(msg);
  auto set = [&](Prop p) { m.props[p.Id()] = std::move(p); };
  set(Prop::String(PR_MESSAGE_CLASS, "IPM.Note"));
  set(Prop::Unicode(PR_SUBJECT, MailHeaders::DecodeText(RawHeader(obj, "Subject"))));
  const std::string message_id = Trim(Utf8(g_mime_object_get_header(obj, "Message-ID")));
  if (!message_id.empty()) set(Prop::Unicode(PR_INTERNET_MESSAGE_ID, message_id));

  std::string name, addr;
  if (Sender(msg, name, addr)) {
    if (name.empty()) name = addr;
    set(Prop::Unicode(PR_SENDER_NAME, name));
    set(Prop::Unicode(PR_SENDER_EMAIL_ADDRESS, addr));
    set(Prop::String(PR_SENDER_ADDRTYPE, "SMTP"));
    set(Prop::Binary(PR_SENDER_ENTRYID, OneOff(name, addr)));
    set(Prop::Unicode(PR_SENT_REPRESENTING_NAME, name));
    set(Prop::Unicode(PR_SENT_REPRESENTING_EMAIL_ADDRESS, addr));
  }
  std::string to, cc, bcc;
  AddPeople(msg, GMIME_ADDRESS_TYPE_TO, MAPI_TO, m, to);
  AddPeople(msg, GMIME_ADDRESS_TYPE_CC, MAPI_CC, m, cc);
  AddPeople(msg, GMIME_ADDRESS_TYPE_BCC, MAPI_BCC, m, bcc);
  set(Prop::Unicode(PR_DISPLAY_TO, to));
  set(Prop::Unicode(PR_DISPLAY_CC, cc));
  set(Prop::Unicode(PR_DISPLAY_BCC, bcc));
  m.recipients_loaded = true;

  int64_t submit = FileTimeNow(), delivery = 0;
  DateOf(RawHeader(obj, "Date"), submit);
  if (!ReceivedTime(obj, delivery)) delivery = submit;
  set(Prop::Time(PR_CLIENT_SUBMIT_TIME, submit));
  set(Prop::Time(PR_MESSAGE_DELIVERY_TIME, delivery));

  Walk walk;
  walk.Visit(g_mime_message_get_mime_part(msg));
  std::string body = walk.body.empty() && !walk.html.empty() ? StripHtml(walk.html) : walk.body;
  set(Prop::Unicode(PR_BODY, body));
  if (!walk.rtf.empty()) {
    set(Prop::Binary(PR_RTF_COMPRESSED, RtfCompress(walk.rtf)));
    set(Prop::Bool(PR_RTF_IN_SYNC, true));
  }
  const bool has_attach = !walk.attachments.empty();
  m.attachments = std::move(walk.attachments);
  m.next_attach = walk.next;
  m.attachments_loaded = true;
  set(Prop::Bool(PR_HASATTACH, has_attach));

  // Importance: the Importance header, else X-Priority (1-2 high, 4-5 low).
  LONG importance = 1;
  const std::string imp = Upper(Header(obj, "Importance")), prio = Header(obj, "X-Priority");
  if (imp == "HIGH") importance = 2;
  else if (imp == "LOW") importance = 0;
  else if (!prio.empty() && (prio[0] == '1' || prio[0] == '2')) importance = 2;
  else if (!prio.empty() && (prio[0] == '4' || prio[0] == '5')) importance = 0;
  set(Prop::Long(PR_IMPORTANCE, importance));
  const std::string sens = Upper(Header(obj, "Sensitivity"));
  set(Prop::Long(PR_SENSITIVITY, sens == "PERSONAL" ? 1 : sens == "PRIVATE" ? 2 : sens == "COMPANY-CONFIDENTIAL" ? 3 : 0));

  Prop categories;
  categories.tag = CHANGE_PROP_TYPE(kCategoriesTag, PT_MV_UNICODE);
  std::string keywords = RawHeader(obj, "Keywords");
  if (!keywords.empty()) {
    std::string all = MailHeaders::DecodeText(keywords) + ",";
    for (size_t start = 0, comma; (comma = all.find(',', start)) != std::string::npos; start = comma + 1) {
      std::string one = Trim(all.substr(start, comma - start));
      if (!one.empty()) categories.mv.push_back(one);
    }
  }
  if (!categories.mv.empty()) set(categories);
  const std::string flag = Header(obj, "X-Message-Flag");
  if (!flag.empty()) set(Prop::Unicode(kFlagRequestTag, MailHeaders::DecodeText(flag)));

  std::string header_text = MailHeaderBlock::Of(msg);
  constexpr size_t kMaxHeaders = 1 << 20;  // a hostile header block is kept in part
  if (header_text.size() > kMaxHeaders) {
    header_text.resize(kMaxHeaders);
    while (!header_text.empty() && (static_cast<unsigned char>(header_text.back()) & 0xC0) == 0x80) header_text.pop_back();
    if (!header_text.empty() && static_cast<unsigned char>(header_text.back()) >= 0xC0) header_text.pop_back();
  }
  set(Prop::Unicode(PR_TRANSPORT_MESSAGE_HEADERS, Utf8(header_text.c_str())));

  set(Prop::Long(PR_MESSAGE_SIZE, static_cast<LONG>(std::min<size_t>(raw_size, 0x7FFFFFFF))));
  // An mbox keeps the read state in its Status header.
  if (Header(obj, "Status").find('R') != std::string::npos) read = true;
  set(Prop::Long(PR_MESSAGE_FLAGS, (read ? MSGFLAG_READ : 0) | (has_attach ? MSGFLAG_HASATTACH : 0)));
}

// Parser options that note whether GMime found the message cut short.
struct CutWatch {
  GMimeParserOptions* options = g_mime_parser_options_new();
  bool cut = false;
  CutWatch() {
    g_mime_parser_options_set_warning_callback(
        options,
        [](gint64, GMimeParserWarning warning, const gchar*, gpointer self) {
          if (warning == GMIME_WARN_TRUNCATED_MESSAGE) static_cast<CutWatch*>(self)->cut = true;
        },
        this);
  }
  ~CutWatch() { g_mime_parser_options_free(options); }
  CutWatch(const CutWatch&) = delete;
  CutWatch& operator=(const CutWatch&) = delete;
};

// Whether the last message of an mbox, from its "From " line at `start` to the end of the file,
// is cut short. Only the last one can be, so only it is parsed again with the watch: GMime
// parses more slowly when it has someone to warn.
bool LastMessageCut(const fs::path& file, gint64 start) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  GRef<GMimeStream> stream(g_mime_stream_fs_new_with_bounds(fd, start, -1));  // owns fd
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
  g_mime_parser_set_format(parser.p, GMIME_FORMAT_MBOX);
  CutWatch watch;
  GRef<GMimeMessage> msg(g_mime_parser_construct_message(parser.p, watch.options));
  return watch.cut;
}

// The problem line of messages not tried because the store had failed: `what` names them.
std::string UnreachedLine(const std::string& what, int count) {
  return what + ": not delivered; the message store had failed before " + (count == 1 ? "it." : "them.");
}

std::string CutLine(const std::string& origin) {
  return origin + ": the message is cut short (the file ends inside it); it was delivered as far as it goes.";
}

// The first few non-blank bytes of a file from `offset` on; "" when only blanks follow.
std::string RestStart(const fs::path& file, gint64 offset) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(offset);
  std::string out;
  for (char c; out.size() < 5 && in.get(c);)
    if (!out.empty() || (c != ' ' && c != '\t' && c != '\r' && c != '\n')) out += c;
  return out;
}

bool StartsWithFrom(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[5] = {};
  in.read(head, 5);
  return in.gcount() == 5 && std::string(head, 5) == "From ";
}

}  // namespace

HRESULT MailDelivery::OpenTarget(const std::string& profile, const std::string& store, const std::string& folder,
                                 std::unique_ptr<MailDelivery>& out, std::string* error) {
  auto fail = [&](HRESULT hr, const std::string& text) {
    if (error) *error = text;
    return hr;
  };
  ProfileInfo info;
  const std::string name = profile.empty() ? Profiles::DefaultProfile() : profile;
  if (name.empty() || !Profiles::Load(name, info)) return fail(MAPI_E_NOT_FOUND, "There is no mail profile '" + name + "'.");
  const ProfileStoreInfo* target = nullptr;
  for (const auto& s : info.stores)
    if (store.empty() ? s.is_default : Upper(s.display_name) == Upper(store)) target = &s;
  if (!target) return fail(MAPI_E_NOT_FOUND, "The profile '" + info.name + "' has no message store '" + store + "'.");
  StoreObj* obj = nullptr;
  std::string why;
  HRESULT hr = OpenProfileStore(*target, true, &obj, &why);
  if (FAILED(hr)) return fail(hr, "The message store '" + target->display_name + "' could not be opened. " + why);
  std::shared_ptr<StoreDb> db = obj->Db();
  obj->Release();

  int64_t id = db->DefaultFolder("inbox");
  if (!folder.empty()) {
    id = kIpmSubtree;
    std::string rest = folder;
    std::replace(rest.begin(), rest.end(), '/', '\\');
    rest += '\\';
    for (size_t start = 0, sep; (sep = rest.find('\\', start)) != std::string::npos; start = sep + 1) {
      const std::string part = rest.substr(start, sep - start);
      if (part.empty()) continue;
      std::vector<FolderRecord> kids;
      if (FAILED(hr = db->ListChildren(id, kids))) return fail(hr, db->LastError());
      int64_t found = 0;
      for (const auto& k : kids) {
        auto n = k.props.find(PROP_ID(PR_DISPLAY_NAME));
        if (n != k.props.end() && Upper(n->second.s) == Upper(part)) found = k.id;
      }
      if (!found) return fail(MAPI_E_NOT_FOUND, "The message store '" + target->display_name + "' has no folder '" + folder + "'.");
      id = found;
    }
  }
  out = std::make_unique<MailDelivery>(std::move(db), id);
  return S_OK;
}

HRESULT MailDelivery::Save(MessageRecord& m, const std::string& origin, DeliveryResult& result) {
  auto refuse = [&](HRESULT hr) {
    ++result.refused;
    result.problems.push_back(origin + ": the message store refused the message: " + db_->LastError());
    store_failure_ = hr;
    return hr;
  };
  // The look for the message and its saving are one transaction (an mbox's batch, when one is
  // open), so that of two deliveries of one message at once, one finds the other's.
  std::lock_guard<std::recursive_mutex> lock(db_->Mutex());
  StoreTxn txn(*db_);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return refuse(hr);
  if (!keep_duplicates_) {
    auto id = m.props.find(PROP_ID(PR_INTERNET_MESSAGE_ID));
    auto size = m.props.find(PROP_ID(PR_MESSAGE_SIZE));
    bool found = false;
    if (id != m.props.end() && size != m.props.end() &&
        SUCCEEDED(db_->HasMessageWithId(folder_, id->second.s, size->second.i, found)) && found) {
      ++result.skipped;
      txn.Commit();  // ignored on purpose: nothing was written
      return S_OK;
    }
  }
  MapiFaults::Hold("StoreDb::Checked");
  if (FAILED(hr = db_->SaveNewMail(m)) || FAILED(hr = txn.Commit())) return refuse(hr);
  ++result.delivered;
  return S_OK;
}

HRESULT MailDelivery::DeliverText(const std::string& text, const std::string& origin, bool read, DeliveryResult& result) {
  if (FAILED(store_failure_)) {
    ++result.not_reached;
    result.problems.push_back(UnreachedLine(origin, 1));
    return store_failure_;
  }
  InitGMime();
  GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
  CutWatch watch;
  GRef<GMimeMessage> msg(g_mime_parser_construct_message(parser.p, watch.options));
  if (!msg.p) {
    ++result.refused;
    result.problems.push_back(origin + ": not a mail message; it was not delivered.");
    return S_OK;
  }
  MessageRecord m;
  m.folder = folder_;
  FillMessage(msg.p, text.size(), read, m);
  const int before = result.delivered;
  HRESULT hr = Save(m, origin, result);
  if (watch.cut && result.delivered > before) {
    ++result.truncated;
    result.problems.push_back(CutLine(origin));
  }
  return hr;
}

HRESULT MailDelivery::DeliverFile(const fs::path& file, bool read, DeliveryResult& result) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ++result.refused;
    result.problems.push_back(file.string() + ": the file could not be read.");
    return MAPI_E_NOT_FOUND;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (Trim(text).empty()) {
    ++result.refused;
    result.problems.push_back(file.string() + ": the file is empty.");
    return S_OK;
  }
  return DeliverText(text, file.string(), read, result);
}

HRESULT MailDelivery::DeliverMbox(const fs::path& file, DeliveryResult& result) {
  InitGMime();
  // GMime reads the file through a stream (a large mbox is never held whole) and finds the
  // "From " separators itself.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ++result.refused;
    result.problems.push_back(file.string() + ": the file could not be read.");
    return MAPI_E_NOT_FOUND;
  }
  struct stat st {};
  ::fstat(fd, &st);
  const uint64_t total = static_cast<uint64_t>(st.st_size);
  char last = '\n';
  if (total > 0) ::pread(fd, &last, 1, static_cast<off_t>(total - 1));
  GRef<GMimeStream> stream(g_mime_stream_fs_new(fd));  // owns fd
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
  g_mime_parser_set_format(parser.p, GMIME_FORMAT_MBOX);

  // Messages are committed in batches: one transaction per message costs most of the time of a
  // delivery. A batch ends after a quarter of a second, so other readers see the mail soon, and
  // holds the store's lock, so no other thread's change joins it.
  using Clock = std::chrono::steady_clock;
  constexpr auto kBatchTime = std::chrono::milliseconds(250);
  std::unique_lock<std::recursive_mutex> lock(db_->Mutex(), std::defer_lock);
  int in_batch = 0, batch_first = 0;  // messages saved in the open batch, the number of its first
  std::string cut_origin;             // the cut message of the open batch, named once it is kept
  Clock::time_point batch_start;
  // A store that fails takes the open batch with it: those messages are refused too.
  auto lose_batch = [&](const std::string& text) {
    result.delivered -= in_batch;
    result.refused += in_batch;
    if (in_batch) result.problems.push_back(file.string() + ": " + text);
    in_batch = 0;
    cut_origin.clear();
    lock.unlock();
  };
  auto since = [&] { return std::to_string(in_batch) + " messages delivered since message " + std::to_string(batch_first); };
  auto end_batch = [&]() -> HRESULT {
    if (!lock.owns_lock()) return S_OK;
    HRESULT hr = db_->Commit();
    if (FAILED(hr)) {
      store_failure_ = hr;
      lose_batch("the message store could not save the " + since() + ": " + db_->LastError());
    } else {
      if (!cut_origin.empty()) {
        ++result.truncated;
        result.problems.push_back(CutLine(cut_origin));
      }
      in_batch = 0;
      cut_origin.clear();
      lock.unlock();
    }
    if (progress_) progress_(static_cast<uint64_t>(std::max<gint64>(0, g_mime_parser_tell(parser.p))), total, result.delivered);
    return hr;
  };

  // After a failure of the store the rest of the file is only read, to count and name it.
  int unreached = 0, first_unreached = 0, last_unreached = 0;
  for (int number = 1; !g_mime_parser_eos(parser.p); ++number) {
    const gint64 before = g_mime_parser_tell(parser.p);
    GRef<GMimeMessage> msg(g_mime_parser_construct_message(parser.p, nullptr));
    const std::string origin = file.string() + ", message " + std::to_string(number);
    if (!msg.p) {
      const std::string rest = RestStart(file, before);
      // Only the end of the file, or the unreadable tail of a message cut off in the middle.
      if (rest.empty() || (rest.compare(0, 5, "From ") != 0 && g_mime_parser_eos(parser.p))) break;
      if (g_mime_parser_tell(parser.p) <= before) {
        // Nothing more can be read: the rest of the file is not in mbox form.
        ++result.refused;
        result.problems.push_back(origin + ": the rest of the file is not a mail message; it was not delivered.");
        break;
      }
      ++result.refused;
      result.problems.push_back(origin + ": not a mail message; it was not delivered.");
      continue;
    }
    if (FAILED(store_failure_)) {
      ++result.not_reached;
      if (!unreached++) first_unreached = number;
      last_unreached = number;
      continue;
    }
    const gint64 start = g_mime_parser_get_mbox_marker_offset(parser.p);
    const gint64 end = g_mime_parser_tell(parser.p);
    // Only the last message can be cut off by the end of the file: it is when the file does not
    // end with a line end (as an mbox does) or a part of it never closes. An earlier message
    // with an unclosed part is only broken; the next message's separator ends it.
    const bool cut = g_mime_parser_eos(parser.p) && (last != '\n' || LastMessageCut(file, start));
    MessageRecord m;
    m.folder = folder_;
    FillMessage(msg.p, end > start ? static_cast<size_t>(end - start) : 0, false, m);
    if (!lock.owns_lock()) {
      lock.lock();
      if (FAILED(store_failure_ = db_->Begin())) {
        lock.unlock();
        ++result.refused;
        result.problems.push_back(origin + ": the message store refused the message: " + db_->LastError());
        continue;
      }
      batch_start = Clock::now();
    }
    const int delivered = result.delivered;
    if (FAILED(Save(m, origin, result))) {
      // The store rolled the whole batch back.
      lose_batch("the " + since() + " were not saved either.");
      continue;
    }
    if (result.delivered > delivered) {
      if (!in_batch++) batch_first = number;
      if (cut) cut_origin = origin;
    }
    if (Clock::now() - batch_start >= kBatchTime) end_batch();
  }
  end_batch();
  if (unreached) {
    result.problems.push_back(UnreachedLine(file.string() + (unreached == 1 ? ", message " + std::to_string(first_unreached)
                                                                          : ", messages " + std::to_string(first_unreached) +
                                                                                " to " + std::to_string(last_unreached)),
                                            unreached));
  }
  return store_failure_;
}

HRESULT MailDelivery::DeliverMaildir(const fs::path& dir, DeliveryResult& result) {
  // After a failure of the store the rest is counted and named by its first file.
  int unreached = 0;
  std::string first_unreached;
  for (const char* sub : {"new", "cur"}) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir / sub, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      // Maildir flags follow ":2," in the name; "S" means seen.
      const std::string name = f.filename().string();
      const auto info = name.find(":2,");
      const bool read = info != std::string::npos && name.find('S', info) != std::string::npos;
      if (FAILED(store_failure_)) {
        if (!unreached++) first_unreached = f.string();
        continue;
      }
      DeliverFile(f, read, result);
    }
  }
  if (unreached) {
    result.not_reached += unreached;
    result.problems.push_back(UnreachedLine(
        dir.string() + (unreached == 1 ? ", message " : ", " + std::to_string(unreached) + " messages from ") +
            first_unreached + (unreached == 1 ? "" : " on"),
        unreached));
  }
  return store_failure_;
}

HRESULT MailDelivery::DeliverPath(const fs::path& source, DeliveryResult& result) {
  std::error_code ec;
  if (fs::is_directory(source, ec)) {
    if (fs::is_directory(source / "cur", ec) || fs::is_directory(source / "new", ec)) return DeliverMaildir(source, result);
    ++result.refused;
    result.problems.push_back(source.string() + ": the folder is not a Maildir (it has no \"cur\" or \"new\").");
    return MAPI_E_INVALID_PARAMETER;
  }
  if (!fs::exists(source, ec)) {
    ++result.refused;
    result.problems.push_back(source.string() + ": there is no such file.");
    return MAPI_E_NOT_FOUND;
  }
  return StartsWithFrom(source) ? DeliverMbox(source, result) : DeliverFile(source, false, result);
}

}  // namespace platform
