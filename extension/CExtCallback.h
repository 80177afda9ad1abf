// The client's callback object of one call, with the failure texts of its operations.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CStatusMessage.h"
#include "extension/CSelectedItem.h"
#include "platform/exchext/ExchExt.h"

class CExtCallback {
 public:
  explicit CExtCallback(IExchExtCallback* pCallback) : m_pCallback(pCallback) {}

  BOOL GetWindow(HWND& hWnd);
  // The object shown (main window: the current folder) and its store, each with a reference
  // the caller releases.
  BOOL GetCurrentFolder(LPMAPIPROP& pFolder, LPMDB& pStore);
  // The open message (message window) and its store, each with a reference the caller releases.
  BOOL GetCurrentMessage(LPMAPIPROP& pMessage, LPMDB& pStore);
  BOOL GetSelectionCount(ULONG& nCount);
  BOOL GetSelectionItem(ULONG nIndex, CSelectedItem& item);
  // The readable items of the selection; FALSE when none could be read.
  BOOL GetSelectedItems(CIndexedArray<CSelectedItem>& items);
  BOOL GetMenuPos(ULONG nCommand, HMENU& hMenu, ULONG& nPosition);

  IExchExtCallback* GetInterface() const { return m_pCallback; }
  CStatusMessage m_Status;

 private:
  BOOL HasCallback();
  BOOL GetObjectOf(LPMAPIPROP& pObject, LPMDB& pStore);
  BOOL Fail(const CString& strText, HRESULT hr);

  IExchExtCallback* m_pCallback;
};
