// Property arrays: reading from MAPI objects, typed access by tag, the dump and the binary form.
#include "corelib/CPropArray.h"

#include <utility>

#include "corelib/StringUtils.h"

IMPLEMENT_DYNCREATE(CPropArray, CObject)

CPropArray::CPropArray(CPropArray&& other) noexcept
    : CObject(), m_Status(std::move(other.m_Status)), m_Values(std::move(other.m_Values)) {}

void CPropArray::RemoveAll() { m_Values.RemoveAll(); }

int CPropArray::Copy(const CPropArray& other) {
  RemoveAll();
  if (&other == this) return GetCount();
  for (INT_PTR i = 0; i < other.m_Values.GetSize(); ++i) Append().Copy(other.m_Values[i]);
  return GetCount();
}

CPropValue& CPropArray::Append() {
  m_Values.SetSize(m_Values.GetSize() + 1);
  return m_Values[m_Values.GetSize() - 1];
}

BOOL CPropArray::ReadProps(IMAPIProp* object, CDWordArray* tags) {
  if (object == NULL || !IsValidPointer(object, 4)) {
    m_Status.SetText("An attempt was made to read properties without a valid MAPI object.");
    m_Status.AddSupportLine();
    return FALSE;
  }
  RemoveAll();
  LPSPropTagArray tagArray = NULL;
  if (tags != NULL) {
    if (MAPIAllocateBuffer(ULONG(CbNewSPropTagArray(tags->GetSize())), reinterpret_cast<LPVOID*>(&tagArray)) !=
        S_OK) {
      m_Status.SetText("Could not read the properties of an object.");
      m_Status.AddMapiError(MAPI_E_NOT_ENOUGH_MEMORY, NULL);
      return FALSE;
    }
    tagArray->cValues = ULONG(tags->GetSize());
    for (INT_PTR i = 0; i < tags->GetSize(); ++i) tagArray->aulPropTag[i] = tags->GetAt(i);
  }
  ULONG count = 0;
  LPSPropValue values = NULL;
  HRESULT hr = object->GetProps(tagArray, 0, &count, &values);
  if (tagArray != NULL) MAPIFreeBuffer(tagArray);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    object->GetLastError(hr, 0, &error);
    m_Status.SetText("Could not read the properties of an object.");
    m_Status.AddMapiError(hr, error);
    if (values != NULL) MAPIFreeBuffer(values);
    return FALSE;
  }
  SetProps(count, values);
  if (values != NULL) MAPIFreeBuffer(values);
  return TRUE;
}

void CPropArray::SetProps(ULONG count, const SPropValue* values) {
  if (values == NULL || count == 0) {
    RemoveAll();
    return;
  }
  // The values already here are set over, keeping the room of their texts and bytes; each
  // ends as a value just made would (no label).
  m_Values.SetSize(INT_PTR(count));
  for (ULONG i = 0; i < count; ++i) {
    m_Values[i].Set(values[i]);
    m_Values[i].SetLabel(CString());
  }
}

CPropValue* CPropArray::GetAt(int i) {
  if (i < 0 || i >= GetCount()) return NULL;
  return &m_Values[i];
}

CPropValue* CPropArray::FindValue(ULONG tag) {
  for (INT_PTR i = 0; i < m_Values.GetSize(); ++i) {
    CPropValue& value = m_Values[i];
    if (tag < 0x10000 ? value.GetId() == tag : value.GetTag() == tag) return &value;
  }
  return NULL;
}

CPropValue* CPropArray::FindProp(ULONG tag) {
  if (CPropValue* value = FindValue(tag)) return value;
  // Built by hand: a missing column is common in table rows and formatting showed in profiles;
  // the same property goes missing row after row, so the last text is kept for its tag.
  thread_local ULONG lastTag = 0;
  thread_local CString lastText;
  if (tag == lastTag && !lastText.IsEmpty()) {
    m_Status.SetText(lastText);
    return NULL;
  }
  static const char kDigits[] = "0123456789abcdef";
  char hex[2 * sizeof(ULONG) + 1];
  int start = int(2 * sizeof(ULONG));
  hex[start] = '\0';
  ULONG rest = tag;
  do {
    hex[--start] = kDigits[rest & 0xF];
    rest >>= 4;
  } while (rest != 0);
  CString text("Could not locate a required property.\nProperty ID: ");
  text += hex + start;
  text += '.';
  m_Status.SetText(text);
  lastTag = tag;
  lastText = text;
  return NULL;
}

// FindProp, then the value's own typed getter.
template <class T>
static BOOL GetTyped(CPropArray& props, ULONG tag, T& out, BOOL (CPropValue::*get)(T&) const) {
  CPropValue* value = props.FindProp(tag);
  return value != NULL && (value->*get)(out);
}

BOOL CPropArray::GetString(ULONG tag, CString& out) { return GetTyped(*this, tag, out, &CPropValue::GetString); }
BOOL CPropArray::GetBinary(ULONG tag, CBinaryValue& out) { return GetTyped(*this, tag, out, &CPropValue::GetBinary); }
BOOL CPropArray::GetLong(ULONG tag, LONG& out) { return GetTyped(*this, tag, out, &CPropValue::GetLong); }
BOOL CPropArray::GetBool(ULONG tag, int& out) { return GetTyped(*this, tag, out, &CPropValue::GetBool); }
BOOL CPropArray::GetTime(ULONG tag, CTime& out) { return GetTyped(*this, tag, out, &CPropValue::GetTime); }

BOOL CPropArray::GetStrings(ULONG tag, CStringArray& out) {
  CPropValue* value = FindProp(tag);
  if (value == NULL) {
    out.RemoveAll();
    return FALSE;
  }
  return value->GetStrings(out);
}

CPropValue* CPropArray::AddString(ULONG tag, CString text, CString label) {
  CPropValue& value = Append();
  value.SetString(tag, text);
  value.SetLabel(label);
  return &value;
}

CPropValue* CPropArray::AddStrings(ULONG tag, const CStringArray& texts, CString label) {
  CPropValue& value = Append();
  value.SetStrings(tag, texts);
  value.SetLabel(label);
  return &value;
}

CPropValue* CPropArray::AddLong(ULONG tag, LONG number, CString label) {
  CPropValue& value = Append();
  value.SetLong(tag, number);
  value.SetLabel(label);
  return &value;
}

CPropValue* CPropArray::AddBool(ULONG tag, int flag, CString label) {
  CPropValue& value = Append();
  value.SetBool(tag, short(flag & 0xFFFF));
  value.SetLabel(label);
  return &value;
}

void CPropArray::AddTime(ULONG tag, CTime time) { Append().SetTime(tag, time); }

void CPropArray::AddBinary(ULONG tag, const CBinaryValue& bytes, CString label) {
  CPropValue& value = Append();
  value.SetBinary(tag, bytes);
  value.SetLabel(label);
}

void CPropArray::ToText(CString& out) const {
  out = "Properties: \n";
  for (INT_PTR i = 0; i < m_Values.GetSize(); ++i) {
    CString line;
    m_Values[i].ToText(line);
    out += "\n" + line;
  }
}

// Every field is read through the bounded record readers: a count or a text that runs past the
// end stops the reading, and no entry is made for a field that is not wholly there. The entry
// count is never used to size anything.
BOOL CPropArray::ReadBinary(const CBinaryValue& data) {
  RemoveAll();
  int version = data.GetSize() > 0 ? data.GetByte(0) : 0;
  if (version < 3) return FALSE;
  int offset = 1;
  LONG count = 0;
  if (!data.ReadLongAt(&count, &offset)) return FALSE;
  LONG entry = 0;
  for (; entry < count && offset < data.GetSize(); ++entry) {
    LONG tagValue = 0;
    if (!data.ReadLongAt(&tagValue, &offset)) return FALSE;
    ULONG tag = ULONG(tagValue);
    switch (PROP_TYPE(tag)) {
      case PT_LONG: {
        LONG number = 0;
        if (!data.ReadLongAt(&number, &offset)) return FALSE;
        AddLong(tag, number, "");
        break;
      }
      case PT_BOOLEAN: {
        LONG number = 0;
        if (!data.ReadLongAt(&number, &offset)) return FALSE;
        AddBool(tag, int(number), "");
        break;
      }
      case PT_STRING8: {
        CString text;
        if (!data.ReadStringAt(&text, &offset)) return FALSE;
        AddString(tag, text, "");
        break;
      }
      case PT_SYSTIME: {
        if (version >= 4) {
          CTime time;
          if (!data.ReadDateAt(&time, &offset)) return FALSE;
          AddTime(tag, time);
        } else {
          LONG number = 0;
          if (!data.ReadLongAt(&number, &offset)) return FALSE;
          AddBool(tag, int(number), "");
          // The older form keeps its own tag: a PT_SYSTIME value holding the 16-bit number.
          CPropValue& value = m_Values[m_Values.GetSize() - 1];
          SPropValue image = value.GetImage();
          image.ulPropTag = tag;
          value.Set(image);
        }
        break;
      }
      case PT_BINARY: {
        CString hex;
        if (!data.ReadStringAt(&hex, &offset)) return FALSE;
        CBinaryValue bytes;
        bytes.FromHex(hex);
        AddBinary(tag, bytes, "");
        break;
      }
      case PT_MV_STRING8: {
        LONG texts = 0;
        if (!data.ReadLongAt(&texts, &offset)) return FALSE;
        CStringArray list;
        for (LONG i = 0; i < texts; ++i) {
          CString text;
          if (!data.ReadStringAt(&text, &offset)) return FALSE;
          list.Add(text);
        }
        AddStrings(tag, list, "");
        break;
      }
      default:
        break;
    }
  }  return entry == count;
}
