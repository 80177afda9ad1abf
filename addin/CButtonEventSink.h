// The click sink of one toolbar button: the button's events arrive through IDispatch and
// are passed to the add-in with the sink's id.
#pragma once

#include "platform/com/OutlookModel.h"

class CAddIn;

class CButtonEventSink : public IDispatch {
 public:
  static const DWORD kNotAdvised = 0xFEFEFEFE;

  CButtonEventSink() = default;
  void Init(CAddIn* pOwner, int nSinkId) {
    m_pOwner = pOwner;
    m_nSinkId = nSinkId;
  }

  // Part of the add-in object: it counts on the owner.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams, VARIANT*, EXCEPINFO*,
                 UINT*) override;

  BOOL Advise(IUnknown* pButton);
  void Unadvise(IUnknown* pButton);
  BOOL IsAdvised() const { return m_dwCookie != kNotAdvised; }

 private:
  static IConnectionPoint* FindClickPoint(IUnknown* pButton);

  CAddIn* m_pOwner = NULL;
  int m_nSinkId = 0;
  DWORD m_dwCookie = kNotAdvised;
};
