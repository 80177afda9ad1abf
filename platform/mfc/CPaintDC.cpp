// Paint contexts.
#include "platform/mfc/CPaintDC.h"

// Begins painting on construction and ends it on destruction, then detaches the context because
// EndPaint has already released it.
CPaintDC::CPaintDC(CWnd* pWnd) : m_ps(), m_hWnd(pWnd ? pWnd->GetSafeHwnd() : NULL) {
  Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  Detach();
}
