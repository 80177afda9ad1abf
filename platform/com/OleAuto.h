// OLE Automation and the COM class machinery, as far as the add-in and the mail client host
// need them: BSTR, VARIANT, IDispatch, class factories, connection points, error info, class
// ids as text and apartment initialisation. Interfaces are abstract C++ classes.
#pragma once

#include <string>

#include "platform/com/ComBase.h"

// ---- Result codes ---------------------------------------------------------------------------
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200)
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define SELFREG_E_CLASS ((HRESULT)0x80040201)
#define TYPE_E_REGISTRYACCESS ((HRESULT)0x8002801C)

// ---- Strings --------------------------------------------------------------------------------
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;

// A BSTR is a length-prefixed wide text; NULL is the empty text.
BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);

// ---- VARIANT --------------------------------------------------------------------------------
typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_BYREF = 0x4000,
};

struct IDispatch;

typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    VARIANT_BOOL* pboolVal;
    struct tagVARIANT* pvarVal;
  };
} VARIANT, VARIANTARG;
typedef VARIANT* LPVARIANT;

void VariantInit(VARIANT* pvarg);
// Frees a BSTR, releases an interface; leaves VT_EMPTY.
HRESULT VariantClear(VARIANT* pvarg);
HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc);

// An optional argument left out.
inline VARIANT VariantMissing() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

// Arrays are passed through untouched by everyone here.
typedef struct tagSAFEARRAY SAFEARRAY;

// ---- IDispatch ------------------------------------------------------------------------------
typedef LONG DISPID;
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4

typedef struct tagDISPPARAMS {
  VARIANTARG* rgvarg;  // in reverse order: the last argument first
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  SCODE scode;
} EXCEPINFO;

struct ITypeInfo;

DECLARE_INTERFACE_ID(IID_IDispatch);
DECLARE_INTERFACE_ID(IID_NULL);

struct IDispatch : public IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};
typedef IDispatch* LPDISPATCH;

// ---- Class factories ------------------------------------------------------------------------
DECLARE_INTERFACE_ID(IID_IClassFactory);
struct IClassFactory : public IUnknown {
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;
};

typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT (*LPFNCANUNLOADNOW)();
typedef HRESULT (*LPFNREGISTERSERVER)();

// ---- Connection points ----------------------------------------------------------------------
DECLARE_INTERFACE_ID(IID_IConnectionPoint);
DECLARE_INTERFACE_ID(IID_IConnectionPointContainer);
struct IConnectionPointContainer;
struct IConnectionPoint : public IUnknown {
  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT Unadvise(DWORD dwCookie) = 0;
};
struct IConnectionPointContainer : public IUnknown {
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};

// ---- Error info -----------------------------------------------------------------------------
DECLARE_INTERFACE_ID(IID_ISupportErrorInfo);
struct ISupportErrorInfo : public IUnknown {
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

// ---- Apartments -----------------------------------------------------------------------------
// Counted per thread; S_FALSE when the thread was already initialised.
HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize();

namespace platform {

// UTF-8 and the wide texts of automation.
std::string NarrowText(const OLECHAR* text, size_t length);
std::string NarrowBstr(BSTR bstr);
BSTR BstrFromText(const std::string& text);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, and back (braces required).
std::string GuidText(const GUID& guid);
bool ParseGuid(const std::string& text, GUID* guid);

}  // namespace platform
