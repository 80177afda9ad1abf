#include "addin/CAddInApp.h"

#include "addin/CAddInClassFactory.h"
#include "addin/CRegistrar.h"
#include "platform/win/WinProcesses.h"

const CLSID CLSID_AddIn = {0xAAE86131, 0x19DE, 0x44D8, {0xB7, 0x62, 0x99, 0xE1, 0x36, 0x7B, 0x6F, 0xB3}};
const IID IID_IAddIn = {0x605F06F7, 0xA016, 0x4A92, {0xAE, 0x97, 0x16, 0x7C, 0xA2, 0xE1, 0xE5, 0xA0}};
const GUID LIBID_KLVSZBCOMLib = {0x23EF93DB, 0x3D9A, 0x4DBA, {0xA3, 0x9F, 0x18, 0x97, 0xF8, 0xF6, 0xCE, 0x38}};

CAddInApp& AddInApp() {
  static CAddInApp theApp;
  return theApp;
}

BOOL CAddInApp::InitInstance(HINSTANCE hInstance) {
  m_hInstance = hInstance;
  return TRUE;
}

int CAddInApp::ExitInstance() {
  if (m_pFactory) m_pFactory->Release();
  m_pFactory = NULL;
  m_nLocks = 0;
  return 0;
}

CString CAddInApp::GetModulePath() const {
  char path[MAX_PATH + 1] = {0};
  ::GetModuleFileNameA(m_hInstance, path, MAX_PATH);
  return path;
}

IClassFactory* CAddInApp::GetClassFactory() {
  if (!m_pFactory) m_pFactory = new (std::nothrow) CAddInClassFactory;
  return m_pFactory;
}

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = NULL;
  if (rclsid != CLSID_AddIn) return CLASS_E_CLASSNOTAVAILABLE;
  IClassFactory* pFactory = AddInApp().GetClassFactory();
  return pFactory ? pFactory->QueryInterface(riid, ppv) : E_OUTOFMEMORY;
}

extern "C" HRESULT DllCanUnloadNow() { return AddInApp().GetLockCount() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer() {
  CRegistrar registrar(AddInApp().GetModulePath());
  HRESULT hr = registrar.Run(TRUE);
  return SUCCEEDED(hr) ? registrar.RegisterTypeLibrary(TRUE) : hr;
}

extern "C" HRESULT DllUnregisterServer() {
  CRegistrar registrar(AddInApp().GetModulePath());
  HRESULT hr = registrar.Run(FALSE);
  HRESULT hrLib = registrar.RegisterTypeLibrary(FALSE);
  return FAILED(hr) ? hr : hrLib;
}
