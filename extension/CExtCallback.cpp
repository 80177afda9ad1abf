#include "extension/CExtCallback.h"

#include "platform/mapi/MapiCore.h"

namespace {
const char kNoCallback[] = "No Outlook callback object available.";
}

// Every operation needs the pointer the client passed, which it may leave out.
BOOL CExtCallback::HasCallback() {
  if (m_pCallback) return TRUE;
  m_Status.SetText(kNoCallback);
  return FALSE;
}

BOOL CExtCallback::Fail(const CString& strText, HRESULT hr) {
  m_Status.SetText(strText);
  m_Status.AddMapiError(hr, NULL);
  return FALSE;
}

BOOL CExtCallback::GetWindow(HWND& hWnd) {
  hWnd = NULL;
  if (!HasCallback()) return FALSE;
  HRESULT hr = m_pCallback->GetWindow(&hWnd);
  if (FAILED(hr)) return Fail("Could not retrieve the current window.", hr);
  return TRUE;
}

BOOL CExtCallback::GetObjectOf(LPMAPIPROP& pObject, LPMDB& pStore) {
  pObject = NULL;
  pStore = NULL;
  if (!HasCallback()) return FALSE;
  HRESULT hr = m_pCallback->GetObject(&pStore, &pObject);
  if (FAILED(hr)) {
    m_Status.ClearText();
    m_Status.AddMapiError(hr, NULL);
    return FALSE;
  }
  return TRUE;
}

BOOL CExtCallback::GetCurrentFolder(LPMAPIPROP& pFolder, LPMDB& pStore) { return GetObjectOf(pFolder, pStore); }

BOOL CExtCallback::GetCurrentMessage(LPMAPIPROP& pMessage, LPMDB& pStore) { return GetObjectOf(pMessage, pStore); }

BOOL CExtCallback::GetSelectionCount(ULONG& nCount) {
  nCount = 0;
  if (!HasCallback()) return FALSE;
  HRESULT hr = m_pCallback->GetSelectionCount(&nCount);
  if (FAILED(hr)) return Fail("Could not retrieve the currently selected items.", hr);
  return TRUE;
}

BOOL CExtCallback::GetSelectionItem(ULONG nIndex, CSelectedItem& item) {
  if (!HasCallback()) return FALSE;
  ULONG cb = 0, nType = 0, nFlags = 0;
  LPENTRYID pId = NULL;
  char szClass[256] = {0};
  HRESULT hr = m_pCallback->GetSelectionItem(nIndex, &cb, &pId, &nType, szClass, sizeof(szClass), &nFlags, 0);
  if (FAILED(hr)) return Fail("Could not retrieve a selected item.", hr);
  item.m_EntryId.AppendBytes(reinterpret_cast<const BYTE*>(pId), int(cb), TRUE);
  // The client allocates the entry ID for the caller.
  if (pId) MAPIFreeBuffer(pId);
  item.m_nObjectType = nType;
  item.m_strMessageClass = szClass;
  item.m_nMessageFlags = nFlags;
  return TRUE;
}

BOOL CExtCallback::GetSelectedItems(CIndexedArray<CSelectedItem>& items) {
  items.RemoveAll();
  ULONG nCount = 0;
  if (!GetSelectionCount(nCount)) return FALSE;
  for (ULONG i = 0; i < nCount; ++i) {
    CSelectedItem item;
    if (GetSelectionItem(i, item)) items.Add(std::move(item));
  }
  return items.GetSize() > 0;
}

BOOL CExtCallback::GetMenuPos(ULONG nCommand, HMENU& hMenu, ULONG& nPosition) {
  hMenu = NULL;
  nPosition = 0;
  if (!HasCallback()) return FALSE;
  HRESULT hr = m_pCallback->GetMenuPos(nCommand, &hMenu, &nPosition, NULL, 0);
  if (FAILED(hr)) return Fail("Could not locate the required Outlook menu.", hr);
  return TRUE;
}
