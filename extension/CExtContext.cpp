#include "extension/CExtContext.h"

#include <algorithm>
#include <cstring>

#include "corelib/CMapiAttachment.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinResources.h"

IMPLEMENT_DYNCREATE(CExtContext, CObject)

namespace {
// The closing separator is placed like an item of its own; it has no record.
const void* const kNoItem = NULL;

// A message event: the host's callback, wrapped for this call, goes to the context's own
// handler; S_OK tells the host that the handler took the event.
template <class Handler>
HRESULT Handled(LPEXCHEXTCALLBACK lpeecb, Handler handler) {
  CExtCallback callback(lpeecb);
  return handler(callback) ? S_OK : S_FALSE;
}
}  // namespace

HRESULT CExtContext::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = NULL;
  if (riid == IID_IExchExtCommands && m_bCommands)
    *ppv = static_cast<IExchExtCommands*>(this);
  else if (riid == IID_IExchExtMessageEvents && m_bMessageEvents)
    *ppv = static_cast<IExchExtMessageEvents*>(this);
  else if (riid == IID_IExchExtAttachedFileEvents && m_bAttachedFileEvents)
    *ppv = static_cast<IExchExtAttachedFileEvents*>(this);
  else if (riid == IID_IExchExtUserEvents && m_bUserEvents)
    *ppv = static_cast<IExchExtUserEvents*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CExtContext::AddRef() { return ++m_nRefs; }

ULONG CExtContext::Release() {
  if (--m_nRefs == 0) {
    DeleteThis();
    return 0;
  }
  return m_nRefs;
}

// ---- Menus and buttons ------------------------------------------------------------------------

BOOL CExtContext::PlaceItem(CExtCallback& callback, CExtMenuItem* pChild, CString& strFailure) {
  MENUITEMINFOA info;
  memset(&info, 0, sizeof(info));
  info.cbSize = sizeof(info);
  if (!pChild || pChild->m_bSeparator) {
    info.fMask = MIIM_TYPE;
    info.fType = MFT_SEPARATOR;
  } else {
    info.fType = MFT_STRING;
    info.dwTypeData = const_cast<LPSTR>(static_cast<LPCSTR>(pChild->m_strText));
    info.cch = UINT(pChild->m_strText.GetLength());
    if (pChild->m_bPopup) {
      info.fMask = MIIM_TYPE | MIIM_SUBMENU;
      info.hSubMenu = pChild->GetMenuHandle();
    } else {
      info.fMask = MIIM_TYPE | MIIM_ID;
      info.wID = pChild->m_nCommandId;
    }
  }
  HMENU hBar = NULL, hTools = NULL;
  ULONG nPosition = 0;
  BOOL bPlaced = FALSE;
  if (!callback.GetMenuPos(EECMDID_Tools, hBar, nPosition)) {
    strFailure = callback.m_Status.GetText();
  } else if (!(hTools = ::GetSubMenu(hBar, int(nPosition)))) {
    CStatusMessage status;
    status.AddLine("Could not locate the 'Tools' menu on the Outlook menu bar.", TRUE);
    strFailure = status.GetText();
  } else if (::InsertMenuItemA(hTools, 0, TRUE, &info)) {
    bPlaced = TRUE;
  } else {
    CStatusMessage status;
    status.SetText("Could not add to the 'Tools' menu.");
    if (DWORD dwError = ::GetLastError()) status.AddWin32Error(dwError);
    strFailure = status.GetText();
    // The commands stay reachable at the end of the Tools menu.
    if (pChild) {
      CIndexedArray<CExtMenuItem*> stack;
      stack.Add(pChild);
      while (stack.GetSize() > 0) {
        CExtMenuItem* pItem = stack.GetAt(stack.GetSize() - 1);
        stack.RemoveAt(stack.GetSize() - 1);
        if (!pItem->m_bPopup && !pItem->m_bSeparator) ::AppendMenuA(hTools, MF_STRING, pItem->m_nCommandId, pItem->m_strText);
        for (INT_PTR i = pItem->m_Children.GetSize() - 1; i >= 0; --i) stack.Add(&pItem->m_Children.ElementAt(i));
      }
    }
  }
  if (!bPlaced) {
    if (pChild) strFailure = "Could not add the item '" + pChild->m_strText + "' to the Outlook menu.\n" + strFailure;
    ReportMenuFailure(strFailure, hTools, pChild ? static_cast<const void*>(pChild) : kNoItem, info);
  }
  return bPlaced;
}

HRESULT CExtContext::InstallCommands(LPEXCHEXTCALLBACK lpeecb, HWND, HMENU, UINT* lpcmdidBase, LPTBENTRY lptbeArray,
                                     UINT ctbe, ULONG) {
  if (!lpcmdidBase) return S_OK;
  CExtCallback callback(lpeecb);
  const UINT F = *lpcmdidBase;
  m_nFirstCommandId = F;
  UINT nHighestCommand = F, nHighestItem = 0;
  INT_PTR nChildren = m_Root.m_Children.GetSize();
  for (INT_PTR i = 0; i <= nChildren; ++i) {
    CExtMenuItem* pChild = i < nChildren ? &m_Root.m_Children.ElementAt(i) : NULL;
    CString strFailure;
    if (pChild) {
      pChild->AssignCommandIds(F);
      if (!pChild->m_bShown) {
        nHighestCommand = std::max(nHighestCommand, pChild->m_nCommandId);
        nHighestItem = std::max(nHighestItem, pChild->m_nItemId);
        continue;
      }
      if (pChild->m_bPopup && !pChild->BuildMenu(&nHighestItem)) {
        strFailure = "Could not add the item '" + pChild->m_strText + "' to the Outlook menu.\n" +
                     pChild->m_Status.GetText();
        MENUITEMINFOA none;
        memset(&none, 0, sizeof(none));
        ReportMenuFailure(strFailure, NULL, pChild, none);
        continue;
      }
    }
    PlaceItem(callback, pChild, strFailure);
    if (pChild) {
      nHighestCommand = std::max(nHighestCommand, pChild->m_nCommandId);
      nHighestItem = std::max(nHighestItem, pChild->m_nItemId);
    }
  }
  *lpcmdidBase = nHighestItem + nHighestCommand + 1;

  UINT itemIds[kMaxButtons] = {0}, bitmapIds[kMaxButtons] = {0}, stringIds[kMaxButtons] = {0};
  HINSTANCE modules[kMaxButtons] = {0};
  GetToolbarButtons(itemIds, bitmapIds, modules, stringIds);
  for (int i = 0; i < kMaxButtons && itemIds[i] != 0; ++i) {
    if (!bitmapIds[i] || !modules[i] || !stringIds[i]) break;
    CExtButton button;
    if (CExtMenuItem* pItem = m_Root.FindItem(itemIds[i])) {
      button.m_nCommandId = pItem->m_nCommandId;
      button.m_strTip = pItem->m_strText;
    } else {
      button.m_nCommandId = F + itemIds[i] - 1;
      nHighestCommand = std::max(nHighestCommand, button.m_nCommandId);
      nHighestItem = std::max(nHighestItem, itemIds[i]);
      *lpcmdidBase = nHighestItem + nHighestCommand + 1;
    }
    button.m_nBitmap = int(bitmapIds[i]);
    button.m_nStringId = stringIds[i];
    button.m_hModule = modules[i];
    m_Buttons.Add(button);
  }

  LPTBENTRY pEntry = NULL;
  for (UINT i = ctbe; lptbeArray && i > 0 && !pEntry; --i)
    if (lptbeArray[i - 1].tbid == EETBID_STANDARD) pEntry = &lptbeArray[i - 1];
  if (pEntry && pEntry->hwnd && m_Buttons.GetSize() > 0) {
    for (INT_PTR i = 0; i < m_Buttons.GetSize(); ++i) {
      CExtButton& button = m_Buttons.ElementAt(i);
      button.m_nButtonIndex = pEntry->itbbBase++;
      TBADDBITMAP bitmap = {button.m_hModule, UINT_PTR(button.m_nBitmap)};
      button.m_nBitmap = int(::SendMessageA(pEntry->hwnd, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&bitmap)));
    }
  }
  return S_OK;
}

void CExtContext::InitMenu(LPEXCHEXTCALLBACK) {}

BOOL CExtContext::IsOwnCommand(UINT nCommandId, UINT& nItemId) {
  nItemId = 0;
  if (m_nFirstCommandId == 0 || nCommandId < m_nFirstCommandId) return FALSE;
  UINT nCandidate = nCommandId - m_nFirstCommandId + 1;
  CExtMenuItem* pItem = m_Root.FindItem(nCandidate);
  BOOL bOwn = pItem && nCandidate != 0 && pItem->m_nCommandId == nCommandId;
  for (INT_PTR i = 0; !bOwn && i < m_Buttons.GetSize(); ++i) bOwn = m_Buttons.GetAt(i).m_nCommandId == nCommandId;
  if (bOwn) nItemId = nCandidate;
  return bOwn;
}

HRESULT CExtContext::DoCommand(LPEXCHEXTCALLBACK lpeecb, UINT cmdid) {
  CExtCallback callback(lpeecb);
  switch (cmdid) {
    case 32:
    case 33:
    case SC_CLOSE:
      return OnWindowClose(callback) ? S_OK : S_FALSE;
    case SC_SIZE:
      return OnWindowSize(callback) ? S_OK : S_FALSE;
    case SC_MOVE:
      OnWindowMove(callback);
      return S_FALSE;
    case SC_MINIMIZE:
      OnWindowMinimize(callback);
      return S_FALSE;
    case SC_MAXIMIZE:
      OnWindowMaximize(callback);
      return S_FALSE;
    case SC_RESTORE:
      return OnWindowRestore(callback) ? S_OK : S_FALSE;
    case SC_TASKLIST:
      OnTaskList(callback);
      return S_FALSE;
    case 11:
    case 60:
      return S_OK;
    default:
      break;
  }
  if (LONGLONG(cmdid) < LONGLONG(m_nFirstCommandId) - 1) return OnOutlookCommand(callback, cmdid) ? S_OK : S_FALSE;
  // Only the commands this context placed reach the tray program; the ids above them belong
  // to other extensions.
  UINT nItemId = 0;
  if (IsOwnCommand(cmdid, nItemId)) OnMenuCommand(callback, nItemId);
  return S_FALSE;
}

// Nothing of the extension offers help, so the client asks others.
HRESULT CExtContext::Help(LPEXCHEXTCALLBACK, UINT) { return S_FALSE; }

HRESULT CExtContext::QueryHelpText(UINT cmdid, ULONG, LPSTR lpsz, UINT cch) {
  for (INT_PTR i = 0; i < m_Buttons.GetSize(); ++i) {
    const CExtButton& button = m_Buttons.GetAt(i);
    if (button.m_nCommandId != cmdid) continue;
    if (lpsz && cch > 0) {
      UINT n = std::min(UINT(button.m_strTip.GetLength()), cch - 1);
      memcpy(lpsz, static_cast<LPCSTR>(button.m_strTip), n);
      lpsz[n] = '\0';
    }
    return S_OK;
  }
  return S_FALSE;
}

HRESULT CExtContext::QueryButtonInfo(ULONG, UINT itbb, LPTBBUTTON ptbb, LPSTR lpsz, UINT cch, ULONG) {
  for (INT_PTR i = 0; i < m_Buttons.GetSize(); ++i) {
    const CExtButton& button = m_Buttons.GetAt(i);
    if (button.m_nButtonIndex != itbb) continue;
    if (ptbb) {
      memset(ptbb, 0, sizeof(TBBUTTON));
      ptbb->iBitmap = button.m_nBitmap;
      ptbb->idCommand = int(button.m_nCommandId);
      ptbb->fsState = TBSTATE_ENABLED;
      ptbb->fsStyle = TBSTYLE_BUTTON;
      ptbb->dwData = 0;
      ptbb->iString = -1;
    }
    if (lpsz && cch > 0) ::LoadStringA(button.m_hModule, button.m_nStringId, lpsz, int(cch));
    return S_OK;
  }
  return S_FALSE;
}

HRESULT CExtContext::ResetToolbar(ULONG, ULONG) { return S_OK; }

// ---- Events -----------------------------------------------------------------------------------

HRESULT CExtContext::OnRead(LPEXCHEXTCALLBACK lpeecb) {
  return Handled(lpeecb, [this](CExtCallback& c) { return OnRead(c); });
}

HRESULT CExtContext::OnReadComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) {
  return Handled(lpeecb, [&](CExtCallback& c) { return OnReadComplete(c, ulFlags); });
}

HRESULT CExtContext::OnWrite(LPEXCHEXTCALLBACK lpeecb) {
  return Handled(lpeecb, [this](CExtCallback& c) { return OnWrite(c); });
}

HRESULT CExtContext::OnWriteComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) {
  return Handled(lpeecb, [&](CExtCallback& c) { return OnWriteComplete(c, ulFlags); });
}

HRESULT CExtContext::OnCheckNames(LPEXCHEXTCALLBACK lpeecb) {
  return Handled(lpeecb, [this](CExtCallback& c) { return OnCheckNames(c); });
}

HRESULT CExtContext::OnCheckNamesComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) {
  return Handled(lpeecb, [&](CExtCallback& c) { return OnCheckNamesComplete(c, ulFlags); });
}

HRESULT CExtContext::OnSubmit(LPEXCHEXTCALLBACK lpeecb) {
  return Handled(lpeecb, [this](CExtCallback& c) { return OnSubmit(c); });
}

void CExtContext::OnSubmitComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) {
  CExtCallback callback(lpeecb);
  OnSubmitComplete(callback, ulFlags);
}

HRESULT CExtContext::OnReadPattFromSzFile(LPATTACH lpatt, LPSTR lpszFile, ULONG) {
  CExtCallback callback(NULL);
  // The attachment is lent for this call only.
  CMapiAttachment attachment;
  attachment.m_pAttachment = lpatt;
  BOOL bHandled = OnReadAttachmentFromFile(callback, attachment, CString(lpszFile ? lpszFile : ""));
  attachment.m_pAttachment = NULL;
  return bHandled ? S_OK : S_FALSE;
}

void CExtContext::OnSelectionChange(LPEXCHEXTCALLBACK lpeecb) {
  CExtCallback callback(lpeecb);
  OnSelectionChange(callback);
}

void CExtContext::OnObjectChange(LPEXCHEXTCALLBACK lpeecb) {
  CExtCallback callback(lpeecb);
  OnObjectChange(callback);
}
