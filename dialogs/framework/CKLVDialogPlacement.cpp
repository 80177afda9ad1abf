// The dialog base class, continued: anchored controls that follow the window's size, its
// minimum size, and the window positions kept in the registry per template and mail profile.
#include "corelib/CRegistryKey.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVHiddenAppDialog.h"

namespace {

// Lays out anchored controls when the window is resized and keeps window positions in the
// registry. OnSize takes the first client size it sees as the baseline, and moves each anchored
// control from its first recorded rectangle by the growth since then; the same baseline sets the
// minimum window size. Saving and restoring share a 16-byte value named after the template. Both
// do nothing until the two key names, shared by all dialogs, have been set.
CString g_placementName1;
CString g_placementName2;

// Lowest byte first: 258 is stored as 02 01 00 00. The cast to DWORD lets negative coordinates
// through unchanged, and ReadLittleEndian turns them back.
void AppendLittleEndian(CBinaryValue& value, LONG n) {
  BYTE bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = BYTE((DWORD(n) >> (8 * i)) & 0xFF);
  value.AppendBytes(bytes, 4, FALSE);
}

// Reads four bytes without checking the size, so the caller must know they are there;
// RestoreWindowPosition requires 16.
LONG ReadLittleEndian(const CBinaryValue& value, int nOffset) {
  DWORD n = 0;
  for (int i = 0; i < 4; ++i) n |= DWORD(value.GetByte(nOffset + i)) << (8 * i);
  return LONG(n);
}

CString TemplateValueName(UINT nTemplateId) {
  CString name;
  name.Format("%d", int(nTemplateId));
  return name;
}

}  // namespace

// ---- Declarations -------------------------------------------------------------------------------------

void CKLVDialog::AddAnchor(int nId, int bStretchWidth, int bStretchHeight, int bMoveRight, int bMoveDown) {
  CAnchorInfo anchor;
  anchor.m_nControlId = nId;
  // Four zeros mean "like the anchor before", so a run of controls can share one rule. The first
  // anchor has none before it and keeps its zeros.
  if (!bStretchWidth && !bStretchHeight && !bMoveRight && !bMoveDown && m_Anchors.GetSize() > 0) {
    const CAnchorInfo& previous = m_Anchors[m_Anchors.GetSize() - 1];
    bStretchWidth = previous.m_bStretchWidth;
    bStretchHeight = previous.m_bStretchHeight;
    bMoveRight = previous.m_bMoveRight;
    bMoveDown = previous.m_bMoveDown;
  }
  anchor.m_bStretchWidth = bStretchWidth;
  anchor.m_bStretchHeight = bStretchHeight;
  anchor.m_bMoveRight = bMoveRight;
  anchor.m_bMoveDown = bMoveDown;
  m_Anchors.Add(anchor);
}

// The control must already have been added with AddAnchor. An unknown id changes nothing and
// returns the number of anchors, one past the last index.
int CKLVDialog::ShareAnchorHeight(int nId) {
  for (INT_PTR i = 0; i < m_Anchors.GetSize(); ++i)
    if (m_Anchors[i].m_nControlId == nId) {
      m_Anchors[i].m_bShareHeight = 1;
      return int(i);
    }
  return int(m_Anchors.GetSize());
}

// ---- Resizing ----------------------------------------------------------------------------------------

void CKLVDialog::OnSize(UINT nType, int cx, int cy) {
  // A minimised window leaves before the layout, so its size neither moves controls nor becomes
  // the baseline. Minimising is passed on to the parent dialog, but not to the hidden application
  // window.
  if (nType == SIZE_MINIMIZED) {
    ::EnableWindow(m_hWnd, TRUE);
    CKLVDialog* pParent = ParentDialog();
    if (pParent && !dynamic_cast<CKLVHiddenAppDialog*>(pParent)) pParent->ShowWindow(SW_MINIMIZE);
    return;
  }
  // 0 stands for "not taken yet"; the first real size is kept and later ones are measured against
  // it.
  if (m_nFirstClientWidth == 0) m_nFirstClientWidth = cx;
  if (m_nFirstClientHeight == 0) m_nFirstClientHeight = cy;
  const int dx = cx - m_nFirstClientWidth;
  const int dy = cy - m_nFirstClientHeight;

  // Stacked controls that share the height gained: each one further down moves by the shares
  // of those above it.
  int nShared = 0;
  for (INT_PTR i = 0; i < m_Anchors.GetSize(); ++i) nShared += m_Anchors[i].m_bShareHeight ? 1 : 0;
  // At least 1, because it is used as a divisor below.
  const int nShares = nShared ? nShared : 1;
  // With two sharing controls A and B, B also moving down, the counter starts at 3. A lowers it to
  // 2, so B gets divisor 2: for dy = 100, A grows by 50 and B moves and grows by 50. A moving
  // control after them gets divisor 1 and moves the full 100. This relies on anchors being added
  // from top to bottom.
  int nCounter = nShared + 1;
  for (INT_PTR i = 0; i < m_Anchors.GetSize(); ++i) {
    CAnchorInfo& anchor = m_Anchors[i];
    anchor.m_nShareDivisor = 0;
    // With fewer than two sharing controls the divisor stays 0, which means moving by the whole of
    // dy.
    if (nShared < 2) continue;
    if (anchor.m_bMoveDown) anchor.m_nShareDivisor = nCounter;
    if (anchor.m_bShareHeight) --nCounter;
  }

  for (INT_PTR i = 0; i < m_Anchors.GetSize(); ++i) {
    CAnchorInfo& anchor = m_Anchors[i];
    HWND hControl = Item(anchor.m_nControlId);
    if (!hControl) continue;
    // Recorded once and then reused, so the rounding of the divisions does not add up over many
    // resizes. The rectangle is turned into client coordinates because MoveWindow expects those
    // for a child.
    if (!anchor.HasBase()) {
      ::GetWindowRect(hControl, &anchor.m_rcBase);
      ScreenToClient(&anchor.m_rcBase);
    }
    RECT rc = anchor.m_rcBase;
    if (anchor.m_bMoveRight) {
      rc.left += dx;
      rc.right += dx;
    }
    if (anchor.m_bMoveDown) {
      const int nMove = anchor.m_nShareDivisor ? dy / anchor.m_nShareDivisor : dy;
      rc.top += nMove;
      rc.bottom += nMove;
    }
    if (anchor.m_bStretchHeight) rc.bottom += anchor.m_bShareHeight ? dy / nShares : dy;
    if (anchor.m_bStretchWidth) rc.right += dx;
    ::MoveWindow(hControl, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    ::RedrawWindow(hControl, NULL, NULL, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  }

  if (m_Tabs.GetSize() > 0) {
    CTabInfo& tab = m_Tabs[0];
    HWND hTab = Item(tab.m_nTabId);
    if (hTab && tab.m_pOpenPage && tab.m_pOpenPage->m_hWnd) {
      RECT rc;
      ::GetWindowRect(hTab, &rc);
      // The open page sits inside the tab control with fixed margins: a control of 400 by 300
      // gives a page of 390 by 240.
      tab.m_pOpenPage->SetWindowPos(NULL, 5, 30, (rc.right - rc.left) - 10, (rc.bottom - rc.top) - 60, SWP_NOZORDER);
    }
  }
  CDialog::OnSize(nType, cx, cy);
}

void CKLVDialog::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CDialog::OnGetMinMaxInfo(lpMMI);
  if (!lpMMI) return;
  // The baseline is a client size but this limit covers the whole window, hence the additions.
  lpMMI->ptMinTrackSize.x = m_nFirstClientWidth + 10;
  lpMMI->ptMinTrackSize.y = m_nFirstClientHeight + 30;
}

// ---- Kept positions ----------------------------------------------------------------------------------

void CKLVDialog::SetPlacementKeyNames(const CString& name1, const CString& name2) {
  g_placementName1 = name1;
  g_placementName2 = name2;
}

// An empty path is the signal to both callers that positions are not kept.
CString CKLVDialog::PlacementKeyPath() {
  if (g_placementName1.IsEmpty() || g_placementName2.IsEmpty()) return CString();
  return "Software\\Kelvanta\\" + g_placementName1 + "\\" + g_placementName2 + "\\Windows";
}

// Keeps positions only for windows with anchors that are not pages. A minimised or maximised
// window is not stored, so the last normal position stays in the registry.
void CKLVDialog::SaveWindowPosition() {
  CString path = PlacementKeyPath();
  if (m_Anchors.GetSize() == 0 || path.IsEmpty() || m_bTabPage || m_bEmbeddedPage || m_nTemplateId == 0 || !m_hWnd)
    return;
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  if (!::GetWindowPlacement(m_hWnd, &placement) || placement.showCmd != SW_SHOWNORMAL) return;
  RECT rc;
  ::GetWindowRect(m_hWnd, &rc);
  CBinaryValue value;
  // The order top, left, bottom, right must match the offsets 0, 4, 8 and 12 in
  // RestoreWindowPosition.
  AppendLittleEndian(value, rc.top);
  AppendLittleEndian(value, rc.left);
  AppendLittleEndian(value, rc.bottom);
  AppendLittleEndian(value, rc.right);
  // A position that cannot be kept is lost without a word.
  CRegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, TRUE)) key.SetBinaryValue(TemplateValueName(m_nTemplateId), value);
}

void CKLVDialog::RestoreWindowPosition() {
  CString path = PlacementKeyPath();
  if (path.IsEmpty() || m_nTemplateId == 0 || !m_hWnd) return;
  CRegistryKey key;
  CBinaryValue value;
  if (!key.Open(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, TRUE) ||
      !key.GetBinaryValue(TemplateValueName(m_nTemplateId), value) || value.GetSize() < 16)
    return;
  RECT rc;
  rc.top = ReadLittleEndian(value, 0);
  rc.left = ReadLittleEndian(value, 4);
  rc.bottom = ReadLittleEndian(value, 8);
  rc.right = ReadLittleEndian(value, 12);
  // A position on a screen that is no longer there would leave the window out of reach.
  RECT desktop;
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  // Only a rectangle wholly outside is refused: on a 1920 wide desktop a left edge of 1900 is
  // still restored, 1920 is not.
  if (rc.right <= desktop.left || rc.left >= desktop.right || rc.bottom <= desktop.top || rc.top >= desktop.bottom)
    return;
  MoveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}
