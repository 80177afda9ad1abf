// The library KLVSZBCOM.dll: the module starts and ends with its loading.
#include "addin/CAddInApp.h"
#include "platform/win/WinProcesses.h"

extern "C" BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) return AddInApp().InitInstance(hInstance);
  if (dwReason == DLL_PROCESS_DETACH) AddInApp().ExitInstance();
  return TRUE;
}
