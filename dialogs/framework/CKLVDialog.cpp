// The dialog base class: construction, modeless creation and the shared defaults.
#include "dialogs/framework/CKLVDialog.h"

namespace {
UINT g_busyCursor = 0;
HICON g_dialogIcon = NULL;
}  // namespace

CKLVDialog::CKLVDialog(UINT nTemplateId, CWnd* pParent)
    : CDialog(nTemplateId, pParent), m_nTemplateId(nTemplateId), m_pParent(pParent) {}

CKLVDialog::~CKLVDialog() = default;

BOOL CKLVDialog::CreateModeless() { return CDialog::Create(m_nTemplateId, m_pParent); }

void CKLVDialog::SetBusyCursor(UINT nCursorId) { g_busyCursor = nCursorId; }

UINT CKLVDialog::GetBusyCursor() { return g_busyCursor; }

void CKLVDialog::SetDialogIcon(HICON hIcon) { g_dialogIcon = hIcon; }

HICON CKLVDialog::GetDialogIcon() { return g_dialogIcon; }
