// Test helper: joins the mail client's shared session as the tray program does and prints the
// profile name that session reports; exit code 1 with the status text when that fails.
#include <cstdio>

#include "corelib/CMapiSession.h"

int main() {
  if (FAILED(MAPIInitialize(nullptr))) return 2;
  int result = 0;
  {
    CMapiSession session;
    CString name;
    if (session.LogonShared() && session.GetProfileName(name)) {
      std::printf("%s\n", LPCTSTR(name));
    } else {
      std::printf("%s\n", LPCTSTR(session.GetStatusText()));
      result = 1;
    }
  }
  MAPIUninitialize();
  return result;
}
