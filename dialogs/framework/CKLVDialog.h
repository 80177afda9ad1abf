// The dialog base class of the system's windows: a dialog on one template that keeps its
// template id, and the process-wide defaults every such dialog shares (busy cursor, small
// icon). Control bindings, anchors and the other framework services are added here as the
// windows need them.
#pragma once

#include "platform/mfc/CDialog.h"

class CKLVDialog : public CDialog {
 public:
  // nTemplateId: the dialog template; pParent NULL for a top-level dialog.
  CKLVDialog(UINT nTemplateId, CWnd* pParent);
  ~CKLVDialog() override;

  // Creates the window modeless from the template and parent; the class library's result.
  BOOL CreateModeless();

  // The cursor resource every dialog shows while busy.
  static void SetBusyCursor(UINT nCursorId);
  static UINT GetBusyCursor();
  // The small icon every dialog sets when it opens.
  static void SetDialogIcon(HICON hIcon);
  static HICON GetDialogIcon();

  UINT m_nTemplateId;
  CWnd* m_pParent;
};
