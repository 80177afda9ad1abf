#include "extension/CExtensionBase.h"

#include "extension/CExtCallback.h"
#include "extension/CExtContext.h"
#include "extension/CZBExtension.h"
#include "extension/CZBExtensionDefinition.h"

HRESULT CExtensionBase::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = NULL;
  if (riid == IID_IUnknown || riid == IID_IExchExt) {
    *ppv = static_cast<IExchExt*>(this);
    AddRef();
    return S_OK;
  }
  return m_pContext ? m_pContext->QueryInterface(riid, ppv) : E_NOINTERFACE;
}

ULONG CExtensionBase::AddRef() { return ++m_nRefs; }

ULONG CExtensionBase::Release() {
  if (--m_nRefs == 0) {
    delete this;
    return 0;
  }
  return m_nRefs;
}

HRESULT CExtensionBase::Install(LPEXCHEXTCALLBACK lpeecb, ULONG mecontext, ULONG) {
  CExtCallback callback(lpeecb);
  const CIndexedArray<ContextClass>& table = m_pDefinition ? m_pDefinition->m_ContextTable : m_ContextTable;
  m_pContext = NULL;
  for (INT_PTR i = 0; i < table.GetSize(); ++i) {
    if (table.GetAt(i).m_nContextId != mecontext) continue;
    CObject* pObject = table.GetAt(i).m_pClass->CreateObject();
    CExtContext* pContext = dynamic_cast<CExtContext*>(pObject);
    if (!pContext) {
      delete pObject;
      return S_FALSE;
    }
    m_pContext = pContext;
    pContext->SetContext(mecontext, static_cast<CZBExtension*>(this));
    pContext->InitContext();
    if (pContext->HasCommands()) pContext->OnContextInstalled(callback);
    return S_OK;
  }
  return S_FALSE;
}
