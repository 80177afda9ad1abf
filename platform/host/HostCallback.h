// The callback object the host passes to the extensions of one window.
#pragma once

#include <atomic>

#include "platform/exchext/ExchExt.h"

namespace platform::host {

class MailClientHost;
struct HostWindow;

// Serves one window's extensions as their view of the host: the calls that report window, session,
// object, selection and menu are answered from host_ and window_, and the rest return E_NOTIMPL
// without touching their outputs. The object deletes itself when its last reference is released,
// so it has to be created with new.
class HostCallback : public IExchExtCallback {
 public:
  HostCallback(MailClientHost* host, HostWindow* window) : host_(host), window_(window) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  HRESULT GetVersion(ULONG* lpulVersion, ULONG ulFlags) override;
  HRESULT GetWindow(HWND* lphwnd) override;
  HRESULT GetMenu(HMENU* lphmenu) override;
  HRESULT GetToolbar(ULONG tbid, HWND* lphwndTb) override;
  HRESULT GetSession(LPMAPISESSION* lppses, LPADRBOOK* lppab) override;
  HRESULT GetObject(LPMDB* lppmdb, LPMAPIPROP* lppmp) override;
  HRESULT GetSelectionCount(ULONG* lpceid) override;
  HRESULT GetSelectionItem(ULONG ieid, ULONG* lpcbEid, LPENTRYID* lppeid, ULONG* lpulType, LPSTR lpszMsgClass,
                           ULONG cbMsgClass, ULONG* lpulMsgFlags, ULONG ulFlags) override;
  HRESULT GetMenuPos(ULONG cmdid, HMENU* lphmenu, ULONG* lpmposMin, ULONG* lpmposMax, ULONG ulFlags) override;
  HRESULT GetSharedExtsDir(LPSTR, ULONG, ULONG) override { return E_NOTIMPL; }
  HRESULT GetRecipients(LPADRLIST*) override { return E_NOTIMPL; }
  HRESULT SetRecipients(LPADRLIST) override { return E_NOTIMPL; }
  HRESULT GetNewMessageSite(ULONG, LPMAPIFOLDER, LPVOID, LPVOID*, LPVOID*, LPVOID*, ULONG) override {
    return E_NOTIMPL;
  }
  HRESULT RegisterModeless(LPVOID, HWND) override { return E_NOTIMPL; }
  HRESULT ChooseFolder(LPVOID) override { return E_NOTIMPL; }

 private:
  // Neither pointer is counted or checked for NULL, so the host and the window have to outlive the
  // last reference an extension may keep.
  MailClientHost* host_;
  HostWindow* window_;
  // Starts at one: the creator holds the first reference and has to release it.
  std::atomic<ULONG> refs_{1};
};

}  // namespace platform::host
