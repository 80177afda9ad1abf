#include "addin/CButtonEventSink.h"

#include "addin/CAddIn.h"

HRESULT CButtonEventSink::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = NULL;
  if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID__CommandBarButtonEvents) return E_NOINTERFACE;
  *ppv = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG CButtonEventSink::AddRef() { return m_pOwner->AddRef(); }
ULONG CButtonEventSink::Release() { return m_pOwner->Release(); }

HRESULT CButtonEventSink::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo) *pctinfo = 0;
  return S_OK;
}

HRESULT CButtonEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = NULL;
  return E_NOTIMPL;
}

HRESULT CButtonEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId) {
  for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT CButtonEventSink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams, VARIANT*,
                                 EXCEPINFO*, UINT*) {
  if (dispIdMember != DISPID_COMMANDBARBUTTON_CLICK) return DISP_E_MEMBERNOTFOUND;
  if (!pDispParams || pDispParams->cArgs != 2) return DISP_E_BADPARAMCOUNT;
  // The arguments come reversed: CancelDefault by reference, then the clicked control.
  const VARIANT& control = pDispParams->rgvarg[1];
  IDispatch* pControl = control.vt == VT_DISPATCH ? control.pdispVal : NULL;
  m_pOwner->OnClick(m_nSinkId, pControl);
  return S_OK;
}

BOOL CButtonEventSink::Advise(IUnknown* pButton) {
  IConnectionPointContainer* pContainer = NULL;
  IConnectionPoint* pPoint = NULL;
  BOOL bDone = FALSE;
  if (SUCCEEDED(pButton->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&pContainer))) &&
      SUCCEEDED(pContainer->FindConnectionPoint(DIID__CommandBarButtonEvents, &pPoint))) {
    DWORD dwCookie = 0;
    if (SUCCEEDED(pPoint->Advise(static_cast<IDispatch*>(this), &dwCookie))) {
      m_dwCookie = dwCookie;
      bDone = TRUE;
    }
  }
  if (pPoint) pPoint->Release();
  if (pContainer) pContainer->Release();
  return bDone;
}

void CButtonEventSink::Unadvise(IUnknown* pButton) {
  if (!IsAdvised() || !pButton) return;
  IConnectionPointContainer* pContainer = NULL;
  IConnectionPoint* pPoint = NULL;
  if (SUCCEEDED(pButton->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&pContainer))) &&
      SUCCEEDED(pContainer->FindConnectionPoint(DIID__CommandBarButtonEvents, &pPoint)))
    pPoint->Unadvise(m_dwCookie);
  if (pPoint) pPoint->Release();
  if (pContainer) pContainer->Release();
  m_dwCookie = kNotAdvised;
}
