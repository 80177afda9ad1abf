// The holder of a window's rich-edit control.
#include "dialogs/framework/CKLVRichEditCtrl.h"

IMPLEMENT_DYNCREATE(CKLVRichEditCtrl, CObject)

CKLVRichEditCtrl::CKLVRichEditCtrl() : m_pWindow(NULL) {}

void CKLVRichEditCtrl::Clear() {
  if (m_pWindow && m_pWindow->m_hWnd) m_pWindow->SetWindowText("");
}
