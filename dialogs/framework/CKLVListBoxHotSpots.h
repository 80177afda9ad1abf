// The owner-drawn list box that shows a Management Rule's description one line per item, with
// the parts of a line between "%" signs drawn as links, the hot spots. It remembers where the
// last hot spot of each line was drawn, shows the hand cursor over it, and calls the owning
// window back when it is clicked. Every framework dialog embeds one, subclassed onto the
// control of its hot-spot binding.
#pragma once

#include "platform/mfc/CListBox.h"
#include "platform/mfc/CMapWordToPtr.h"

// Called with the clicked item and its item data; the result is not used.
typedef int (*KLVHotSpotCallback)(int nItem, DWORD_PTR dwItemData);

class CKLVListBoxHotSpots : public CListBox {
  DECLARE_DYNCREATE(CKLVListBoxHotSpots)

 public:
  CKLVListBoxHotSpots();
  ~CKLVListBoxHotSpots() override;

  // Subclasses the dialog's control nId (once per window; again after the window was
  // recreated). FALSE when the dialog has no such control.
  BOOL AttachToControl(CWnd* pDialog, int nId);

  // Draws the line of the item's hot-spot item (a rule or condition) or extra string.
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  // The text of a line's item data as it is drawn (before the "$" signs are removed), and the
  // colour of its hot spots.
  static CString LineText(CObject* pData, COLORREF* pHotColour);

  int m_nControlId;
  KLVHotSpotCallback m_pfnClick;
  CMapWordToPtr m_HotTop;
  CMapWordToPtr m_HotLeft;
  CMapWordToPtr m_HotBottom;
  CMapWordToPtr m_HotRight;
  HCURSOR m_hHotCursor;
  HCURSOR m_hNormalCursor;
  int m_nHotItem;
  int m_bOverHotSpot;

 protected:
  afx_msg LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The item under the point, -1 when the point is outside every item.
  int ItemUnder(LPARAM lParam) const;
  void ForgetHotSpot(int nItem);
  void RecordHotSpot(int nItem, const RECT& rcItem, int nLeft, int nRight);
};
