// The status message shown in a dialog of the system's own design: the one display of a
// status text that needs the dialog framework, so it is defined here rather than with the
// status object.
#include "corelib/CStatusMessage.h"
#include "dialogs/framework/CKLVDialog.h"

int CStatusMessage::ShowInDialog(CWnd* pParent, UINT nTemplateId, UINT nButtonId, UINT nTextId, const CString& caption) {
  CKLVDialog dialog(nTemplateId, pParent);
  CString text = m_Text;
  dialog.BindControl(BIND_BUTTON, int(nButtonId), NULL);
  dialog.SetCloseButton(int(nButtonId), FALSE);
  dialog.BindControl(BIND_STATIC, int(nTextId), &text);
  dialog.m_Caption = caption;
  return int(dialog.DoModal());
}
