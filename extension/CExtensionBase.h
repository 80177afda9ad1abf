// The extension object the client installs into a context: it creates the context object
// registered for that context and hands the client the context's interfaces.
#pragma once

#include "corelib/CIndexedArray.h"
#include "platform/exchext/ExchExt.h"
#include "platform/mfc/Afx.h"

class CExtContext;
class CZBExtensionDefinition;

class CExtensionBase : public IExchExt {
 public:
  struct ContextClass {
    ULONG m_nContextId;
    CRuntimeClass* m_pClass;
  };

  CExtensionBase() = default;
  virtual ~CExtensionBase() = default;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Install(LPEXCHEXTCALLBACK lpeecb, ULONG mecontext, ULONG ulFlags) override;

  void AddContextClass(ULONG nContextId, CRuntimeClass* pClass) { m_ContextTable.Add(ContextClass{nContextId, pClass}); }
  CExtContext* GetInstalledContext() const { return m_pContext; }

 protected:
  ULONG m_nRefs = 1;
  // Not counted: the client's references on its interfaces keep it alive.
  CExtContext* m_pContext = NULL;
  CIndexedArray<ContextClass> m_ContextTable;
  CZBExtensionDefinition* m_pDefinition = NULL;
};
