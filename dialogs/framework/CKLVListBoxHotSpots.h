// The list box with clickable parts of its lines, embedded in every framework dialog and
// subclassed onto the control of a hot-spot binding. It remembers the id of the control it
// serves; drawing and clicking its hot spots are added with the rule description windows.
#pragma once

#include "platform/mfc/CListBox.h"

class CKLVListBoxHotSpots : public CListBox {
  DECLARE_DYNCREATE(CKLVListBoxHotSpots)

 public:
  CKLVListBoxHotSpots();
  ~CKLVListBoxHotSpots() override;

  // Subclasses the dialog's control nId (once per window; again after the window was
  // recreated). FALSE when the dialog has no such control.
  BOOL AttachToControl(CWnd* pDialog, int nId);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  int m_nControlId;
};
