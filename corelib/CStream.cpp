// Streams on MAPI properties.
#include "corelib/CStream.h"

#include <cstring>

#include "corelib/StringUtils.h"

// Wraps one COM stream, usually opened on a MAPI property, and turns failures into status texts.
// OpenProperty or Attach supplies the stream, the read methods consume it from its current
// position, and the destructor releases it. The object owns exactly one reference, which Detach
// hands back to the caller.
IMPLEMENT_DYNCREATE(CStream, CObject)

CStream::~CStream() { Attach(NULL); }

// Does not call AddRef, since the caller's reference is taken over; NULL just releases the held
// stream.
void CStream::Attach(IStream* stream) {
  if (m_pStream != NULL) m_pStream->Release();
  m_pStream = stream;
}

IStream* CStream::Detach() {
  IStream* stream = m_pStream;
  m_pStream = NULL;
  return stream;
}

BOOL CStream::OpenProperty(ULONG tag, IMAPIProp* object, BOOL create, BOOL* notFound, BOOL modify) {
  Attach(NULL);
  if (object == NULL || !IsValidObjectPointer(object)) {
    m_Status.SetText("An attempt was made to open data without a valid object.");
    m_Status.AddSupportLine();
    return FALSE;
  }
  ULONG flags = (modify ? MAPI_MODIFY : 0) | (create ? MAPI_CREATE : 0);
  LPUNKNOWN unknown = NULL;
  HRESULT hr = object->OpenProperty(tag, &IID_IStream, 0, flags, &unknown);
  if (FAILED(hr)) {
    // Only ever set to TRUE, so the caller must initialise it to FALSE.
    if (hr == MAPI_E_NOT_FOUND && notFound != NULL) *notFound = TRUE;
    LPMAPIERROR error = NULL;
    object->GetLastError(hr, 0, &error);
    m_Status.SetText("Could not open a property of this object.");
    m_Status.AddMapiError(hr, error);
    return FALSE;
  }
  m_pStream = static_cast<IStream*>(unknown);
  return TRUE;
}

BOOL CStream::ReadText(CString& out) {
  out.Empty();
  if (m_pStream == NULL) {
    m_Status.SetText("An attempt was made to read data without a valid source.");
    m_Status.AddSupportLine();
    return FALSE;
  }
  for (;;) {
    char buffer[1024];
    memset(buffer, 0, sizeof(buffer));
    ULONG read = 0;
    HRESULT hr = m_pStream->Read(buffer, sizeof(buffer), &read);
    if (FAILED(hr)) {
      m_Status.SetText("Could not read data from a property/object.");
      m_Status.AddStorageError(hr);
      return FALSE;
    }
    // Stops at the first zero byte of the block, which keeps a terminator out of the text.
    out += CString(buffer, int(strnlen(buffer, read)));
    // A short block marks the end: 2500 bytes arrive as 1024, 1024 and 452. Exactly 1024 bytes
    // need a second read that returns 0.
    if (read < sizeof(buffer)) return TRUE;
  }
}

BOOL CStream::Read(void* buffer, ULONG size, ULONG* read) {
  if (buffer == NULL || read == NULL || !IsValidPointer(buffer, size)) {
    m_Status.SetText("An attempt was made to read data without valid parameters.");
    m_Status.AddSupportLine();
    return FALSE;
  }
  if (m_pStream == NULL) {
    m_Status.SetText("An attempt was made to read data without a valid source.");
    m_Status.AddSupportLine();
    return FALSE;
  }
  // Drops the text of an earlier failure, so it is empty after success.
  m_Status.ClearText();
  HRESULT hr = m_pStream->Read(buffer, size, read);
  if (FAILED(hr)) {
    m_Status.SetText("Could not read data from a property/object.");
    m_Status.AddStorageError(hr);
    return FALSE;
  }
  return TRUE;
}
