/*
 * Answers an extension's questions about the window it was installed in. A window whose context is
 * EECONTEXT_VIEWER takes its store, folder and selection from the host's view, read again at each
 * call; other windows take the store and the single message from their own HostWindow. Interfaces
 * leave here with a reference added and entry IDs in a block the caller frees, while window, menu
 * and toolbar handles are lent.
 */
#include "platform/host/HostCallback.h"

#include <algorithm>
#include <cstring>

#include "platform/host/MailClientHost.h"

namespace platform::host {

HRESULT HostCallback::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IExchExtCallback) return E_NOINTERFACE;
  *ppv = this;
  AddRef();
  return S_OK;
}

ULONG HostCallback::Release() {
  ULONG left = --refs_;
  // The decision rests on the value the decrement returned; reading refs_ again could touch an
  // object that another thread has already deleted.
  if (left == 0) delete this;
  return left;
}

HRESULT HostCallback::GetVersion(ULONG* lpulVersion, ULONG) {
  if (!lpulVersion) return E_INVALIDARG;
  *lpulVersion = 0x01000000;
  return S_OK;
}

HRESULT HostCallback::GetWindow(HWND* lphwnd) {
  if (!lphwnd) return E_INVALIDARG;
  *lphwnd = window_->hwnd;
  return S_OK;
}

HRESULT HostCallback::GetMenu(HMENU* lphmenu) {
  if (!lphmenu) return E_INVALIDARG;
  *lphmenu = window_->menuBar;
  return S_OK;
}

HRESULT HostCallback::GetToolbar(ULONG tbid, HWND* lphwndTb) {
  if (!lphwndTb) return E_INVALIDARG;
  *lphwndTb = tbid == EETBID_STANDARD ? window_->toolbar : nullptr;
  // Another toolbar id and a window without a toolbar give the same answer, MAPI_E_NOT_FOUND with
  // a NULL handle.
  return *lphwndTb ? S_OK : MAPI_E_NOT_FOUND;
}

HRESULT HostCallback::GetSession(LPMAPISESSION* lppses, LPADRBOOK* lppab) {
  // Cleared before the check on lppses, so the address book is NULL on failure too; no address
  // book is handed out here.
  if (lppab) *lppab = nullptr;
  if (!lppses) return E_INVALIDARG;
  *lppses = host_->Session();
  if (*lppses) (*lppses)->AddRef();
  return *lppses ? S_OK : MAPI_E_NOT_FOUND;
}

HRESULT HostCallback::GetObject(LPMDB* lppmdb, LPMAPIPROP* lppmp) {
  if (!lppmdb || !lppmp) return E_INVALIDARG;
  *lppmdb = nullptr;
  *lppmp = nullptr;
  LPMDB store = window_->context == EECONTEXT_VIEWER ? host_->View().store : window_->store;
  LPMAPIPROP object = window_->context == EECONTEXT_VIEWER ? static_cast<LPMAPIPROP>(host_->View().folder)
                                                           : static_cast<LPMAPIPROP>(window_->message);
  // Both are checked before either is counted, so the caller gets two references or none. S_FALSE
  // passes SUCCEEDED, so callers have to test the pointers as well.
  if (!store || !object) return S_FALSE;
  store->AddRef();
  object->AddRef();
  *lppmdb = store;
  *lppmp = object;
  return S_OK;
}

HRESULT HostCallback::GetSelectionCount(ULONG* lpceid) {
  if (!lpceid) return E_INVALIDARG;
  *lpceid = window_->context == EECONTEXT_VIEWER ? ULONG(host_->View().selection.size()) : 1;
  return S_OK;
}

HRESULT HostCallback::GetSelectionItem(ULONG ieid, ULONG* lpcbEid, LPENTRYID* lppeid, ULONG* lpulType,
                                       LPSTR lpszMsgClass, ULONG cbMsgClass, ULONG* lpulMsgFlags, ULONG) {
  const HostMessage* m = nullptr;
  if (window_->context == EECONTEXT_VIEWER) {
    if (ieid < host_->View().selection.size()) m = &host_->View().selection[ieid];
  } else if (ieid == 0) {
    // A message window acts as a selection of one, its shown message, which agrees with the 1 that
    // GetSelectionCount reports.
    m = &window_->shown;
  }
  if (!m) return E_INVALIDARG;
  if (m->unreadable) return MAPI_E_NOT_FOUND;
  // The entry ID needs both pointers; if one is missing it is left out and the call still succeeds
  // with the other answers.
  if (lpcbEid && lppeid) {
    LPVOID block = nullptr;
    if (MAPIAllocateBuffer(ULONG(m->entryId.size()), &block) != S_OK) return E_OUTOFMEMORY;
    std::memcpy(block, m->entryId.data(), m->entryId.size());
    *lpcbEid = ULONG(m->entryId.size());
    *lppeid = static_cast<LPENTRYID>(block);
  }
  if (lpulType) *lpulType = MAPI_MESSAGE;
  if (lpszMsgClass && cbMsgClass > 0) {
    // One byte is kept for the terminator: "IPM.Note" has 8 characters, so a buffer of 5 receives
    // "IPM." and the zero.
    size_t n = std::min<size_t>(m->messageClass.size(), cbMsgClass - 1);
    std::memcpy(lpszMsgClass, m->messageClass.data(), n);
    lpszMsgClass[n] = '\0';
  }
  if (lpulMsgFlags) *lpulMsgFlags = m->flags;
  return S_OK;
}

HRESULT HostCallback::GetMenuPos(ULONG cmdid, HMENU* lphmenu, ULONG* lpmposMin, ULONG* lpmposMax, ULONG) {
  if (!lphmenu) return E_INVALIDARG;
  *lphmenu = nullptr;
  if (cmdid != EECMDID_Tools || window_->withoutTools) return MAPI_E_NOT_FOUND;
  *lphmenu = window_->menuBar;
  // Positions count from zero, and minimum and maximum are equal because the menu takes a single
  // place on the bar.
  if (lpmposMin) *lpmposMin = 3;  // File, Edit, View, Tools
  if (lpmposMax) *lpmposMax = 3;
  return S_OK;
}

}  // namespace platform::host
