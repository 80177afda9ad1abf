// A status text shown in a dialog of the system's own design: the framework's answer to
// CStatusMessage::ShowInDialog, installed as the status object's hook (CKLVDialog.cpp).
#include "corelib/CStatusMessage.h"
#include "dialogs/framework/CKLVDialog.h"

int CKLVDialog::ShowStatusInDialog(CWnd* pParent, UINT nTemplateId, UINT nButtonId, UINT nTextId,
                                   const CString& caption, const CString& text) {
  CKLVDialog dialog(nTemplateId, pParent);
  CString shown = text;
  dialog.BindControl(BIND_BUTTON, int(nButtonId), NULL);
  dialog.SetCloseButton(int(nButtonId), FALSE);
  dialog.BindControl(BIND_STATIC, int(nTextId), &shown);
  dialog.m_Caption = caption;
  return int(dialog.DoModal());
}
