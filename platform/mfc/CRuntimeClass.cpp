// Run-time class records: dynamic creation and the derivation test.
#include "platform/mfc/CRuntimeClass.h"

#include "platform/mfc/CObject.h"

// Creates objects through a record's factory pointer and tests derivation by following the base
// links up to the root.
CObject* CRuntimeClass::CreateObject() const {
  if (m_pfnCreateObject == NULL) return NULL;
  return (*m_pfnCreateObject)();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  if (pBaseClass == NULL) return FALSE;
  // Records are compared by address, not by name.
  for (const CRuntimeClass* c = this; c != NULL; c = c->m_pBaseClass)
    if (c == pBaseClass) return TRUE;
  return FALSE;
}
