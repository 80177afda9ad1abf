// Wait cursor scope.
#include "platform/mfc/CWaitCursor.h"

// Sets the busy cursor on construction and keeps the replaced one for the destructor.
CWaitCursor::CWaitCursor() : m_hOldCursor(::SetCursor(::LoadCursorA(NULL, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor() { ::SetCursor(m_hOldCursor); }

void CWaitCursor::Restore() { ::SetCursor(::LoadCursorA(NULL, IDC_WAIT)); }
