// The class factory of the add-in class.
#pragma once

#include <atomic>

#include "platform/com/OleAuto.h"

class CAddInClassFactory : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
  HRESULT LockServer(BOOL fLock) override;

 private:
  std::atomic<ULONG> m_nRefs{1};
};
