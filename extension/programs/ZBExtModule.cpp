// The library ZBExt.dll: its module handle, given when the client loads it.
#include "extension/CZBContext.h"
#include "platform/win/WinProcesses.h"

extern "C" BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) CZBContext::SetModule(hInstance);
  return TRUE;
}
