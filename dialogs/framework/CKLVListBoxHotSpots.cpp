// The hot-spot list box: attachment to a dialog's control.
#include "dialogs/framework/CKLVListBoxHotSpots.h"

IMPLEMENT_DYNCREATE(CKLVListBoxHotSpots, CListBox)

CKLVListBoxHotSpots::CKLVListBoxHotSpots() : m_nControlId(0) {}

CKLVListBoxHotSpots::~CKLVListBoxHotSpots() {
  if (m_hWnd && ::IsWindow(m_hWnd)) UnsubclassWindow();
}

BOOL CKLVListBoxHotSpots::AttachToControl(CWnd* pDialog, int nId) {
  if (!pDialog) return FALSE;
  HWND hControl = ::GetDlgItem(pDialog->m_hWnd, nId);
  if (!hControl) return FALSE;
  m_nControlId = nId;
  if (m_hWnd == hControl) return TRUE;
  if (m_hWnd) {
    if (::IsWindow(m_hWnd)) UnsubclassWindow();
    else Detach();
  }
  return SubclassWindow(hControl);
}

void CKLVListBoxHotSpots::DrawItem(LPDRAWITEMSTRUCT) {}
