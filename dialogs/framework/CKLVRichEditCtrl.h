// The holder of a window's rich-edit control (the window sets it; not owned).
#pragma once

#include "platform/mfc/Afx.h"
#include "platform/mfc/CWnd.h"

class CKLVRichEditCtrl : public CObject {
  DECLARE_DYNCREATE(CKLVRichEditCtrl)

 public:
  CKLVRichEditCtrl();

  // Empties the control; nothing without one.
  void Clear();

  CWnd* m_pWindow;
};
