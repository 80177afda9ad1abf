#include "addin/CAddIn.h"

#include "addin/CAddInApp.h"
#include "corelib/StringUtils.h"

namespace {

struct ButtonRow {
  const char* pszCaption;
  UINT nBitmap;
  BOOL bGroup;
};

// In the order they are added; sink ids 1 to 4.
const ButtonRow kButtonTable[CAddIn::kButtons] = {{"Create Management Rules", 205, TRUE},
                                                  {"Accelerate Rule", 203, FALSE},
                                                  {"Move to Default", 204, FALSE},
                                                  {"Add to SPAM Rules", 202, FALSE}};

}  // namespace

CAddIn::CAddIn() : m_Host("Kelvanta Zorbel", "ZB - General Operations.log") {
  for (int i = 0; i < kButtons; ++i) m_Sinks[i].Init(this, i + 1);
  AddInApp().Lock();
}

CAddIn::~CAddIn() {
  for (_CommandBarButton* pButton : m_pButtons)
    if (pButton) pButton->Release();
  AddInApp().Unlock();
}

HRESULT CAddIn::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = NULL;
  if (riid == IID_IUnknown || riid == IID_IAddIn || riid == IID_IDispatch || riid == IID__IDTExtensibility2)
    *ppv = static_cast<_IDTExtensibility2*>(this);
  else if (riid == IID_ISupportErrorInfo)
    *ppv = static_cast<ISupportErrorInfo*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CAddIn::AddRef() { return ++m_nRefs; }

ULONG CAddIn::Release() {
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT CAddIn::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo) *pctinfo = 0;
  return S_OK;
}

HRESULT CAddIn::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = NULL;
  return E_NOTIMPL;
}

HRESULT CAddIn::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId) {
  for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT CAddIn::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT CAddIn::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IID_IAddIn ? S_OK : S_FALSE; }

HRESULT CAddIn::OnConnection(IDispatch* application, ext_ConnectMode, IDispatch*, SAFEARRAY**) {
  m_Host.WriteLog("Retrieving module handle...");
  HINSTANCE hModule = AddInApp().GetInstance();
  CString strHandle;
  strHandle.Format("Module handle: %llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hModule)));
  m_Host.WriteLog(strHandle);
  if (!m_Host.Connect(application)) return S_OK;
  if (hModule) {
    for (int i = 0; i < kButtons; ++i) {
      m_Host.WriteLog(CString("Adding toolbar button: ") + kButtonTable[i].pszCaption);
      // A button that could not be made stays NULL; one without its picture is kept.
      m_Host.AddButton(hModule, m_pButtons[i], kButtonTable[i].pszCaption, kButtonTable[i].nBitmap,
                       kButtonTable[i].bGroup);
    }
  }
  m_Host.WriteLog("Hooking into toolbar button events");
  for (int i = 0; i < kButtons; ++i)
    if (m_pButtons[i]) m_Sinks[i].Advise(m_pButtons[i]);
  m_Host.WriteLog("Connection complete");
  return S_OK;
}

HRESULT CAddIn::OnDisconnection(ext_DisconnectMode, SAFEARRAY**) {
  for (int i = 0; i < kButtons; ++i)
    if (m_Sinks[i].IsAdvised()) m_Sinks[i].Unadvise(m_pButtons[i]);
  return S_OK;
}

void CAddIn::OnClick(int nSinkId, IDispatch* pControl) {
  switch (nSinkId) {
    case 1:
      OnCreateRuleClick(pControl);
      break;
    case 2:
      OnAccelerateRuleClick(pControl);
      break;
    case 3:
      OnMoveToDefaultClick(pControl);
      break;
    case 4:
      OnAddToSpamClick(pControl);
      break;
    default:
      break;
  }
}

void CAddIn::Click(IDispatch* pControl, int nCommand) {
  _CommandBarButton* pButton = NULL;
  if (pControl && SUCCEEDED(pControl->QueryInterface(IID__CommandBarButton, reinterpret_cast<void**>(&pButton))))
    pButton->Release();
  SendCommand(nCommand);
}

void CAddIn::SendCommand(int nCommand) {
  CMapStringToString map(10);
  map.SetAt("Command Index", FormatZeroPadded(nCommand, 0));
  m_Host.WriteLog("Command " + FormatZeroPadded(nCommand, 0) + " received");
  if (!m_Host.GetSelectionInfo(map)) {
    m_Host.WriteLog(m_Host.m_Status.GetText());
    m_Host.m_Status.ShowError();
    return;
  }
  m_Host.SendToMain(2, map, FALSE);
}
