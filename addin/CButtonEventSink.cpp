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

// No type information and no names, as for the add-in itself.
HRESULT CButtonEventSink::GetTypeInfoCount(UINT* pctinfo) { return m_pOwner->GetTypeInfoCount(pctinfo); }
HRESULT CButtonEventSink::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
  return m_pOwner->GetTypeInfo(iTInfo, lcid, ppTInfo);
}
HRESULT CButtonEventSink::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT cNames, LCID lcid, DISPID* rgDispId) {
  return m_pOwner->GetIDsOfNames(riid, names, cNames, lcid, rgDispId);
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

// The button's click connection point, held for the caller; NULL when the button has none.
IConnectionPoint* CButtonEventSink::FindClickPoint(IUnknown* pButton) {
  IConnectionPointContainer* pContainer = NULL;
  IConnectionPoint* pPoint = NULL;
  if (SUCCEEDED(pButton->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&pContainer))) &&
      FAILED(pContainer->FindConnectionPoint(DIID__CommandBarButtonEvents, &pPoint)))
    pPoint = NULL;
  if (pContainer) pContainer->Release();
  return pPoint;
}

BOOL CButtonEventSink::Advise(IUnknown* pButton) {
  IConnectionPoint* pPoint = FindClickPoint(pButton);
  DWORD dwCookie = 0;
  const BOOL bDone = pPoint && SUCCEEDED(pPoint->Advise(static_cast<IDispatch*>(this), &dwCookie));
  if (bDone) m_dwCookie = dwCookie;
  if (pPoint) pPoint->Release();
  return bDone;
}

void CButtonEventSink::Unadvise(IUnknown* pButton) {
  if (!IsAdvised() || !pButton) return;
  if (IConnectionPoint* pPoint = FindClickPoint(pButton)) {
    pPoint->Unadvise(m_dwCookie);
    pPoint->Release();
  }
  m_dwCookie = kNotAdvised;
}
