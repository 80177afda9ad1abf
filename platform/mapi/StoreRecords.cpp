// Entry IDs, the byte form of messages kept inside others, and property values in columns.
#include "platform/mapi/StoreRecords.h"

#include <algorithm>
#include <cstring>

namespace platform {

// ---- Entry IDs ------------------------------------------------------------------------

std::string EncodeEntryId(const std::string& uid, EntryKind kind, uint16_t variant, int64_t folder, int64_t key) {
  // Filling with zeros first leaves the four flag bytes at zero and pads a uid shorter than 16
  // bytes; the min below cuts a longer one, so it can't run into the kind.
  std::string out(kEntryIdSize, '\0');
  std::memcpy(&out[4], uid.data(), std::min<size_t>(uid.size(), 16));
  out[20] = static_cast<char>(static_cast<uint16_t>(kind) & 0xFF);
  out[21] = static_cast<char>(static_cast<uint16_t>(kind) >> 8);
  out[22] = static_cast<char>(variant & 0xFF);
  out[23] = static_cast<char>(variant >> 8);
  // Lowest byte first, as Decode reads them back: folder 0x0102 puts 0x02 at byte 24 and 0x01 at
  // byte 25. The cast to unsigned keeps the shifts free of sign bits for negative numbers.
  for (int k = 0; k < 8; ++k) {
    out[24 + k] = static_cast<char>((static_cast<uint64_t>(folder) >> (8 * k)) & 0xFF);
    out[32 + k] = static_cast<char>((static_cast<uint64_t>(key) >> (8 * k)) & 0xFF);
  }
  return out;
}

std::string EntryId::Encode() const { return EncodeEntryId(store_uid, kind, variant, folder, key); }

// Undoes EncodeEntryId. Null, a length other than 40 or an unknown kind gives nullopt; the flag
// bytes are not looked at.
std::optional<EntryId> EntryId::Decode(const void* bytes, size_t size) {
  if (!bytes || size != kEntryIdSize) return std::nullopt;
  std::string in(static_cast<const char*>(bytes), size);
  EntryId e;
  e.store_uid = in.substr(4, 16);
  const auto* b = reinterpret_cast<const unsigned char*>(in.data());
  const uint16_t kind = static_cast<uint16_t>(b[20] | (b[21] << 8));
  // Checked before the cast, so that a decoded kind is one of the EntryKind enumerators.
  if (kind < 1 || kind > 3) return std::nullopt;
  e.kind = static_cast<EntryKind>(kind);
  e.variant = static_cast<uint16_t>(b[22] | (b[23] << 8));
  // The two reads need no check of their own: the size test above leaves exactly 16 bytes from
  // here, 24 + 8 + 8 = 40.
  size_t pos = 24;
  uint64_t f, k;
  GetU64(in, pos, f);
  GetU64(in, pos, k);
  e.folder = static_cast<int64_t>(f);
  e.key = static_cast<int64_t>(k);
  return e;
}

// ---- Message byte form (embedded messages) -------------------------------------------

void EncodeMessage(const MessageRecord& m, std::string& out) {
  // DecodeMessage reads the same sequence, so a change of order or width here must be made there
  // too. The record's id, folder and key are not written.
  EncodeProps(m.props, out);
  PutU32(out, static_cast<uint32_t>(m.recipients.size()));
  for (const auto& r : m.recipients) EncodeProps(r, out);
  PutU32(out, static_cast<uint32_t>(m.attachments.size()));
  for (const auto& a : m.attachments) {
    PutU32(out, static_cast<uint32_t>(a.num));
    EncodeProps(a.props, out);
    // The flag tells the decoder whether a nested message follows, written by this same function,
    // so embedding can go several levels deep.
    PutU32(out, a.embedded ? 1 : 0);
    if (a.embedded) EncodeMessage(*a.embedded, out);
  }
  PutU32(out, m.next_rowid);
  PutU32(out, static_cast<uint32_t>(m.next_attach));
}

// Recipients and attachments are appended, so `m` should come in fresh. On false it may already
// hold part of the message and is not to be used.
bool DecodeMessage(const std::string& in, size_t& pos, MessageRecord& m) {
  uint32_t n;
  if (!DecodeProps(in, pos, m.props) || !GetU32(in, pos, n)) return false;
  for (uint32_t k = 0; k < n; ++k) {
    PropMap r;
    if (!DecodeProps(in, pos, r)) return false;
    m.recipients.push_back(std::move(r));
  }
  if (!GetU32(in, pos, n)) return false;
  for (uint32_t k = 0; k < n; ++k) {
    AttachRecord a;
    uint32_t num, has;
    if (!GetU32(in, pos, num) || !DecodeProps(in, pos, a.props) || !GetU32(in, pos, has)) return false;
    // Reverses the cast made when encoding: -1 is stored as 0xFFFFFFFF and comes back as -1.
    a.num = static_cast<LONG>(num);
    if (has) {
      a.embedded = std::make_shared<MessageRecord>();
      if (!DecodeMessage(in, pos, *a.embedded)) return false;
    }
    m.attachments.push_back(std::move(a));
  }
  uint32_t rowid, attach;
  if (!GetU32(in, pos, rowid) || !GetU32(in, pos, attach)) return false;
  m.next_rowid = rowid;
  m.next_attach = static_cast<LONG>(attach);
  // Both lists are now complete, even when empty, so neither counts as still to be loaded.
  m.recipients_loaded = m.attachments_loaded = true;
  return true;
}

// ---- Values in columns ----------------------------------------------------------------

namespace {

// The types whose value lives in Prop::i. Binding and reading both ask here, so a type added to
// the list changes both directions together.
bool IsIntegerType(ULONG type) {
  switch (type) {
    case PT_I2: case PT_LONG: case PT_BOOLEAN: case PT_ERROR: case PT_I8: case PT_SYSTIME: case PT_CURRENCY:
      return true;
    default:
      return false;
  }
}

}  // namespace

void BindPropValue(sqlite3_stmt* st, int index, const Prop& p, bool copy) {
  const ULONG type = p.Type();
  const sqlite3_destructor_type bytes = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
  if (IsIntegerType(type)) {
    sqlite3_bind_int64(st, index, p.i);
  } else if (type == PT_DOUBLE || type == PT_R4 || type == PT_APPTIME) {
    sqlite3_bind_double(st, index, p.d);
  } else if (type == PT_STRING8 || type == PT_UNICODE) {
    // The explicit byte count keeps zero bytes inside the value, and data() is not null for an
    // empty string, so that is bound as empty text rather than NULL.
    sqlite3_bind_text(st, index, p.s.data(), static_cast<int>(p.s.size()), bytes);
  } else if (type == PT_BINARY || type == PT_CLSID) {
    sqlite3_bind_blob(st, index, p.s.data(), static_cast<int>(p.s.size()), bytes);
  } else {
    // Remaining types are stored as a count followed by each element of `mv`. The buffer dies with
    // this branch, so SQLite must copy it whatever `copy` says.
    std::string enc;
    PutU32(enc, static_cast<uint32_t>(p.mv.size()));
    for (const auto& e : p.mv) PutBytes(enc, e);
    sqlite3_bind_blob(st, index, enc.data(), static_cast<int>(enc.size()), SQLITE_TRANSIENT);
  }
}

// `p` must already carry its type, which selects the member to fill. Multiple values are appended
// to p.mv, so that should be empty beforehand.
void ReadPropValue(sqlite3_stmt* st, int col, Prop& p) {
  const ULONG type = p.Type();
  if (IsIntegerType(type)) {
    p.i = sqlite3_column_int64(st, col);
  } else if (type == PT_DOUBLE || type == PT_R4 || type == PT_APPTIME) {
    p.d = sqlite3_column_double(st, col);
  } else {
    // The blob is fetched before its length, the order SQLite advises, so that the length belongs
    // to that form. A NULL or zero-length column gives a null pointer, which std::string must not
    // be built from.
    const void* data = sqlite3_column_blob(st, col);
    const int n = sqlite3_column_bytes(st, col);
    std::string bytes = data ? std::string(static_cast<const char*>(data), n) : std::string();
    if (type == PT_STRING8 || type == PT_UNICODE || type == PT_BINARY || type == PT_CLSID) {
      p.s = std::move(bytes);
    } else {
      size_t pos = 0;
      uint32_t count = 0;
      GetU32(bytes, pos, count);
      for (uint32_t k = 0; k < count; ++k) {
        std::string e;
        // A list that ends early keeps the values read so far.
        if (!GetBytes(bytes, pos, e)) break;
        p.mv.push_back(std::move(e));
      }
    }
  }
}

}  // namespace platform
