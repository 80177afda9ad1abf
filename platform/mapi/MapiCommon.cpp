// Pieces every stand-in MAPI object shares: interface identifiers, last-error details, the
// property calls over a property map, and property streams.
#include <algorithm>
#include <cstring>

#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/MapiObjects.h"

// Defines the interface identifiers and implements the parts that the MAPI objects have in common.
// Property calls work on a PropMap: a read picks its columns, passes them to BuildRow and gets a
// row back, while a write turns each accepted SPropValue into a Prop stored under its ID.
// ErrorState holds the text of the last failure until LastError copies it out for the caller.
// StreamObj edits a private copy of a property's bytes and gives them back through its commit
// callback, on Commit or at the latest on destruction. Several stream calls first ask MapiFaults
// whether a failure is armed for them.
#define ZB_MAPI_IID(name, n) const IID name = {0x00020300u + (n), 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}
// The identifiers differ in the first field alone: 0x0C for IID_IMAPIFolder gives 0x0002030C. A
// namespace-scope const is local to its file in C++ unless declared extern before, so the
// declarations in MapiCore.h must be visible here.
ZB_MAPI_IID(IID_IMAPISession, 0x00);
ZB_MAPI_IID(IID_IMAPITable, 0x01);
ZB_MAPI_IID(IID_IMAPIAdviseSink, 0x02);
ZB_MAPI_IID(IID_IMAPIProp, 0x03);
ZB_MAPI_IID(IID_IMAPIStatus, 0x05);
ZB_MAPI_IID(IID_IMsgStore, 0x06);
ZB_MAPI_IID(IID_IMessage, 0x07);
ZB_MAPI_IID(IID_IAttachment, 0x08);
ZB_MAPI_IID(IID_IAddrBook, 0x09);
ZB_MAPI_IID(IID_IMailUser, 0x0A);
ZB_MAPI_IID(IID_IMAPIContainer, 0x0B);
ZB_MAPI_IID(IID_IMAPIFolder, 0x0C);
ZB_MAPI_IID(IID_IABContainer, 0x0D);
ZB_MAPI_IID(IID_IDistList, 0x0E);
ZB_MAPI_IID(IID_IMAPIProgress, 0x1F);
ZB_MAPI_IID(IID_IProfAdmin, 0x1C);
ZB_MAPI_IID(IID_IMsgServiceAdmin, 0x1D);
#undef ZB_MAPI_IID

namespace platform {

// Hands hr back so a caller can record and return in one statement. The low-level code is reset,
// or a code from an earlier Fault would appear beside the new text.
HRESULT ErrorState::Report(HRESULT hr, const std::string& text, const std::string& component) {
  text_ = text;
  component_ = component;
  low_level_ = 0;
  return hr;
}

// S_OK means no fault was armed, and the details of an earlier failure then stay as they are.
HRESULT ErrorState::Fault(const char* method) {
  auto f = MapiFaults::Hit(method);
  if (!f) return S_OK;
  text_ = f->error;
  component_ = f->component;
  low_level_ = f->low_level;
  return f->hr;
}

// The hr argument is not compared with the recorded failure; it is just passed on in ulContext.
// With nothing recorded the result is S_OK and a null *out, so callers must test the pointer too.
HRESULT ErrorState::LastError(HRESULT hr, ULONG flags, LPMAPIERROR* out) {
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  if (flags & MAPI_UNICODE) return MAPI_E_BAD_CHARWIDTH;
  if (text_.empty() && component_.empty()) return S_OK;
  void* buf = nullptr;
  if (FAILED(MAPIAllocateBuffer(sizeof(MAPIERROR), &buf))) return MAPI_E_NOT_ENOUGH_MEMORY;
  auto* e = static_cast<LPMAPIERROR>(buf);
  e->ulVersion = MAPI_ERROR_VERSION;
  // Both strings are chained to buf, so one MAPIFreeBuffer on the returned structure releases
  // everything.
  auto copy = [&](const std::string& s) {
    void* p = nullptr;
    MAPIAllocateMore(static_cast<ULONG>(s.size() + 1), buf, &p);
    std::memcpy(p, s.c_str(), s.size() + 1);
    return static_cast<LPSTR>(p);
  };
  e->lpszError = copy(text_);
  e->lpszComponent = copy(component_);
  e->ulLowLevelError = low_level_;
  e->ulContext = static_cast<ULONG>(hr);
  *out = e;
  return S_OK;
}

namespace {
const unsigned char kOneOffUid[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                      0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
}  // namespace

// Layout: 4 zero bytes, the 16-byte UID, 4 more zero bytes, then three NUL-terminated strings from
// offset 24. Strings of 3, 4 and 10 characters give 24 + 4 + 5 + 11 = 44 bytes. DecodeOneOff
// relies on these offsets.
std::string OneOffEntryId(const std::string& name, const std::string& type, const std::string& address) {
  std::string id(4, '\0');
  id.append(reinterpret_cast<const char*>(kOneOffUid), 16);
  id += std::string("\0\0\0\0", 4);
  id += name + '\0' + type + '\0' + address + '\0';
  return id;
}

bool DecodeOneOff(const std::string& eid, std::string& name, std::string& type, std::string& address) {
  // The length test comes first because compare throws when its start lies past the end of the
  // string.
  if (eid.size() < 24 || eid.compare(4, 16, reinterpret_cast<const char*>(kOneOffUid), 16) != 0) return false;
  std::vector<std::string> parts;
  size_t pos = 24;
  while (parts.size() < 3) {
    size_t end = eid.find('\0', pos);
    // A missing terminator rejects the whole ID. The outputs are assigned after all three parts
    // are found, so a failure leaves them untouched.
    if (end == std::string::npos) return false;
    parts.push_back(eid.substr(pos, end - pos));
    pos = end + 1;
  }
  name = parts[0];
  type = parts[1];
  address = parts[2];
  return true;
}

std::string BinOf(const SBinary& b) {
  return b.lpb ? std::string(reinterpret_cast<const char*>(b.lpb), b.cb) : std::string();
}

// Without MAPI_UNICODE (the stand-in's callers are 8-bit) text kept in Unicode is listed and
// returned in its 8-bit form.
static ULONG AnsiTag(ULONG tag) {
  const ULONG type = PROP_TYPE(tag);
  // The multi-value bit is masked off for the test and put back afterwards: 0x3001001F becomes
  // 0x3001001E, and type 0x101F becomes 0x101E.
  return (type & ~MV_FLAG) == PT_UNICODE ? CHANGE_PROP_TYPE(tag, (type & MV_FLAG) | PT_STRING8) : tag;
}

bool AsksForAny(const SPropTagArray* wanted, std::initializer_list<ULONG> tags) {
  // A null list means every property, so it asks for any tag. Otherwise IDs are compared without
  // types, and a PT_UNICODE request matches a PT_STRING8 tag.
  if (!wanted) return true;
  for (ULONG k = 0; k < wanted->cValues; ++k)
    for (ULONG tag : tags)
      if (PROP_ID(wanted->aulPropTag[k]) == PROP_ID(tag)) return true;
  return false;
}

HRESULT GetPropsFrom(const PropMap& props, LPSPropTagArray tags, ULONG* count, LPSPropValue* out, const PropMap* over) {
  if (!count || !out) return MAPI_E_INVALID_PARAMETER;
  std::vector<ULONG> columns;
  if (tags) {
    columns.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
  } else {
    // Both maps in property ID order, one column per ID, `over` winning.
    static const PropMap kNone;
    const PropMap& top = over ? *over : kNone;
    columns.reserve(props.size() + top.size());
    // A merge that needs both maps sorted by ID. With IDs 1 and 3 in props and 1 and 2 in over,
    // the columns are 1 from over, 2 from over, 3 from props.
    auto a = props.begin(), b = top.begin();
    while (a != props.end() || b != top.end()) {
      const Prop* p;
      if (b == top.end() || (a != props.end() && a->first < b->first)) {
        p = &(a++)->second;
      } else {
        if (a != props.end() && a->first == b->first) ++a;
        p = &(b++)->second;
      }
      // Objects have no value that fits a row. An object in `over` still hides the entry of the
      // same ID in props.
      if (p->Type() != PT_OBJECT) columns.push_back(AnsiTag(p->tag));
    }
  }
  ULONG missing = BuildRow(columns, props, out, over);
  *count = static_cast<ULONG>(columns.size());
  // The warning is a success code, so FAILED() does not catch it; the row is there and holds
  // errors for some columns.
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

HRESULT GetPropListFrom(const PropMap& props, LPSPropTagArray* out) {
  if (!out) return MAPI_E_INVALID_PARAMETER;
  void* buf = nullptr;
  MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(props.size() + 1)), &buf);
  auto* arr = static_cast<LPSPropTagArray>(buf);
  arr->cValues = 0;
  // cValues doubles as the write index and ends as the count. Unlike GetPropsFrom without tags,
  // this list includes PT_OBJECT properties.
  for (const auto& [id, p] : props) arr->aulPropTag[arr->cValues++] = AnsiTag(p.tag);
  *out = arr;
  return S_OK;
}

// Not all or nothing: refused values are collected as problems, the others are stored, and the
// result is S_OK either way. `computed` holds property IDs, not whole tags.
HRESULT ApplySetProps(PropMap& target, ULONG count, LPSPropValue values, const std::vector<ULONG>& computed,
                      LPSPropProblemArray* problems) {
  if (problems) *problems = nullptr;
  if (count && !values) return MAPI_E_INVALID_PARAMETER;
  std::vector<SPropProblem> found;
  for (ULONG k = 0; k < count; ++k) {
    const ULONG tag = values[k].ulPropTag;
    const ULONG type = PROP_TYPE(tag);
    if (type == PT_ERROR || type == PT_NULL) continue;  // placeholders of other calls' rows
    if (std::find(computed.begin(), computed.end(), PROP_ID(tag)) != computed.end() || type == PT_OBJECT ||
        type == PT_UNSPECIFIED) {
      found.push_back({k, tag, type == PT_UNSPECIFIED ? MAPI_E_INVALID_TYPE : MAPI_E_COMPUTED});
      continue;
    }
    Prop p = FromSPropValue(values[k]);
    // The map is keyed by ID, so a value replaces one of another type, and the later of two values
    // with the same ID wins.
    target[p.Id()] = std::move(p);
  }
  if (problems && !found.empty()) {
    void* buf = nullptr;
    MAPIAllocateBuffer(static_cast<ULONG>(offsetof(SPropProblemArray, aProblem) + found.size() * sizeof(SPropProblem)),
                       &buf);
    auto* arr = static_cast<LPSPropProblemArray>(buf);
    arr->cProblem = static_cast<ULONG>(found.size());
    std::copy(found.begin(), found.end(), arr->aProblem);
    *problems = arr;
  }
  return S_OK;
}

// ---- Streams --------------------------------------------------------------------------

StreamObj::StreamObj(std::string data, bool writable, CommitFn on_commit, IUnknown* owner)
    : data_(std::move(data)), writable_(writable), on_commit_(std::move(on_commit)), owner_(owner) {
  if (owner_) owner_->AddRef();
}

StreamObj::~StreamObj() {
  // A property stream that was written keeps what was written, committed or not.
  if (dirty_ && on_commit_) on_commit_(data_);
  if (owner_) owner_->Release();
}

HRESULT StreamObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IStream || riid == IID_ISequentialStream) {
    *ppv = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT StreamObj::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  if (auto f = MapiFaults::Hit("IStream::Read")) return f->hr;
  if (!pv && cb) return STG_E_INVALIDPOINTER;
  // A read at or past the end yields zero bytes and S_OK; the caller learns of the end from
  // *pcbRead. With 10 bytes, position 8 and cb 4, n is 2.
  const size_t n = pos_ >= data_.size() ? 0 : std::min<size_t>(cb, data_.size() - pos_);
  if (n) std::memcpy(pv, data_.data() + pos_, n);
  pos_ += n;
  if (pcbRead) *pcbRead = static_cast<ULONG>(n);
  return S_OK;
}

HRESULT StreamObj::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  if (auto f = MapiFaults::Hit("IStream::Write")) return f->hr;
  if (!writable_) return STG_E_ACCESSDENIED;
  if (!pv && cb) return STG_E_INVALIDPOINTER;
  // Seek may have left the position past the end; resize fills the gap with zeros. With 3 bytes,
  // position 5 and cb 2, the size becomes 7 and bytes 3 and 4 are zero.
  if (pos_ + cb > data_.size()) data_.resize(pos_ + cb);
  if (cb) std::memcpy(&data_[pos_], pv, cb);
  pos_ += cb;
  dirty_ = true;
  if (pcbWritten) *pcbWritten = cb;
  return S_OK;
}

HRESULT StreamObj::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newpos) {
  if (auto f = MapiFaults::Hit("IStream::Seek")) return f->hr;
  // An unknown origin gives -1 and is refused below. With 10 bytes, STREAM_SEEK_END and a move of
  // -4 lead to position 6.
  int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? static_cast<int64_t>(pos_)
               : origin == STREAM_SEEK_END ? static_cast<int64_t>(data_.size()) : -1;
  if (base < 0) return STG_E_INVALIDFUNCTION;
  const int64_t target = base + move.QuadPart;
  if (target < 0) return STG_E_INVALIDFUNCTION;
  pos_ = static_cast<size_t>(target);
  if (newpos) newpos->QuadPart = pos_;
  return S_OK;
}

HRESULT StreamObj::SetSize(ULARGE_INTEGER size) {
  if (!writable_) return STG_E_ACCESSDENIED;
  // Growing adds zero bytes. The position is not moved, even when the stream becomes shorter than
  // it.
  data_.resize(static_cast<size_t>(size.QuadPart));
  dirty_ = true;
  return S_OK;
}

HRESULT StreamObj::Commit(DWORD) {
  if (auto f = MapiFaults::Hit("IStream::Commit")) return f->hr;
  if (!writable_) return S_OK;
  HRESULT hr = on_commit_ ? on_commit_(data_) : S_OK;
  // After a failed commit dirty_ stays set, so the destructor calls the callback again.
  if (SUCCEEDED(hr)) dirty_ = false;
  return hr;
}

HRESULT StreamObj::Stat(STATSTG* st, DWORD flags) {
  if (auto f = MapiFaults::Hit("IStream::Stat")) return f->hr;
  if (!st) return STG_E_INVALIDPOINTER;
  std::memset(st, 0, sizeof(*st));
  st->type = STGTY_STREAM;
  st->cbSize.QuadPart = data_.size();
  st->grfMode = writable_ ? STGM_READWRITE : STGM_READ;
  // The name is allocated for the caller, who frees it with CoTaskMemFree; STATFLAG_NONAME avoids
  // that.
  if (!(flags & STATFLAG_NONAME)) st->pwcsName = CoTaskStrDup("");
  return S_OK;
}

HRESULT StreamObj::Clone(IStream** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  // The clone gets its own copy of the current bytes, is read-only and has no commit callback, so
  // it cannot change the property.
  auto* c = new StreamObj(data_, false, nullptr);
  c->pos_ = pos_;
  *out = c;
  return S_OK;
}

}  // namespace platform
