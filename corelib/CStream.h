// A stream opened on a MAPI property, read as text in 1024-byte blocks (the message body and
// the rich-edit viewer read through it).
#pragma once

#include "corelib/CStatusMessage.h"
#include "platform/mapi/MapiCore.h"

class CStream : public CObject {
  DECLARE_DYNCREATE(CStream)

 public:
  CStream() = default;
  ~CStream() override;

  BOOL OpenProperty(ULONG tag, IMAPIProp* object, BOOL create, BOOL* notFound, BOOL modify);
  BOOL ReadText(CString& out);
  BOOL Read(void* buffer, ULONG size, ULONG* read);
  // Takes over a stream (releasing the one held); the caller's reference passes to this object.
  void Attach(IStream* stream);
  IStream* Detach();
  IStream* GetInterface() const { return m_pStream; }

  CStatusMessage& GetStatus() { return m_Status; }
  CString GetStatusText() const { return m_Status.GetText(); }

 private:
  CStatusMessage m_Status;
  IStream* m_pStream = NULL;
};
