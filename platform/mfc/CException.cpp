// The exception base.
#include "platform/mfc/CException.h"

// The base has no text to offer, so it empties the buffer; after Delete the pointer must not be
// used.
IMPLEMENT_DYNAMIC(CException, CObject)

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError) *lpszError = 0;
  return FALSE;
}

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}
