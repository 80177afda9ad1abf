#include "extension/CExtMenuItem.h"

#include "platform/win/WinErrors.h"
#include "platform/win/WinResources.h"

CExtMenuItem::CExtMenuItem(UINT nItemId, const CString& strText, BOOL bSeparator, BOOL bPopup)
    : m_nItemId(nItemId), m_strText(strText), m_bSeparator(bSeparator), m_bPopup(bPopup) {}

CExtMenuItem::CExtMenuItem(const CExtMenuItem& other) { *this = other; }

CExtMenuItem::CExtMenuItem(CExtMenuItem&& other) noexcept
    : m_Status(other.m_Status),
      m_nItemId(other.m_nItemId),
      m_nCommandId(other.m_nCommandId),
      m_strText(other.m_strText),
      m_bSeparator(other.m_bSeparator),
      m_bShown(other.m_bShown),
      m_bPopup(other.m_bPopup),
      m_Children(std::move(other.m_Children)),
      m_hPopup(other.m_hPopup) {}

CExtMenuItem& CExtMenuItem::operator=(const CExtMenuItem& other) {
  if (this == &other) return *this;
  m_Status = other.m_Status;
  m_nItemId = other.m_nItemId;
  m_nCommandId = other.m_nCommandId;
  m_strText = other.m_strText;
  m_bSeparator = other.m_bSeparator;
  m_bShown = other.m_bShown;
  m_bPopup = other.m_bPopup;
  m_Children.RemoveAll();
  for (INT_PTR i = 0; i < other.m_Children.GetSize(); ++i) m_Children.Add(other.m_Children.GetAt(i));
  m_hPopup = other.m_hPopup;
  return *this;
}

CExtMenuItem::~CExtMenuItem() = default;

CExtMenuItem& CExtMenuItem::AddChild(const CExtMenuItem& child) {
  INT_PTR at = m_Children.Add(child);
  return m_Children.ElementAt(at);
}

void CExtMenuItem::AssignCommandIds(UINT nFirstCommandId) {
  if (m_nItemId != 0) m_nCommandId = nFirstCommandId + m_nItemId - 1;
  for (INT_PTR i = 0; i < m_Children.GetSize(); ++i) m_Children.ElementAt(i).AssignCommandIds(nFirstCommandId);
}

BOOL CExtMenuItem::BuildMenu(UINT* pHighestItem) {
  if (!m_hPopup) m_hPopup = ::CreatePopupMenu();
  BOOL bBuilt = m_hPopup != NULL;
  for (INT_PTR i = 0; bBuilt && i < m_Children.GetSize(); ++i) {
    CExtMenuItem& child = m_Children.ElementAt(i);
    if (pHighestItem && child.m_nItemId > *pHighestItem) *pHighestItem = child.m_nItemId;
    if (child.m_bPopup) {
      bBuilt = child.BuildMenu(pHighestItem) &&
               ::AppendMenuA(m_hPopup, MF_POPUP, reinterpret_cast<UINT_PTR>(child.m_hPopup), child.m_strText);
      if (!bBuilt) m_Status = child.m_Status;
    } else {
      bBuilt = ::AppendMenuA(m_hPopup, child.m_bSeparator ? MF_SEPARATOR : MF_STRING, child.m_nCommandId,
                             child.m_bSeparator ? NULL : (LPCSTR)child.m_strText);
    }
    if (!bBuilt && m_Status.GetText().IsEmpty()) m_Status.AddWin32Error(::GetLastError());
  }
  if (!m_hPopup) m_Status.AddWin32Error(::GetLastError());
  if (!bBuilt) DestroyMenus(TRUE);
  return bBuilt;
}

void CExtMenuItem::DestroyMenus(BOOL bOwn) {
  if (bOwn && m_hPopup) {
    ::DestroyMenu(m_hPopup);
    m_hPopup = NULL;
  }
}

CExtMenuItem* CExtMenuItem::FindItem(UINT nItemId) {
  if (m_nItemId == nItemId) return this;
  for (INT_PTR i = 0; i < m_Children.GetSize(); ++i)
    if (CExtMenuItem* found = m_Children.ElementAt(i).FindItem(nItemId)) return found;
  return NULL;
}

HMENU CExtMenuItem::GetMenuHandle() const { return m_hPopup; }
