// The add-in module: its instance handle, its lock count (class factory locks and live add-in
// objects) and the one class factory, kept for the module's life.
#pragma once

#include <atomic>

#include "platform/com/OleAuto.h"
#include "platform/mfc/Afx.h"

class CAddInApp {
 public:
  // Starts the module with its instance; the class library's own start follows.
  BOOL InitInstance(HINSTANCE hInstance);
  // Releases the class factory and the locks.
  int ExitInstance();

  HINSTANCE GetInstance() const { return m_hInstance; }
  // The module's path, which the registration writes as the server's.
  CString GetModulePath() const;

  void Lock() { ++m_nLocks; }
  void Unlock() { --m_nLocks; }
  LONG GetLockCount() const { return m_nLocks.load(); }

  // The factory of the add-in class, made on first request.
  IClassFactory* GetClassFactory();

 private:
  HINSTANCE m_hInstance = NULL;
  std::atomic<LONG> m_nLocks{0};
  IClassFactory* m_pFactory = NULL;
};

CAddInApp& AddInApp();

// The identifiers of the add-in's class, interface and type library.
extern const CLSID CLSID_AddIn;
extern const IID IID_IAddIn;
extern const GUID LIBID_KLVSZBCOMLib;

// The module's exports.
extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
extern "C" HRESULT DllCanUnloadNow();
extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();
