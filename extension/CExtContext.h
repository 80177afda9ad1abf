// One context of the client (its main window, a message window): the extension's command
// and event interfaces on one reference count, each call turned into a virtual hook whose
// TRUE answers S_OK and FALSE S_FALSE.
#pragma once

#include "corelib/CIndexedArray.h"
#include "extension/CExtButton.h"
#include "extension/CExtCallback.h"
#include "extension/CExtMenuItem.h"
#include "platform/exchext/ExchExt.h"
#include "platform/mfc/Afx.h"

class CMapiAttachment;
class CZBExtension;

class CExtContext : public CObject,
                    public IExchExtCommands,
                    public IExchExtMessageEvents,
                    public IExchExtAttachedFileEvents,
                    public IExchExtUserEvents {
  DECLARE_DYNCREATE(CExtContext)

 public:
  static const int kMaxButtons = 50;

  CExtContext() = default;
  ~CExtContext() override = default;

  // IUnknown, shared by the four interfaces.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IExchExtCommands
  HRESULT InstallCommands(LPEXCHEXTCALLBACK lpeecb, HWND hwnd, HMENU hmenu, UINT* lpcmdidBase, LPTBENTRY lptbeArray,
                          UINT ctbe, ULONG ulFlags) override;
  void InitMenu(LPEXCHEXTCALLBACK lpeecb) override;
  HRESULT DoCommand(LPEXCHEXTCALLBACK lpeecb, UINT cmdid) override;
  HRESULT Help(LPEXCHEXTCALLBACK lpeecb, UINT cmdid) override;
  HRESULT QueryHelpText(UINT cmdid, ULONG ulFlags, LPSTR lpsz, UINT cch) override;
  HRESULT QueryButtonInfo(ULONG tbid, UINT itbb, LPTBBUTTON ptbb, LPSTR lpsz, UINT cch, ULONG ulFlags) override;
  HRESULT ResetToolbar(ULONG tbid, ULONG ulFlags) override;

  // IExchExtMessageEvents
  HRESULT OnRead(LPEXCHEXTCALLBACK lpeecb) override;
  HRESULT OnReadComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) override;
  HRESULT OnWrite(LPEXCHEXTCALLBACK lpeecb) override;
  HRESULT OnWriteComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) override;
  HRESULT OnCheckNames(LPEXCHEXTCALLBACK lpeecb) override;
  HRESULT OnCheckNamesComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) override;
  HRESULT OnSubmit(LPEXCHEXTCALLBACK lpeecb) override;
  void OnSubmitComplete(LPEXCHEXTCALLBACK lpeecb, ULONG ulFlags) override;

  // IExchExtAttachedFileEvents
  HRESULT OnReadPattFromSzFile(LPATTACH lpatt, LPSTR lpszFile, ULONG ulFlags) override;
  HRESULT OnWritePattToSzFile(LPATTACH, LPSTR, ULONG) override { return S_FALSE; }
  HRESULT QueryDisallowOpenPatt(LPATTACH) override { return S_FALSE; }
  HRESULT OnOpenPatt(LPATTACH) override { return S_FALSE; }
  HRESULT OnOpenSzFile(LPSTR, ULONG) override { return S_FALSE; }

  // IExchExtUserEvents
  void OnSelectionChange(LPEXCHEXTCALLBACK lpeecb) override;
  void OnObjectChange(LPEXCHEXTCALLBACK lpeecb) override;

  // The context's own hooks.
  virtual void InitContext() {}
  virtual BOOL OnOutlookCommand(CExtCallback& callback, UINT nCommandId) { return FALSE; }
  virtual BOOL OnMenuCommand(CExtCallback& callback, UINT nItemId) { return FALSE; }
  virtual BOOL OnWindowClose(CExtCallback& callback) { return FALSE; }
  virtual BOOL OnWindowMaximize(CExtCallback& callback) { return FALSE; }
  virtual BOOL OnWindowMinimize(CExtCallback& callback) { return FALSE; }
  virtual BOOL OnWindowMove(CExtCallback& callback) { return FALSE; }
  virtual BOOL OnWindowRestore(CExtCallback& callback) { return FALSE; }
  virtual BOOL OnWindowSize(CExtCallback& callback) { return FALSE; }
  virtual BOOL OnTaskList(CExtCallback& callback) { return FALSE; }
  virtual void OnContextInstalled(CExtCallback& callback) {}
  virtual void OnSubmitComplete(CExtCallback& callback, ULONG nFlags) {}
  virtual BOOL OnSubmit(CExtCallback& callback) { return FALSE; }
  virtual BOOL OnRead(CExtCallback& callback) { return FALSE; }
  virtual BOOL OnReadComplete(CExtCallback& callback, ULONG nFlags) { return FALSE; }
  virtual BOOL OnReadAttachmentFromFile(CExtCallback& callback, CMapiAttachment& attachment, const CString& strFile) {
    return FALSE;
  }
  virtual BOOL OnCheckNames(CExtCallback& callback) { return FALSE; }
  virtual BOOL OnCheckNamesComplete(CExtCallback& callback, ULONG nFlags) { return FALSE; }
  virtual BOOL OnWrite(CExtCallback& callback) { return FALSE; }
  virtual BOOL OnWriteComplete(CExtCallback& callback, ULONG nFlags) { return FALSE; }
  virtual void OnObjectChange(CExtCallback& callback) {}
  virtual void OnSelectionChange(CExtCallback& callback) {}
  virtual void GetToolbarButtons(UINT* pItemIds, UINT* pBitmapIds, HINSTANCE* pModules, UINT* pStringIds) {}
  virtual void DeleteThis() { delete this; }

  // Set by Install.
  void SetContext(ULONG nContextId, CZBExtension* pExtension) {
    m_nContextId = nContextId;
    m_pExtension = pExtension;
  }
  ULONG GetContextId() const { return m_nContextId; }
  BOOL HasCommands() const { return m_bCommands; }
  UINT GetFirstCommandId() const { return m_nFirstCommandId; }
  CExtMenuItem& GetRootItem() { return m_Root; }
  const CIndexedArray<CExtButton>& GetButtons() const { return m_Buttons; }

 protected:
  // Writes a menu placing failure (main window only).
  virtual void ReportMenuFailure(const CString& strText, HMENU hTools, const void* pItem, const MENUITEMINFOA& info) {}
  // Whether a command id is one this context placed: an item of its tree or one of its buttons.
  BOOL IsOwnCommand(UINT nCommandId, UINT& nItemId);

  ULONG m_nRefs = 0;
  BOOL m_bCommands = FALSE;
  BOOL m_bMessageEvents = FALSE;
  BOOL m_bAttachedFileEvents = FALSE;
  BOOL m_bUserEvents = FALSE;
  ULONG m_nContextId = 0;
  CExtMenuItem m_Root;
  UINT m_nFirstCommandId = 0;
  CZBExtension* m_pExtension = NULL;
  CIndexedArray<CExtButton> m_Buttons;

 private:
  BOOL PlaceItem(CExtCallback& callback, CExtMenuItem* pChild, CString& strFailure);
};
