// Address-book containers.
#include "corelib/CMapiABContainer.h"

// Keeps at most one container interface reference, which Close releases and clears, and deletes
// the child containers on destruction.
IMPLEMENT_DYNCREATE(CMapiABContainer, CPropArray)

CMapiABContainer::CMapiABContainer() { m_Children.SetElementClass(RUNTIME_CLASS(CMapiABContainer)); }

CMapiABContainer::~CMapiABContainer() {
  Close();
  m_Children.DeleteAll();
}

void CMapiABContainer::Close() {
  if (m_pContainer != NULL) m_pContainer->Release();
  m_pContainer = NULL;
}
