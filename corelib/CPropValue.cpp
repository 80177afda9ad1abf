// One MAPI property value with owned copies of its data.
#include "corelib/CPropValue.h"

#include <cstring>
#include <utility>

#include "corelib/CStatusMessage.h"
#include "platform/win/WinTime.h"

CPropValue::CPropValue() { memset(&m_Image, 0, sizeof(m_Image)); }

// The image is zeroed first. The call to Copy is virtual, but during construction it reaches
// CPropValue::Copy even when a derived object is being built.
CPropValue::CPropValue(const CPropValue& other) : CPropValue() { Copy(other); }

CPropValue::CPropValue(CPropValue&& other) noexcept
    : m_Image(other.m_Image),
      m_Label(std::move(other.m_Label)),
      m_Text(std::move(other.m_Text)),
      m_Bytes(std::move(other.m_Bytes)),
      m_Time(other.m_Time) {
  // CStringArray has no move, so the texts are copied. The image still holds the pointers of the
  // other value, and PointImage aims it at the members of this one.
  m_Texts.Copy(other.m_Texts);
  PointImage();
}

CPropValue& CPropValue::operator=(const CPropValue& other) {
  if (this != &other) Copy(other);
  return *this;
}

void CPropValue::Empty() {
  EmptyKeepingBytes();
  m_Bytes.Clear();
}

// Neither the label nor m_Time is cleared: a label survives every Set call, and a time left from
// before stays hidden because GetTime asks for PT_SYSTIME first.
void CPropValue::EmptyKeepingBytes() {
  m_Image.ulPropTag = 0;
  m_Image.dwAlignPad = 0;
  memset(&m_Image.Value, 0, sizeof(m_Image.Value));
  m_Text.Empty();
  m_Texts.RemoveAll();
}

// Text and bytes live in the members; the image must follow them wherever they are.
void CPropValue::PointImage() {
  switch (GetType()) {
    case PT_STRING8:
      m_Image.Value.lpszA = const_cast<LPSTR>(static_cast<LPCSTR>(m_Text));
      break;
    case PT_BINARY:
      m_Image.Value.bin.cb = ULONG(m_Bytes.GetSize());
      m_Image.Value.bin.lpb = m_Bytes.GetData();
      break;
    case PT_MV_STRING8:
      m_Image.Value.MVszA.cValues = ULONG(m_Texts.GetSize());
      // The owned texts are CString objects, with no array of plain pointers to offer, so the
      // image carries only their count. Readers must use GetStrings and not follow lppszA.
      m_Image.Value.MVszA.lppszA = NULL;
      break;
    default:
      break;
  }
}

void CPropValue::Copy(const CPropValue& other) {
  if (this == &other) return;
  m_Image = other.m_Image;
  m_Label = other.m_Label;
  m_Text = other.m_Text;
  m_Texts.Copy(other.m_Texts);
  m_Bytes.Copy(other.m_Bytes);
  m_Time = other.m_Time;
  // Comes last: the image copied above still points into the other value's text and bytes.
  PointImage();
}

void CPropValue::Set(const SPropValue& value) {
  // Empty leaves m_Time alone, so an earlier time is dropped here for every type.
  m_Time = CTime();
  // Text and bytes go straight into the members, over what they held (a table's rows are set
  // over batch after batch, keeping their room); the result is that of SetString and SetBinary.
  switch (PROP_TYPE(value.ulPropTag)) {
    case PT_STRING8:
      Empty();
      m_Image.ulPropTag = CompleteTag(value.ulPropTag, PT_STRING8);
      if (value.Value.lpszA != NULL) m_Text = value.Value.lpszA;
      PointImage();
      return;
    case PT_BINARY:
      EmptyKeepingBytes();
      m_Image.ulPropTag = CompleteTag(value.ulPropTag, PT_BINARY);
      if (value.Value.bin.lpb != NULL && value.Value.bin.cb > 0)
        m_Bytes.AppendBytes(value.Value.bin.lpb, int(value.Value.bin.cb), TRUE);
      else
        m_Bytes.Clear();
      PointImage();
      return;
    default:
      Empty();
      break;
  }
  m_Image = value;
  switch (PROP_TYPE(value.ulPropTag)) {
    case PT_SYSTIME: {
      SYSTEMTIME st;
      // Years outside 1980 to 2070 keep the raw FILETIME in the image but leave m_Time at its
      // default: a year of 4501 ends here, while 1980 and 2070 both go on to SetTime.
      if (FileTimeToSystemTime(&value.Value.ft, &st) && (st.wYear > 2070 || st.wYear < 1980)) break;
      SetTime(value.ulPropTag, CTime(value.Value.ft));
      // SetTime has emptied the image, so the raw FILETIME is put back beside the converted time.
      m_Image = value;
      break;
    }
    case PT_MV_STRING8: {
      CStringArray texts;
      // A null entry becomes an empty text, so later ones keep their positions; a null list gives
      // no texts at all.
      for (ULONG i = 0; i < value.Value.MVszA.cValues && value.Value.MVszA.lppszA != NULL; ++i)
        texts.Add(value.Value.MVszA.lppszA[i] != NULL ? CString(value.Value.MVszA.lppszA[i]) : CString());
      SetStrings(value.ulPropTag, texts);
      break;
    }
    default:
      break;
  }
}

void CPropValue::SetString(ULONG tag, const CString& text) {
  Empty();
  // A bare ID gets the type in its low 16 bits: 0x0037 with PT_STRING8 (0x001E) becomes
  // 0x0037001E. A full tag is stored as given, and its own type then decides which getter answers.
  m_Image.ulPropTag = CompleteTag(tag, PT_STRING8);
  m_Text = text;
  PointImage();
}

void CPropValue::SetStrings(ULONG tag, const CStringArray& texts) {
  Empty();
  m_Image.ulPropTag = CompleteTag(tag, PT_MV_STRING8);
  m_Texts.Copy(texts);
  PointImage();
}

void CPropValue::SetLong(ULONG tag, LONG value) {
  Empty();
  m_Image.ulPropTag = CompleteTag(tag, PT_LONG);
  m_Image.Value.l = value;
}

void CPropValue::SetTime(ULONG tag, CTime time) {
  Empty();
  // Only m_Time receives the time; the image's FILETIME stays zero unless Set fills it in
  // afterwards.
  m_Image.ulPropTag = CompleteTag(tag, PT_SYSTIME);
  m_Time = time;
}

void CPropValue::SetBinary(ULONG tag, const CBinaryValue& bytes) {
  Empty();
  m_Image.ulPropTag = CompleteTag(tag, PT_BINARY);
  m_Bytes.Copy(bytes);
  PointImage();
}

void CPropValue::SetBool(ULONG tag, short value) {
  Empty();
  m_Image.ulPropTag = CompleteTag(tag, PT_BOOLEAN);
  // The cast keeps the 16 bits unsigned, so -1 is stored as 65535 and GetBool returns 65535. Test
  // the result against zero, not against TRUE.
  m_Image.Value.b = USHORT(value);
}

BOOL CPropValue::GetString(CString& out) const {
  if (GetType() != PT_STRING8) return FALSE;
  out = m_Text;
  return TRUE;
}

BOOL CPropValue::GetLong(LONG& out) const {
  if (GetType() != PT_LONG) return FALSE;
  out = m_Image.Value.l;
  return TRUE;
}

BOOL CPropValue::GetBool(int& out) const {
  if (GetType() != PT_BOOLEAN) return FALSE;
  out = int(m_Image.Value.b);
  return TRUE;
}

BOOL CPropValue::GetError(LONG& out) const {
  if (GetType() != PT_ERROR) return FALSE;
  out = LONG(m_Image.Value.err);
  return TRUE;
}

BOOL CPropValue::GetBinary(CBinaryValue& out) const {
  if (GetType() != PT_BINARY) return FALSE;
  out.Copy(m_Bytes);
  return TRUE;
}

BOOL CPropValue::GetTime(CTime& out) const {
  if (GetType() != PT_SYSTIME) return FALSE;
  out = m_Time;
  return TRUE;
}

BOOL CPropValue::GetStrings(CStringArray& out) const {
  out.RemoveAll();
  if (GetType() != PT_MV_STRING8) return FALSE;
  out.Copy(m_Texts);
  return TRUE;
}

BOOL CPropValue::IsEqual(const CPropValue& other) const {
  if (GetTag() != other.GetTag()) return FALSE;
  switch (GetType()) {
    case PT_LONG:
      return m_Image.Value.l == other.m_Image.Value.l;
    case PT_BOOLEAN:
      return m_Image.Value.b == other.m_Image.Value.b;
    case PT_STRING8:
      return m_Text == other.m_Text;
    case PT_BINARY:
      return m_Bytes.IsEqual(other.m_Bytes);
    case PT_MV_STRING8:
      if (m_Texts.GetSize() != other.m_Texts.GetSize()) return FALSE;
      for (INT_PTR i = 0; i < m_Texts.GetSize(); ++i)
        if (!(m_Texts[i] == other.m_Texts[i])) return FALSE;
      return TRUE;
    // Types without a case above, PT_SYSTIME and PT_ERROR among them, count as equal once the tags
    // match.
    default:
      return TRUE;
  }
}

void CPropValue::ToText(CString& out) const {
  // Format replaces whatever out held. With tag 0x0037001E, label Subject and text Hi the result
  // is 0x0037001e : Subject : "Hi".
  out.Format("0x%08x : ", GetTag());
  if (!m_Label.IsEmpty()) out += m_Label + " : ";
  CString value;
  switch (GetType()) {
    case PT_LONG:
    case PT_I8:
      value.Format("%d", int(m_Image.Value.l));
      break;
    case PT_ERROR: {
      CStatusMessage status;
      status.AddMapiError(HRESULT(m_Image.Value.err), NULL);
      value = status.GetText();
      // The appender starts with a line break; the value line holds only its text.
      if (value.GetLength() > 0 && value[0] == '\n') value = value.Mid(1);
      break;
    }
    case PT_BOOLEAN:
      value = m_Image.Value.b ? "TRUE" : "FALSE";
      break;
    case PT_STRING8:
      value = "\"" + m_Text + "\"";
      break;
    case PT_SYSTIME:
      value = m_Time.Format("%c");
      break;
    case PT_BINARY:
      value = m_Bytes.ToHex();
      break;
    case PT_MV_STRING8:
      for (INT_PTR i = 0; i < m_Texts.GetSize(); ++i) {
        if (i > 0) value += "; ";
        value += "\"" + m_Texts[i] + "\"";
      }
      break;
    default:
      value = "?";
      break;
  }
  out += value;
}
