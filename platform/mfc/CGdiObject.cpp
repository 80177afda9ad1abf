// GDI object ownership.
#include "platform/mfc/CGdiObject.h"

// Holds at most one GDI handle, freeing it on replacement, on request or on destruction.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  // A NULL handle, as from a failed creation, is refused before the current object is freed.
  if (hObject == NULL) return FALSE;
  DeleteObject();
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = NULL;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == NULL) return FALSE;
  BOOL ok = ::DeleteObject(m_hObject);
  m_hObject = NULL;
  return ok;
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
