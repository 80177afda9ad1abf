// An ordered array of MAPI property values with typed access by property tag: the base of
// every MAPI wrapper, the row type of a table and a small typed value store of its own. It also
// reads the older binary property form that stored rules carry.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CPropValue.h"
#include "corelib/CStatusMessage.h"
#include "platform/mapi/MapiCore.h"

class CPropArray : public CObject {
  DECLARE_DYNCREATE(CPropArray)

 public:
  CPropArray() = default;
  CPropArray(CPropArray&& other) noexcept;
  ~CPropArray() override = default;

  virtual void RemoveAll();
  // Empties the array and appends a copy of each of the other's values; returns the count.
  virtual int Copy(const CPropArray& other);

  // Replaces the values by the object's properties (all of them when tags is NULL). Properties
  // the object lacks arrive as PT_ERROR values. FALSE without a usable object (values kept) or
  // when GetProps fails (array left empty).
  BOOL ReadProps(IMAPIProp* object, CDWordArray* tags);
  // Replaces the values by a copy of a MAPI property array (a table row).
  void SetProps(ULONG count, const SPropValue* values);

  int GetCount() const { return int(m_Values.GetSize()); }
  CPropValue* GetAt(int i);
  // The first value with that tag (a bare ID below 0x10000 matches the ID of any type); NULL
  // with the status text "Could not locate a required property." when there is none.
  CPropValue* FindProp(ULONG tag);
  // FindProp without the status text: NULL when there is none, the status left as it was.
  CPropValue* FindValue(ULONG tag);

  // FALSE when the property is missing (status text set) or of another type (status kept).
  BOOL GetString(ULONG tag, CString& out);
  BOOL GetBinary(ULONG tag, CBinaryValue& out);
  BOOL GetLong(ULONG tag, LONG& out);
  BOOL GetBool(ULONG tag, int& out);
  BOOL GetTime(ULONG tag, CTime& out);
  BOOL GetStrings(ULONG tag, CStringArray& out);

  // Appending never replaces a value of the same tag.
  CPropValue* AddString(ULONG tag, CString text, CString label);
  CPropValue* AddStrings(ULONG tag, const CStringArray& texts, CString label);
  CPropValue* AddLong(ULONG tag, LONG value, CString label);
  CPropValue* AddBool(ULONG tag, int value, CString label);
  void AddTime(ULONG tag, CTime time);
  void AddBinary(ULONG tag, const CBinaryValue& bytes, CString label);

  // "Properties: \n" and one line per value, each after a line break.
  void ToText(CString& out) const;

  // Replaces the values by those of the binary property form (version 3 or 4). A form that
  // runs past the end of its buffer yields the entries that are wholly there. TRUE when the
  // form is there whole: a version of 3 or more and every announced entry read.
  BOOL ReadBinary(const CBinaryValue& data);

  CStatusMessage& GetStatus() { return m_Status; }
  CString GetStatusText() const { return m_Status.GetText(); }

 protected:
  CStatusMessage m_Status;
  CIndexedArray<CPropValue> m_Values;

 private:
  CPropValue& Append();
};
