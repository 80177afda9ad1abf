// Client-area contexts.
#include "platform/mfc/CClientDC.h"

// Keeps the window handle so that the destructor releases the context against the same window.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : NULL) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }
