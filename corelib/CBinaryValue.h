// A growable byte buffer: entry IDs, store entry IDs, binary property values and the binary
// records of older forms. Its hex text form is how entry IDs cross every interface; its
// 7-byte form is how dates are stored in settings and records.
#pragma once

#include "corelib/CIndexedArray.h"
#include "platform/mfc/Afx.h"

class CBinaryValue : public CObject {
 public:
  CBinaryValue() = default;
  // A new buffer with the other's bytes (its read cursor starts at 0).
  CBinaryValue(const CBinaryValue& other);
  CBinaryValue(CBinaryValue&& other) noexcept;
  // Takes the other's bytes; the read cursor stays where it is.
  CBinaryValue& operator=(const CBinaryValue& other);
  CBinaryValue& operator=(CBinaryValue&& other) noexcept;
  ~CBinaryValue() override = default;

  BOOL IsEmpty() const { return m_Bytes.IsEmpty(); }
  int GetSize() const { return int(m_Bytes.GetSize()); }
  // The byte at the position; 0 outside the buffer.
  BYTE GetByte(int position) const;
  // The first byte, NULL when empty; valid until the next change.
  BYTE* GetData() { return IsEmpty() ? NULL : m_Bytes.GetData(); }
  const BYTE* GetData() const { return IsEmpty() ? NULL : m_Bytes.GetData(); }
  // Empties the buffer; the read cursor is not reset.
  void Clear() { m_Bytes.RemoveAll(); }

  // With replace the buffer is emptied first. Nothing is appended when data is NULL or not
  // readable and writable memory of that length.
  void AppendBytes(const BYTE* data, int length, BOOL replace);
  // The 4 bytes of the value, little-endian.
  void AppendLong(LONG value);

  virtual void Copy(const CBinaryValue& other);
  // Same size and the same bytes.
  virtual BOOL IsEqual(const CBinaryValue& other) const;

  // Two lower-case hex digits per byte, no separators; "" when empty.
  CString ToHex() const;
  // Replaces the content by the bytes of the hex text (either case). A character that is not a
  // hex digit reads as 0; a single digit left over is dropped.
  void FromHex(const CString& text);

  // Replaces the content by the 7-byte form of the local time: year / 256, year % 256, month,
  // day, hour, minute, second.
  void WriteDate(const CTime& time);
  // The local time of the 7-byte form. A buffer of another length gives 1979-01-01 00:00:00;
  // an impossible date (before 1985 or after 3000, or a field out of range) gives 1980-01-01
  // 01:01:01. Hour 24 and minute or second 60 are accepted and roll over.
  CTime ReadDate() const;

  // Copies up to maximum bytes from the read cursor on and advances the cursor; *count gets
  // the number copied (0 at the end).
  void Read(BYTE* buffer, int maximum, int* count);

  // Record readers: each reads the field at *offset and moves *offset past it. A field that
  // does not lie wholly inside the buffer (a truncated or hostile record) is not read: the
  // result is FALSE, *out gets 0, "" or the 1980-01-01 01:01:01 fallback, and *offset moves
  // to the end of the buffer so that a reader of further fields stops too.
  BOOL ReadLongAt(LONG* out, int* offset) const;
  // The NUL-terminated text at *offset; *offset moves past its NUL. A text without a NUL
  // before the end of the buffer fails.
  BOOL ReadStringAt(CString* out, int* offset) const;
  // The 7 bytes at *offset taken as the date form, without ReadDate's range checks: fields
  // out of range carry over, and a date the time type cannot hold gives its zero time.
  BOOL ReadDateAt(CTime* out, int* offset) const;

 private:
  // TRUE when length bytes from offset lie inside the buffer; else the offset moves to the end.
  BOOL FieldFits(int offset, int length, int* offsetOut) const;

  CIndexedArray<BYTE> m_Bytes;
  LONG m_nReadPos = 0;
};

// A date from its hex text form: FromHex, then ReadDate.
CTime HexToDate(const CString& text);
