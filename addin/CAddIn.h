// The add-in object the client creates: four buttons on the client's "Standard" toolbar, each
// click turned into a command for the tray program with the current folder and selection.
#pragma once

#include <atomic>

#include "addin/CButtonEventSink.h"
#include "addin/COutlookHost.h"
#include "platform/com/OutlookModel.h"

class CAddIn : public _IDTExtensibility2, public ISupportErrorInfo {
 public:
  static const int kButtons = 4;

  CAddIn();
  virtual ~CAddIn();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDispatch of the dual IAddIn, which has no members of its own.
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  HRESULT OnConnection(IDispatch* application, ext_ConnectMode mode, IDispatch* addInInst, SAFEARRAY** custom) override;
  HRESULT OnDisconnection(ext_DisconnectMode mode, SAFEARRAY** custom) override;
  HRESULT OnAddInsUpdate(SAFEARRAY**) override { return S_OK; }
  HRESULT OnStartupComplete(SAFEARRAY**) override { return S_OK; }
  HRESULT OnBeginShutdown(SAFEARRAY**) override { return S_OK; }

  // A click on the button of that sink (1 to 4).
  void OnClick(int nSinkId, IDispatch* pControl);
  void OnCreateRuleClick(IDispatch* pControl) { Click(pControl, 8); }
  void OnAccelerateRuleClick(IDispatch* pControl) { Click(pControl, 9); }
  void OnMoveToDefaultClick(IDispatch* pControl) { Click(pControl, 10); }
  void OnAddToSpamClick(IDispatch* pControl) { Click(pControl, 7); }
  void SendCommand(int nCommand);

  COutlookHost& GetHost() { return m_Host; }

 private:
  void Click(IDispatch* pControl, int nCommand);

  std::atomic<ULONG> m_nRefs{1};
  CButtonEventSink m_Sinks[kButtons];
  COutlookHost m_Host;
  _CommandBarButton* m_pButtons[kButtons] = {NULL, NULL, NULL, NULL};
};
