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

BOOL CKLVDialog::AskDeleteSelected(INT_PTR nCount, const CString& one, const CString& many) {
  CString question = "Are you sure you want to delete the ";
  if (nCount == 1)
    question += one;
  else
    question.AppendFormat("%d %s", int(nCount), LPCTSTR(many));
  m_Status.SetText(question + " you selected?");
  return m_Status.AskYesNo() == IDYES;
}
