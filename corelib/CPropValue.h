// One MAPI property value with owned copies of its text, bytes, time or text list, so that the
// value outlives the MAPI buffer it was read from. The value image keeps the MAPI form; for
// texts and bytes it points at the owned copies.
#pragma once

#include "corelib/CBinaryValue.h"
#include "platform/mapi/MapiDefs.h"
#include "platform/mfc/Afx.h"

class CPropValue {
 public:
  CPropValue();
  CPropValue(const CPropValue& other);
  CPropValue(CPropValue&& other) noexcept;
  CPropValue& operator=(const CPropValue& other);
  virtual ~CPropValue() = default;

  // Takes over another value (its image then refers to this value's own copies).
  virtual void Copy(const CPropValue& other);
  // Same tag and, for numbers, texts, bytes and text lists, the same value.
  virtual BOOL IsEqual(const CPropValue& other) const;
  virtual BOOL IsDifferent(const CPropValue& other) const { return !IsEqual(other); }

  // Empties the value, copies the image and builds the owned form by type.
  void Set(const SPropValue& value);
  // Each empties the value first; a tag below 0x10000 is a bare ID completed with the type.
  void SetString(ULONG tag, const CString& text);
  void SetStrings(ULONG tag, const CStringArray& texts);
  void SetLong(ULONG tag, LONG value);
  void SetTime(ULONG tag, CTime time);
  void SetBinary(ULONG tag, const CBinaryValue& bytes);
  void SetBool(ULONG tag, short value);
  void SetLabel(const CString& label) { m_Label = label; }
  CString GetLabel() const { return m_Label; }

  // TRUE only when the value has the type asked for; a mismatch leaves the output as it was
  // (GetStrings empties it in every case).
  BOOL GetString(CString& out) const;
  BOOL GetLong(LONG& out) const;
  BOOL GetBool(int& out) const;
  BOOL GetError(LONG& out) const;
  BOOL GetBinary(CBinaryValue& out) const;
  BOOL GetTime(CTime& out) const;
  BOOL GetStrings(CStringArray& out) const;

  ULONG GetId() const { return PROP_ID(m_Image.ulPropTag); }
  ULONG GetType() const { return PROP_TYPE(m_Image.ulPropTag); }
  ULONG GetTag() const { return m_Image.ulPropTag; }
  const SPropValue& GetImage() const { return m_Image; }

  // "0x" + 8 hex digits of the tag + " : " [+ label + " : "] + the value by type.
  void ToText(CString& out) const;

 private:
  void Empty();
  // Empty, but the bytes stay as they are, for a caller that replaces them at once.
  void EmptyKeepingBytes();
  void PointImage();
  static ULONG CompleteTag(ULONG tag, ULONG type) { return tag < 0x10000 ? PROP_TAG(type, tag) : tag; }

  SPropValue m_Image;
  CString m_Label;
  CString m_Text;
  CStringArray m_Texts;
  CBinaryValue m_Bytes;
  CTime m_Time;
};
