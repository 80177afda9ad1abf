// Another client extension, loaded beside ZBExt: five items "Other &1" to "Other &5" at the
// end of the Tools menu with the command ids after those ZBExt took; it answers its own ids.
#include "platform/exchext/ExchExt.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinResources.h"

namespace {

class OtherExtension : public IExchExt, public IExchExtCommands {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IExchExt)
      *ppv = static_cast<IExchExt*>(this);
    else if (riid == IID_IExchExtCommands)
      *ppv = static_cast<IExchExtCommands*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Install(LPEXCHEXTCALLBACK, ULONG context, ULONG) override { return context == EECONTEXT_VIEWER ? S_OK : S_FALSE; }
  HRESULT InstallCommands(LPEXCHEXTCALLBACK cb, HWND, HMENU, UINT* first, LPTBENTRY, UINT, ULONG) override {
    HMENU bar = nullptr;
    ULONG at = 0;
    if (!first || FAILED(cb->GetMenuPos(EECMDID_Tools, &bar, &at, nullptr, 0))) return S_OK;
    HMENU tools = GetSubMenu(bar, int(at));
    first_ = *first;
    for (UINT i = 0; i < 5; ++i) {
      char text[16] = "Other &1";
      text[7] = char('1' + i);
      AppendMenuA(tools, MF_STRING, first_ + i, text);
    }
    *first = first_ + 5;
    return S_OK;
  }
  void InitMenu(LPEXCHEXTCALLBACK) override {}
  HRESULT DoCommand(LPEXCHEXTCALLBACK, UINT id) override { return id >= first_ && id < first_ + 5 ? S_OK : S_FALSE; }
  HRESULT Help(LPEXCHEXTCALLBACK, UINT) override { return S_FALSE; }
  HRESULT QueryHelpText(UINT, ULONG, LPSTR, UINT) override { return S_FALSE; }
  HRESULT QueryButtonInfo(ULONG, UINT, LPTBBUTTON, LPSTR, UINT, ULONG) override { return S_FALSE; }
  HRESULT ResetToolbar(ULONG, ULONG) override { return S_OK; }

 private:
  ULONG refs_ = 1;
  UINT first_ = 0;
};

}  // namespace

extern "C" LPEXCHEXT ExchExtEntryPoint() { return new OtherExtension; }
extern "C" const ZB_ORDINAL_EXPORT ZbOrdinalExports[] = {{1, "ExchExtEntryPoint"}, {0, nullptr}};
