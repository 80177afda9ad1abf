// Byte buffer with hex text form, little-endian numbers and bounds-checked record readers.
#include "corelib/CBinaryValue.h"

#include <cstring>

namespace {

// Upper-cased, "1" to "9" and "A" to "F" count; "0" and every other character give 0.
int HexDigitValue(char c) {
  if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

// Takes over the bytes only; Copy leaves the read cursor alone, whereas the move constructor
// carries the other value's cursor along.
CBinaryValue::CBinaryValue(const CBinaryValue& other) : CObject() { Copy(other); }

CBinaryValue::CBinaryValue(CBinaryValue&& other) noexcept
    : CObject(), m_Bytes(std::move(other.m_Bytes)), m_nReadPos(other.m_nReadPos) {}

CBinaryValue& CBinaryValue::operator=(const CBinaryValue& other) {
  Copy(other);
  return *this;
}

CBinaryValue& CBinaryValue::operator=(CBinaryValue&& other) noexcept {
  // The cursors of both values stay as they were; only the bytes move.
  if (this != &other) m_Bytes = std::move(other.m_Bytes);
  return *this;
}

BYTE CBinaryValue::GetByte(int position) const {
  if (position < 0 || position >= GetSize()) return 0;
  return m_Bytes[position];
}

void CBinaryValue::AppendBytes(const BYTE* data, int length, BOOL replace) {
  BOOL valid = data != NULL && length > 0 && AfxIsValidAddress(data, UINT_PTR(length), TRUE);
  // data may point into this buffer, which emptying frees and growing moves.
  if (valid && data >= m_Bytes.GetData() && data < m_Bytes.GetData() + m_Bytes.GetSize()) {
    // The copy lies outside this buffer, so the nested call skips this branch and recursion ends
    // after one level.
    CIndexedArray<BYTE> copy;
    copy.SetSize(length);
    memcpy(copy.GetData(), data, size_t(length));
    AppendBytes(copy.GetData(), length, replace);
    return;
  }
  if (!valid) {
    // Copying an empty value arrives here with length 0, so replacing must still empty the target;
    // appending nothing changes nothing.
    if (replace) Clear();
    return;
  }
  // Replacing keeps the room the buffer has (setting a smaller size frees nothing).
  INT_PTR oldSize = replace ? 0 : m_Bytes.GetSize();
  // Appending 4 bytes to 3 gives size 7 and writes from index 3; replacing writes from index 0.
  m_Bytes.SetSize(oldSize + length);
  memcpy(m_Bytes.GetData() + oldSize, data, size_t(length));
}

void CBinaryValue::AppendLong(LONG value) {
  // Shifting the unsigned form stores the low byte first for negative values too: -2 becomes FE FF
  // FF FF.
  DWORD bits = DWORD(value);
  BYTE bytes[4] = {BYTE(bits), BYTE(bits >> 8), BYTE(bits >> 16), BYTE(bits >> 24)};
  AppendBytes(bytes, 4, FALSE);
}

void CBinaryValue::Copy(const CBinaryValue& other) {
  if (&other == this) return;
  AppendBytes(other.GetData(), other.GetSize(), TRUE);
}

BOOL CBinaryValue::IsEqual(const CBinaryValue& other) const {
  if (GetSize() != other.GetSize()) return FALSE;
  // The size test keeps memcmp away from the data pointers of empty buffers, which may be null.
  // Read cursors play no part in equality.
  return GetSize() == 0 || memcmp(GetData(), other.GetData(), size_t(GetSize())) == 0;
}

CString CBinaryValue::ToHex() const {
  static const char digits[] = "0123456789abcdef";
  CString text;
  if (IsEmpty()) return text;
  LPTSTR out = text.GetBufferSetLength(GetSize() * 2);
  const BYTE* bytes = m_Bytes.GetData();
  for (int i = 0; i < GetSize(); ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0xF];
  }
  text.ReleaseBuffer(GetSize() * 2);
  return text;
}

// Two characters make one byte, and an odd last character is dropped: "3FA" gives the single byte
// 63 (16 * 3 + 15).
void CBinaryValue::FromHex(const CString& text) {
  Clear();
  int pairs = text.GetLength() / 2;
  if (pairs == 0) return;
  m_Bytes.SetSize(pairs);
  for (int i = 0; i < pairs; ++i) {
    m_Bytes[i] = BYTE(16 * HexDigitValue(text[2 * i]) + HexDigitValue(text[2 * i + 1]));
  }
}

// Sequential read that advances the cursor by what it copied. With 10 bytes, the cursor at 8 and a
// maximum of 5, it copies 2 and the next call copies 0.
void CBinaryValue::Read(BYTE* buffer, int maximum, int* count) {
  int available = GetSize() - m_nReadPos;  // the cursor may lie past the end after Clear
  int copied = maximum < available ? maximum : available;
  // A negative maximum or a cursor past the end must not move the cursor backwards.
  if (copied < 0 || buffer == NULL) copied = 0;
  if (copied > 0) memcpy(buffer, m_Bytes.GetData() + m_nReadPos, size_t(copied));
  m_nReadPos += copied;
  if (count != NULL) *count = copied;
}

BOOL CBinaryValue::FieldFits(int offset, int length, int* offsetOut) const {
  // Subtracting from the size avoids the overflow that offset + length could cause. With 10 bytes,
  // a 4-byte field at 8 fails (4 > 2) and the offset becomes 10, so later reads in a chain fail as
  // well.
  if (offset >= 0 && offset <= GetSize() && length <= GetSize() - offset) return TRUE;
  *offsetOut = GetSize();
  return FALSE;
}

BOOL CBinaryValue::ReadLongAt(LONG* out, int* offset) const {
  *out = 0;
  if (!FieldFits(*offset, 4, offset)) return FALSE;
  const BYTE* p = GetData() + *offset;
  *out = LONG(DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24);
  *offset += 4;
  return TRUE;
}

BOOL CBinaryValue::ReadStringAt(CString* out, int* offset) const {
  out->Empty();
  if (!FieldFits(*offset, 1, offset)) return FALSE;
  const BYTE* start = GetData() + *offset;
  // The search stops at the buffer's end, so an unterminated string yields an empty result and
  // FALSE.
  const void* nul = memchr(start, 0, size_t(GetSize() - *offset));
  if (nul == NULL) {
    *offset = GetSize();
    return FALSE;
  }
  // The length excludes the terminator, but the offset steps over it: 41 42 00 at offset 0 gives
  // length 2 and offset 3.
  int length = int(static_cast<const BYTE*>(nul) - start);
  *out = CString(reinterpret_cast<LPCTSTR>(start), length);
  *offset += length + 1;
  return TRUE;
}

namespace {

// The 7-byte date form at p as a local time; fields out of range carry over.
CTime DateFromBytes(const BYTE* p) { return CTime(p[0] * 256 + p[1], p[2], p[3], p[4], p[5], p[6], -1); }

}  // namespace

void CBinaryValue::WriteDate(const CTime& time) {
  // One local-time conversion for all seven fields.
  struct tm local = {};
  time.GetLocalTm(&local);
  // The year is stored high byte first, unlike the numbers of AppendLong: 2024 becomes 07 E8.
  int year = local.tm_year + 1900;
  BYTE bytes[7] = {BYTE(year / 256),           BYTE(year % 256),       BYTE(local.tm_mon + 1), BYTE(local.tm_mday),
                   BYTE(local.tm_hour),         BYTE(local.tm_min),     BYTE(local.tm_sec)};
  AppendBytes(bytes, 7, TRUE);
}

CTime CBinaryValue::ReadDate() const {
  // The two fallback dates differ: 1979 marks a wrong size, 1980 a field out of range.
  if (GetSize() != 7) return CTime(1979, 1, 1, 0, 0, 0);
  const BYTE* p = GetData();
  int year = p[0] * 256 + p[1];
  // Hour 24 and minute or second 60 pass and roll over into the next day, hour or minute.
  BOOL possible = year >= 1985 && year <= 3000 && p[2] >= 1 && p[2] <= 12 && p[3] >= 1 && p[3] <= 31 && p[4] <= 24 &&
                  p[5] <= 60 && p[6] <= 60;
  if (!possible) return CTime(1980, 1, 1, 1, 1, 1);
  return DateFromBytes(p);
}

BOOL CBinaryValue::ReadDateAt(CTime* out, int* offset) const {
  *out = CTime(1980, 1, 1, 1, 1, 1);
  // On failure the caller keeps the 1980 date and an offset at the end.
  if (!FieldFits(*offset, 7, offset)) return FALSE;
  *out = DateFromBytes(GetData() + *offset);
  *offset += 7;
  return TRUE;
}

// "07E80203040506" gives 3 February 2024, 04:05:06 local time; text that does not yield seven
// bytes gives the 1979 date.
CTime HexToDate(const CString& text) {
  CBinaryValue value;
  value.FromHex(text);
  return value.ReadDate();
}
