#include "addin/CAddInClassFactory.h"

#include "addin/CAddIn.h"
#include "addin/CAddInApp.h"

HRESULT CAddInClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = NULL;
  if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
  *ppv = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CAddInClassFactory::Release() {
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT CAddInClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
  if (!ppvObject) return E_POINTER;
  *ppvObject = NULL;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  CAddIn* pAddIn = new (std::nothrow) CAddIn;
  if (!pAddIn) return E_OUTOFMEMORY;
  HRESULT hr = pAddIn->QueryInterface(riid, ppvObject);
  pAddIn->Release();
  return hr;
}

HRESULT CAddInClassFactory::LockServer(BOOL fLock) {
  if (fLock)
    AddInApp().Lock();
  else
    AddInApp().Unlock();
  return S_OK;
}
