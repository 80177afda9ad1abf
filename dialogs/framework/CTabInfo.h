// One declared tab control of a dialog: its pages and the one page dialog shown at a time.
#pragma once

#include "dialogs/framework/CStableArray.h"
#include "dialogs/framework/CTabPageInfo.h"

class CKLVDialog;

class CTabInfo {
 public:
  CTabInfo() : m_nTabId(0), m_pOpenPage(NULL), m_PageRect{0, 0, 0, 0}, m_nPlacement(0) {}

  int m_nTabId;
  CStableArray<CTabPageInfo> m_Pages;  // the page index is the position
  CKLVDialog* m_pOpenPage;             // NULL while no page is shown
  RECT m_PageRect;
  int m_nPlacement;                    // 0: inside the tab control
};
