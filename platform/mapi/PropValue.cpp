// Conversions, byte form, comparison and restriction evaluation of owned property values.
#include "platform/mapi/PropValue.h"

#include <algorithm>
#include <cstring>

#include "platform/mapi/CodePage.h"
#include "platform/mapi/MapiCore.h"

namespace platform {

// The makers below replace the type part of the tag and keep its id, so a caller may pass a tag of
// any type. Integers, booleans, times and error codes share `i`; text and bytes share `s`.
Prop Prop::Long(ULONG tag, LONG v) {
  Prop p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_LONG);
  p.i = v;
  return p;
}
Prop Prop::Bool(ULONG tag, bool v) {
  Prop p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_BOOLEAN);
  p.i = v ? 1 : 0;
  return p;
}
Prop Prop::String(ULONG tag, std::string v) {
  Prop p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_STRING8);
  p.s = std::move(v);
  return p;
}
Prop Prop::Binary(ULONG tag, std::string bytes) {
  Prop p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_BINARY);
  p.s = std::move(bytes);
  return p;
}
// Holds the two halves of a FILETIME as one 64-bit number; FillValue splits it again.
Prop Prop::Time(ULONG tag, int64_t filetime) {
  Prop p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_SYSTIME);
  p.i = filetime;
  return p;
}
Prop Prop::Error(ULONG tag, SCODE code) {
  Prop p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_ERROR);
  p.i = code;
  return p;
}

namespace {

// Gives numbers, times and GUIDs the form of byte strings, so that they fit the same `s` and `mv`
// fields as text. FromRaw is the way back.
template <typename T>
std::string RawBytes(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof(T));
}

// Input that is too short leaves the remaining bytes zero, and longer input is cut. Copying avoids
// reading through a pointer that may not be aligned for T.
template <typename T>
T FromRaw(const std::string& s) {
  T v{};
  std::memcpy(&v, s.data(), std::min(sizeof(T), s.size()));
  return v;
}

// Where one value's text, bytes and lists go: the room reserved behind a row's values while it
// lasts (a row is then one block, as MAPI hands it out), else blocks chained to the row's root.
class ValueSpace {
 public:
  // Without `room` each Take becomes an allocation chained to `root`.
  explicit ValueSpace(void* root, char* room = nullptr, size_t size = 0) : root_(root), next_(room), left_(size) {}

  // Cuts pieces off the front of the reserved room: with 24 bytes left, Take(5) uses 8 and leaves
  // 16. A piece that does not fit is allocated separately and chained to the root, so too small a
  // room costs an allocation and nothing else, and freeing the root releases both kinds.
  void* Take(size_t n) {
    const size_t rounded = Rounded(n);
    if (next_ != nullptr && rounded <= left_) {
      void* p = next_;
      next_ += rounded;
      left_ -= rounded;
      return p;
    }
    void* p = nullptr;
    MAPIAllocateMore(static_cast<ULONG>(n), root_, &p);
    return p;
  }

  // Pieces stay 8-byte aligned for the lists of numbers, times and pointers.
  static size_t Rounded(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

 private:
  void* root_;
  char* next_;
  size_t left_;
};

// `s` may hold zeros inside; they are copied too, but a reader of the C string stops at the first
// one.
char* CopyText(const std::string& s, ValueSpace& space) {
  auto* p = static_cast<char*>(space.Take(s.size() + 1));
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = 0;
  return p;
}

// Text is kept as UTF-8 and becomes UTF-16 here. The plain copy relies on WCHAR being as wide as
// char16_t.
WCHAR* CopyWide(const std::string& utf8, ValueSpace& space) {
  const std::u16string w = CodePage::Utf8ToWide(utf8);
  auto* buf = static_cast<WCHAR*>(space.Take((w.size() + 1) * sizeof(WCHAR)));
  std::memcpy(buf, w.data(), w.size() * sizeof(WCHAR));
  buf[w.size()] = 0;
  return buf;
}

// The room a value takes behind the values as ValueSpace hands it out; for Unicode text an
// upper bound (a UTF-16 unit per UTF-8 byte).
size_t RoomFor(const Prop& p) {
  size_t room = 0;
  // Each piece is rounded by itself, as Take does. Two 3-byte pieces need 16 bytes, while rounding
  // their sum of 6 would reserve just 8.
  auto add = [&](size_t n) { room += ValueSpace::Rounded(n); };
  switch (p.Type()) {
    case PT_STRING8: add(p.s.size() + 1); break;
    case PT_UNICODE: add((p.s.size() + 1) * sizeof(WCHAR)); break;
    case PT_BINARY: add(p.s.size()); break;
    case PT_CLSID: add(sizeof(GUID)); break;
    case PT_MV_STRING8:
      // The pieces must be the ones FillValue takes for this type: one array of pointers and then
      // one piece for each string. A change in one function needs the same change in the other.
      add(p.mv.size() * sizeof(LPSTR));
      for (const auto& e : p.mv) add(e.size() + 1);
      break;
    case PT_MV_UNICODE:
      add(p.mv.size() * sizeof(LPWSTR));
      for (const auto& e : p.mv) add((e.size() + 1) * sizeof(WCHAR));
      break;
    case PT_MV_BINARY:
      add(p.mv.size() * sizeof(SBinary));
      for (const auto& e : p.mv) add(e.size());
      break;
    case PT_MV_LONG: add(p.mv.size() * sizeof(LONG)); break;
    case PT_MV_SYSTIME: add(p.mv.size() * sizeof(FILETIME)); break;
    // The remaining types lie inside the SPropValue itself and need no room behind it.
    default: break;
  }
  return room;
}

// True for single and multi-valued text alike, since the multi-value flag is masked off.
bool IsText(ULONG type) { return (type & ~MV_FLAG) == PT_STRING8 || (type & ~MV_FLAG) == PT_UNICODE; }

// A text value as UTF-8 whatever its width.
std::string Utf8Of(ULONG type, const std::string& s) {
  // `s` holds code page text under PT_STRING8 and UTF-8 under PT_UNICODE, so just the first needs
  // converting.
  return (type & ~MV_FLAG) == PT_STRING8 ? CodePage::AnsiToUtf8(s) : s;
}

}  // namespace

Prop Prop::Unicode(ULONG tag, std::string utf8) {
  Prop p;
  p.tag = CHANGE_PROP_TYPE(tag, PT_UNICODE);
  p.s = std::move(utf8);
  return p;
}

// Gives a copy tagged with `want_type`. The content changes when both types are text and they
// differ; in the other cases the tag alone is replaced.
Prop ConvertText(const Prop& p, ULONG want_type) {
  Prop out = p;
  out.tag = CHANGE_PROP_TYPE(p.tag, want_type);
  if (want_type == p.Type() || !IsText(p.Type()) || !IsText(want_type)) return out;
  const bool to_ansi = (want_type & ~MV_FLAG) == PT_STRING8;
  auto convert = [&](const std::string& s) { return to_ansi ? CodePage::Utf8ToAnsi(s) : CodePage::AnsiToUtf8(s); };
  // Both the single text and the list are converted, which serves single and multi-valued
  // properties without telling them apart.
  out.s = convert(p.s);
  for (auto& e : out.mv) e = convert(e);
  return out;
}

// Makes an owned copy: text, bytes and lists are copied out, so the source may be freed
// afterwards. The tag is kept as it is, and its type decides which union member is read.
Prop FromSPropValue(const SPropValue& v) {
  Prop p;
  p.tag = v.ulPropTag;
  const ULONG type = PROP_TYPE(v.ulPropTag);
  switch (type) {
    case PT_I2: p.i = v.Value.i; break;
    case PT_LONG: p.i = v.Value.l; break;
    case PT_BOOLEAN: p.i = v.Value.b ? 1 : 0; break;
    case PT_ERROR: p.i = v.Value.err; break;
    case PT_I8: case PT_CURRENCY: p.i = v.Value.li.QuadPart; break;
    case PT_SYSTIME:
      // The high half is widened before the shift, or its bits would be lost: high 1 and low 2
      // give 4294967298.
      p.i = static_cast<int64_t>((static_cast<uint64_t>(v.Value.ft.dwHighDateTime) << 32) | v.Value.ft.dwLowDateTime);
      break;
    case PT_R4: p.d = v.Value.flt; break;
    case PT_DOUBLE: case PT_APPTIME: p.d = v.Value.dbl; break;
    case PT_STRING8: p.s = v.Value.lpszA ? v.Value.lpszA : ""; break;
    case PT_UNICODE: p.s = CodePage::WideToUtf8(v.Value.lpszW); break;
    case PT_BINARY:
      // A null pointer yields an empty value whatever the count says.
      if (v.Value.bin.lpb) p.s.assign(reinterpret_cast<const char*>(v.Value.bin.lpb), v.Value.bin.cb);
      break;
    case PT_CLSID:
      if (v.Value.lpguid) p.s = RawBytes(*v.Value.lpguid);
      break;
    case PT_MV_STRING8:
      for (ULONG k = 0; k < v.Value.MVszA.cValues; ++k)
        p.mv.push_back(v.Value.MVszA.lppszA[k] ? v.Value.MVszA.lppszA[k] : "");
      break;
    case PT_MV_UNICODE:
      for (ULONG k = 0; k < v.Value.MVszW.cValues; ++k) p.mv.push_back(CodePage::WideToUtf8(v.Value.MVszW.lppszW[k]));
      break;
    case PT_MV_BINARY:
      for (ULONG k = 0; k < v.Value.MVbin.cValues; ++k) {
        const SBinary& b = v.Value.MVbin.lpbin[k];
        // An element without data still takes its place in the list, so the number of values and
        // their positions are kept.
        p.mv.emplace_back(b.lpb ? std::string(reinterpret_cast<const char*>(b.lpb), b.cb) : std::string());
      }
      break;
    case PT_MV_LONG:
      // Each number becomes a 4-byte string in `mv`; FillValue turns it back with FromRaw.
      for (ULONG k = 0; k < v.Value.MVl.cValues; ++k) p.mv.push_back(RawBytes(v.Value.MVl.lpl[k]));
      break;
    case PT_MV_SYSTIME:
      for (ULONG k = 0; k < v.Value.MVft.cValues; ++k) p.mv.push_back(RawBytes(v.Value.MVft.lpft[k]));
      break;
    // Types not listed keep the 64 bits of the union as they stand, and FillValue puts the same
    // bits back.
    default: p.i = v.Value.li.QuadPart; break;
  }
  return p;
}

namespace {

// The counterpart of FromSPropValue. It writes the type that the tag names and does not change the
// width of text for a reader, so callers convert first. The pieces it takes from `space` must
// agree with RoomFor.
void FillValue(const Prop& p, SPropValue* out, ValueSpace& space) {
  // Union members differ in size; clearing first leaves no stray bytes behind a short one such as
  // a boolean.
  std::memset(out, 0, sizeof(*out));
  out->ulPropTag = p.tag;
  switch (p.Type()) {
    case PT_I2: out->Value.i = static_cast<SHORT>(p.i); break;
    case PT_LONG: out->Value.l = static_cast<LONG>(p.i); break;
    case PT_BOOLEAN: out->Value.b = p.i ? 1 : 0; break;
    case PT_ERROR: out->Value.err = static_cast<SCODE>(p.i); break;
    case PT_I8: case PT_CURRENCY: out->Value.li.QuadPart = p.i; break;
    case PT_SYSTIME:
      // The reverse of the joining in FromSPropValue: 4294967298 gives low 2 and high 1.
      out->Value.ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(p.i) & 0xFFFFFFFFu);
      out->Value.ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(p.i) >> 32);
      break;
    case PT_R4: out->Value.flt = static_cast<float>(p.d); break;
    case PT_DOUBLE: case PT_APPTIME: out->Value.dbl = p.d; break;
    case PT_STRING8: out->Value.lpszA = CopyText(p.s, space); break;
    case PT_UNICODE: out->Value.lpszW = CopyWide(p.s, space); break;
    case PT_BINARY: {
      auto* b = static_cast<BYTE*>(space.Take(p.s.size()));
      std::memcpy(b, p.s.data(), p.s.size());
      out->Value.bin.cb = static_cast<ULONG>(p.s.size());
      out->Value.bin.lpb = b;
      break;
    }
    case PT_CLSID: {
      auto* g = static_cast<GUID*>(space.Take(sizeof(GUID)));
      *g = FromRaw<GUID>(p.s);
      out->Value.lpguid = g;
      break;
    }
    case PT_MV_STRING8: {
      // The array of pointers is one piece and each string another; all of them belong to the same
      // root and are freed with it.
      auto** list = static_cast<LPSTR*>(space.Take(p.mv.size() * sizeof(LPSTR)));
      for (size_t k = 0; k < p.mv.size(); ++k) list[k] = CopyText(p.mv[k], space);
      out->Value.MVszA.cValues = static_cast<ULONG>(p.mv.size());
      out->Value.MVszA.lppszA = list;
      break;
    }
    case PT_MV_UNICODE: {
      auto** list = static_cast<LPWSTR*>(space.Take(p.mv.size() * sizeof(LPWSTR)));
      for (size_t k = 0; k < p.mv.size(); ++k) list[k] = CopyWide(p.mv[k], space);
      out->Value.MVszW.cValues = static_cast<ULONG>(p.mv.size());
      out->Value.MVszW.lppszW = list;
      break;
    }
    case PT_MV_BINARY: {
      auto* list = static_cast<SBinary*>(space.Take(p.mv.size() * sizeof(SBinary)));
      for (size_t k = 0; k < p.mv.size(); ++k) {
        // Each element gets bytes of its own, and its count is kept beside the pointer because
        // binary data has no terminator.
        auto* b = static_cast<BYTE*>(space.Take(p.mv[k].size()));
        std::memcpy(b, p.mv[k].data(), p.mv[k].size());
        list[k].cb = static_cast<ULONG>(p.mv[k].size());
        list[k].lpb = b;
      }
      out->Value.MVbin.cValues = static_cast<ULONG>(p.mv.size());
      out->Value.MVbin.lpbin = list;
      break;
    }
    case PT_MV_LONG: {
      auto* list = static_cast<LONG*>(space.Take(p.mv.size() * sizeof(LONG)));
      for (size_t k = 0; k < p.mv.size(); ++k) list[k] = FromRaw<LONG>(p.mv[k]);
      out->Value.MVl.cValues = static_cast<ULONG>(p.mv.size());
      out->Value.MVl.lpl = list;
      break;
    }
    case PT_MV_SYSTIME: {
      auto* list = static_cast<FILETIME*>(space.Take(p.mv.size() * sizeof(FILETIME)));
      for (size_t k = 0; k < p.mv.size(); ++k) list[k] = FromRaw<FILETIME>(p.mv[k]);
      out->Value.MVft.cValues = static_cast<ULONG>(p.mv.size());
      out->Value.MVft.lpft = list;
      break;
    }
    default: out->Value.li.QuadPart = p.i; break;
  }
}

}  // namespace

// There is no reserved room here, so text, bytes and lists are allocated one by one and chained to
// `root`. `root` must therefore be a block from MAPIAllocateBuffer, and it has to live as long as
// `out` is used.
void ToSPropValue(const Prop& p, SPropValue* out, void* root) {
  ValueSpace space(root);
  FillValue(p, out, space);
}

// The map is keyed by property id, so the type is checked afterwards: PT_UNSPECIFIED accepts what
// is there, and the two widths of text stand in for each other. Other type differences count as
// not found. The result points into the map and may have the other width, which the caller has to
// convert.
const Prop* FindProp(const PropMap& props, ULONG tag) {
  auto it = props.find(PROP_ID(tag));
  if (it == props.end()) return nullptr;
  const ULONG want = PROP_TYPE(tag);
  const ULONG have = it->second.Type();
  if (want == PT_UNSPECIFIED || want == have) return &it->second;
  if ((want == PT_STRING8 && have == PT_UNICODE) || (want == PT_UNICODE && have == PT_STRING8)) return &it->second;
  if ((want == PT_MV_STRING8 && have == PT_MV_UNICODE) || (want == PT_MV_UNICODE && have == PT_MV_STRING8))
    return &it->second;
  return nullptr;
}

// Works in two passes: the first finds each column's property and adds up the room, the second
// fills the values. The caller owns the one block returned in `out`, including all data its values
// point to.
ULONG BuildRow(const std::vector<ULONG>& columns, const PropMap& props, LPSPropValue* out, const PropMap* over) {
  // The values and their data in one block: the columns are looked up once to size it.
  const Prop* few[32];
  // Rows of up to 32 columns use the array on the stack; the vector has elements just for wider
  // ones.
  std::vector<const Prop*> many(columns.size() > 32 ? columns.size() : 0);
  const Prop** found = many.empty() ? few : many.data();
  size_t room = 0;
  for (size_t c = 0; c < columns.size(); ++c) {
    // `over` wins by property id alone. If it holds the id with a type that does not fit the
    // column, the column is missing; `props` is not asked as well.
    found[c] = FindProp(over != nullptr && over->count(PROP_ID(columns[c])) ? *over : props, columns[c]);
    if (found[c]) room += RoomFor(*found[c]);
  }
  // At least one value is reserved, so a row without columns still gets a block that can be freed.
  const size_t head = std::max<size_t>(1, columns.size()) * sizeof(SPropValue);
  void* root = nullptr;
  MAPIAllocateBuffer(static_cast<ULONG>(head + room), &root);
  auto* values = static_cast<LPSPropValue>(root);
  // The room begins right behind the array of values. Conversions to a wider text may need more
  // than was reserved; Take then chains extra blocks to `root`.
  ValueSpace space(root, static_cast<char*>(root) + head, room);
  ULONG missing = 0;
  for (size_t c = 0; c < columns.size(); ++c) {
    const ULONG col = columns[c];
    const Prop* p = found[c];
    if (!p) {
      std::memset(&values[c], 0, sizeof(SPropValue));
      // A missing property still fills its column, keeping the positions equal to those in
      // `columns`: the id stays, the type becomes PT_ERROR and the value is the error code.
      values[c].ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(col));
      values[c].Value.err = MAPI_E_NOT_FOUND;
      ++missing;
      continue;
    }
    // Text kept in Unicode reaches 8-bit readers (and PT_UNSPECIFIED, as without MAPI_UNICODE)
    // in the code page.
    ULONG want = PROP_TYPE(col) == PT_UNSPECIFIED ? p->Type() : PROP_TYPE(col);
    // Keeps the multi-value flag, so PT_MV_UNICODE becomes PT_MV_STRING8 and not a single text.
    if (PROP_TYPE(col) == PT_UNSPECIFIED && (want & ~MV_FLAG) == PT_UNICODE) want = (want & MV_FLAG) | PT_STRING8;
    if (want == PT_STRING8 && p->Type() == PT_UNICODE) {
      // The common case (texts are kept in Unicode, readers are 8-bit) without a copy of the value.
      std::memset(&values[c], 0, sizeof(SPropValue));
      values[c].ulPropTag = PROP_TAG(PT_STRING8, PROP_ID(col));
      // ASCII has the same bytes in UTF-8 and in the code page, so it is copied directly and just
      // other text is converted.
      values[c].Value.lpszA = CodePage::IsAscii(p->s) ? CopyText(p->s, space) : CopyText(CodePage::Utf8ToAnsi(p->s), space);
    } else if (want != p->Type()) {
      // A text kept as 8-bit but wanted in Unicode outgrows its estimate: "abcd" was counted as 8
      // bytes after rounding and needs 16 as UTF-16.
      Prop converted = IsText(want) ? ConvertText(*p, want) : *p;
      converted.tag = PROP_TAG(want, PROP_ID(col));
      FillValue(converted, &values[c], space);
    } else {
      FillValue(*p, &values[c], space);
    }
  }
  *out = values;
  return missing;
}

namespace {

// Bytes from 0x80 up are left alone, so the multi-byte characters of UTF-8 text stay whole;
// letters outside ASCII are compared with their case.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Gives -1, 0 or 1 with nothing but the less-than operator, so it serves numbers and whole lists
// alike.
template <typename T>
int Cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Returns a negative number, zero or a positive one. Values of different types are ordered by type
// number, which keeps sorting well defined: a PT_LONG comes before any text. The two text types
// count as one.
int CompareProps(const Prop& a, const Prop& b, bool ignore_case) {
  const ULONG ta = a.Type() == PT_UNICODE ? PT_STRING8 : a.Type();
  const ULONG tb = b.Type() == PT_UNICODE ? PT_STRING8 : b.Type();
  if (ta != tb) return Cmp(ta, tb);
  if (ta == PT_STRING8 && a.Type() != b.Type()) {
    // One 8-bit, one Unicode: compared as Unicode.
    const std::string ua = Utf8Of(a.Type(), a.s), ub = Utf8Of(b.Type(), b.s);
    return ignore_case ? Upper(ua).compare(Upper(ub)) : ua.compare(ub);
  }
  switch (ta) {
    case PT_R4: case PT_DOUBLE: case PT_APPTIME: return Cmp(a.d, b.d);
    // Compared as unsigned, the way a FILETIME counts.
    case PT_SYSTIME: return Cmp(static_cast<uint64_t>(a.i), static_cast<uint64_t>(b.i));
    // Both texts have the same width here, so their bytes can be compared as they are stored.
    case PT_STRING8: return ignore_case ? Upper(a.s).compare(Upper(b.s)) : a.s.compare(b.s);
    case PT_BINARY:
      // MAPI orders binary values by length first, then by content.
      if (a.s.size() != b.s.size()) return Cmp(a.s.size(), b.s.size());
      // The lengths are equal at this point, so memcmp covers both values fully. By the length
      // rule, two bytes FF FF come before three bytes 00 00 00.
      return std::memcmp(a.s.data(), b.s.data(), a.s.size()) < 0 ? -1 : (a.s == b.s ? 0 : 1);
    default:
      // Lists are compared element by element; when one is the beginning of the other, the shorter
      // comes first.
      if (ta & MV_FLAG) return Cmp(a.mv, b.mv);
      return Cmp(a.i, b.i);
  }
}

// ---- Byte form ------------------------------------------------------------------------

// Little-endian bytes, appended at once (a byte at a time was most of encoding a recipient).
void PutU32(std::string& out, uint32_t v) {
  // The shifts fix the byte order whatever the machine's own is: 0x01020304 is written as 04 03 02
  // 01.
  const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 24)};
  out.append(bytes, 4);
}
void PutU64(std::string& out, uint64_t v) {
  PutU32(out, static_cast<uint32_t>(v));
  PutU32(out, static_cast<uint32_t>(v >> 32));
}
// The length goes in front, so the bytes may hold zeros: "ab" becomes 02 00 00 00 61 62.
void PutBytes(std::string& out, const std::string& bytes) {
  PutU32(out, static_cast<uint32_t>(bytes.size()));
  out += bytes;
}
// On a short input it returns false and leaves `pos` and `v` as they were; on success `pos` moves
// past the number.
bool GetU32(const std::string& in, size_t& pos, uint32_t& v) {
  if (pos + 4 > in.size()) return false;
  v = 0;
  // Going through unsigned char stops a byte of 0x80 or more from spreading its sign over the
  // higher bits.
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[pos + k])) << (8 * k);
  pos += 4;
  return true;
}
bool GetU64(const std::string& in, size_t& pos, uint64_t& v) {
  if (pos + 8 > in.size()) return false;
  v = 0;
  for (int k = 0; k < 8; ++k) v |= static_cast<uint64_t>(static_cast<unsigned char>(in[pos + k])) << (8 * k);
  pos += 8;
  return true;
}
bool GetBytes(const std::string& in, size_t& pos, std::string& bytes) {
  uint32_t n;
  // The length is checked against what is left before anything is copied, so a wrong length cannot
  // cause a huge allocation. If the check fails, `pos` is already behind the length.
  if (!GetU32(in, pos, n) || pos + n > in.size()) return false;
  bytes.assign(in, pos, n);
  pos += n;
  return true;
}

// Writes the number of properties and then, for each, the same five fields whatever its type: tag,
// `i`, `d`, `s` and the list. Unused fields cost a few bytes but spare the format any rules per
// type. DecodeProps must read the same fields in the same order.
void EncodeProps(const PropMap& props, std::string& out) {
  size_t size = 4;
  for (const auto& [id, p] : props) {
    // The 28 bytes are the tag (4), `i` (8), `d` (8), the length of `s` (4) and the number of list
    // entries (4). Each list entry adds its own 4-byte length, and the 4 at the start is the
    // number of properties.
    size += 28 + p.s.size();
    for (const auto& e : p.mv) size += 4 + e.size();
  }
  out.reserve(out.size() + size);
  PutU32(out, static_cast<uint32_t>(props.size()));
  for (const auto& [id, p] : props) {
    PutU32(out, p.tag);
    PutU64(out, static_cast<uint64_t>(p.i));
    uint64_t dbits;
    // The bits of the double are copied, so it comes back exactly, without a detour through text.
    std::memcpy(&dbits, &p.d, sizeof(dbits));
    PutU64(out, dbits);
    PutBytes(out, p.s);
    PutU32(out, static_cast<uint32_t>(p.mv.size()));
    for (const auto& e : p.mv) PutBytes(out, e);
  }
}

// Stops with false at the first field that the input is too short for; properties read before that
// are already in `props`, so a caller should not use the map then. Existing entries stay unless a
// decoded property has the same id.
bool DecodeProps(const std::string& in, size_t& pos, PropMap& props) {
  uint32_t n;
  if (!GetU32(in, pos, n)) return false;
  for (uint32_t k = 0; k < n; ++k) {
    Prop p;
    uint64_t i, dbits;
    uint32_t count;
    if (!GetU32(in, pos, p.tag) || !GetU64(in, pos, i) || !GetU64(in, pos, dbits) || !GetBytes(in, pos, p.s) ||
        !GetU32(in, pos, count))
      return false;
    p.i = static_cast<int64_t>(i);
    std::memcpy(&p.d, &dbits, sizeof(dbits));
    for (uint32_t e = 0; e < count; ++e) {
      std::string item;
      if (!GetBytes(in, pos, item)) return false;
      p.mv.push_back(std::move(item));
    }
    // The id is not stored separately; it comes from the tag, and a later property with the same
    // id replaces an earlier one.
    props[p.Id()] = std::move(p);
  }
  return true;
}

// ---- Restrictions ---------------------------------------------------------------------

HRESULT CopyRestriction(const SRestriction* in, Restriction& out) {
  // The same check serves the recursion: a NOT without a restriction beneath it is refused here as
  // well.
  if (!in) return MAPI_E_INVALID_PARAMETER;
  out = Restriction();
  out.rt = in->rt;
  switch (in->rt) {
    case RES_AND:
    case RES_OR: {
      const ULONG n = in->rt == RES_AND ? in->res.resAnd.cRes : in->res.resOr.cRes;
      const SRestriction* list = in->rt == RES_AND ? in->res.resAnd.lpRes : in->res.resOr.lpRes;
      // An empty list may come with a null pointer; Matches then takes AND as true and OR as
      // false.
      if (n && !list) return MAPI_E_INVALID_PARAMETER;
      for (ULONG k = 0; k < n; ++k) {
        Restriction sub;
        HRESULT hr = CopyRestriction(&list[k], sub);
        if (FAILED(hr)) return hr;
        out.sub.push_back(std::move(sub));
      }
      return S_OK;
    }
    case RES_NOT: {
      Restriction sub;
      HRESULT hr = CopyRestriction(in->res.resNot.lpRes, sub);
      if (FAILED(hr)) return hr;
      out.sub.push_back(std::move(sub));
      return S_OK;
    }
    case RES_CONTENT:
      if (!in->res.resContent.lpProp) return MAPI_E_INVALID_PARAMETER;
      // `tag` chooses the property of the row to look at, while `value` carries its own tag and
      // supplies what is compared, so the two may differ in text width.
      out.tag = in->res.resContent.ulPropTag;
      out.fuzzy = in->res.resContent.ulFuzzyLevel;
      out.value = FromSPropValue(*in->res.resContent.lpProp);
      return S_OK;
    case RES_PROPERTY:
      // Operators beyond RELOP_NE, such as the regular expression one, are refused here, so Relate
      // does not meet them.
      if (!in->res.resProperty.lpProp || in->res.resProperty.relop > RELOP_NE) return MAPI_E_INVALID_PARAMETER;
      out.tag = in->res.resProperty.ulPropTag;
      out.relop = in->res.resProperty.relop;
      out.value = FromSPropValue(*in->res.resProperty.lpProp);
      return S_OK;
    case RES_COMPAREPROPS:
      if (in->res.resCompareProps.relop > RELOP_NE) return MAPI_E_INVALID_PARAMETER;
      out.relop = in->res.resCompareProps.relop;
      out.tag = in->res.resCompareProps.ulPropTag1;
      out.tag2 = in->res.resCompareProps.ulPropTag2;
      return S_OK;
    case RES_BITMASK:
      out.relop = in->res.resBitMask.relBMR;
      out.tag = in->res.resBitMask.ulPropTag;
      out.mask = in->res.resBitMask.ulMask;
      return S_OK;
    case RES_SIZE:
      if (in->res.resSize.relop > RELOP_NE) return MAPI_E_INVALID_PARAMETER;
      out.relop = in->res.resSize.relop;
      out.tag = in->res.resSize.ulPropTag;
      out.cb = in->res.resSize.cb;
      return S_OK;
    case RES_EXIST:
      out.tag = in->res.resExist.ulPropTag;
      return S_OK;
    default:
      // Kinds that Matches cannot evaluate are refused when the restriction is set up instead of
      // silently matching nothing.
      return MAPI_E_TOO_COMPLEX;
  }
}

namespace {

// Turns a three-way comparison into the answer for one operator: with `cmp` -1, RELOP_LE and
// RELOP_NE hold and RELOP_GE does not.
bool Relate(int cmp, ULONG relop) {
  switch (relop) {
    case RELOP_LT: return cmp < 0;
    case RELOP_LE: return cmp <= 0;
    case RELOP_GT: return cmp > 0;
    case RELOP_GE: return cmp >= 0;
    case RELOP_EQ: return cmp == 0;
    case RELOP_NE: return cmp != 0;
    default: return false;
  }
}

bool ContentMatches(const std::string& have, const std::string& want, ULONG fuzzy) {
  // Loose matching is treated as ignoring case and nothing more.
  const bool icase = (fuzzy & (FL_IGNORECASE | FL_LOOSE)) != 0;
  const std::string h = icase ? Upper(have) : have;
  const std::string w = icase ? Upper(want) : want;
  // The low 16 bits choose the way of matching and the high bits hold the flags. With FL_PREFIX
  // and FL_IGNORECASE, "Report" matches "re". An empty `want` matches every text as a prefix or
  // substring; as a full string it matches just an empty one.
  switch (fuzzy & 0xFFFF) {
    case FL_SUBSTRING: return h.find(w) != std::string::npos;
    case FL_PREFIX: return h.compare(0, w.size(), w) == 0;
    default: return h == w;
  }
}

// Text counts its terminating zero: "abc" is 4 bytes as 8-bit text and 8 as Unicode.
size_t ValueSize(const Prop& p) {
  switch (p.Type()) {
    case PT_STRING8: return p.s.size() + 1;
    case PT_UNICODE: return (p.s.size() + 1) * 2;
    case PT_BINARY: return p.s.size();
    case PT_I2: return 2;
    case PT_LONG: case PT_R4: case PT_ERROR: return 4;
    case PT_BOOLEAN: return 2;
    default: return 8;
  }
}

}  // namespace

// A comparison on a property the row lacks is false, even for RELOP_NE; under a NOT it therefore
// becomes true. AND and OR stop at the first part that decides them.
bool Matches(const Restriction& r, const PropMap& row) {
  switch (r.rt) {
    case RES_AND:
      for (const auto& s : r.sub)
        if (!Matches(s, row)) return false;
      return true;
    case RES_OR:
      for (const auto& s : r.sub)
        if (Matches(s, row)) return true;
      return false;
    case RES_NOT:
      return r.sub.empty() || !Matches(r.sub[0], row);
    case RES_EXIST:
      // Asks for the id alone, so a property of another type than the tag names still counts as
      // existing.
      return row.count(PROP_ID(r.tag)) != 0;
    case RES_PROPERTY: {
      const Prop* p = FindProp(row, r.tag);
      if (!p) return false;
      if (p->Type() & MV_FLAG) {
        // A multi-valued property matches when one of its values does.
        Prop single;
        // Each element is compared under the single-valued type, since CompareProps orders
        // different types by their number and would not look at the content.
        single.tag = CHANGE_PROP_TYPE(p->tag, p->Type() & ~MV_FLAG);
        for (const auto& e : p->mv) {
          single.s = e;
          if (Relate(CompareProps(single, r.value), r.relop)) return true;
        }
        return false;
      }
      return Relate(CompareProps(*p, r.value), r.relop);
    }
    case RES_CONTENT: {
      const Prop* p = FindProp(row, r.tag);
      if (!p) return false;
      // Texts of different widths are compared as Unicode.
      const bool mixed = IsText(p->Type()) && IsText(r.value.Type()) &&
                         (p->Type() & ~MV_FLAG) != (r.value.Type() & ~MV_FLAG);
      // Converted once in front of the loop over the elements; the row's side is converted element
      // by element.
      const std::string want = mixed ? Utf8Of(r.value.Type(), r.value.s) : r.value.s;
      auto have = [&](const std::string& s) { return mixed ? Utf8Of(p->Type(), s) : s; };
      if (p->Type() & MV_FLAG) {
        for (const auto& e : p->mv)
          if (ContentMatches(have(e), want, r.fuzzy)) return true;
        return false;
      }
      return ContentMatches(have(p->s), want, r.fuzzy);
    }
    case RES_BITMASK: {
      const Prop* p = FindProp(row, r.tag);
      if (!p) return false;
      // With the value 5 and the mask 4 the result is not zero, so BMR_EQZ fails and the other
      // operator holds.
      const bool zero = (static_cast<ULONG>(p->i) & r.mask) == 0;
      return r.relop == BMR_EQZ ? zero : !zero;
    }
    case RES_SIZE: {
      const Prop* p = FindProp(row, r.tag);
      if (!p) return false;
      return Relate(ValueSize(*p) < r.cb ? -1 : (ValueSize(*p) == r.cb ? 0 : 1), r.relop);
    }
    case RES_COMPAREPROPS: {
      const Prop* a = FindProp(row, r.tag);
      const Prop* b = FindProp(row, r.tag2);
      if (!a || !b) return false;
      return Relate(CompareProps(*a, *b), r.relop);
    }
    default:
      return false;
  }
}

// Tells whether `a` comes before `b`: the first key on which they differ decides. Rows equal on
// every key give false in both directions, as a sorting algorithm requires.
bool SortsBefore(const std::vector<SortKey>& keys, const PropMap& a, const PropMap& b) {
  for (const auto& k : keys) {
    const Prop* pa = FindProp(a, k.tag);
    const Prop* pb = FindProp(b, k.tag);
    if (!pa && !pb) continue;
    // A row without the property goes behind the rows that have it, in descending order too,
    // because `descending` is applied to real comparisons alone.
    if (!pa) return false;
    if (!pb) return true;
    // Text is sorted without regard to ASCII case, so "b" comes after "A" and before "C".
    int c = CompareProps(*pa, *pb, true);
    if (c == 0) continue;
    return k.descending ? c > 0 : c < 0;
  }
  return false;
}

}  // namespace platform
