#include "setup/CUninstallApp.h"

#include "dialogs/framework/CKLVDialog.h"
#include "setup/CRemovalDlg.h"

CUninstallApp::CUninstallApp() : m_nExitCode(0) {}

CUninstallApp::~CUninstallApp() {}

int CUninstallApp::ExitInstance() { return m_nExitCode; }

BOOL CUninstallApp::InitInstance() {
  CKLVDialog::SetBusyCursor(351);
  CRemovalDlg remover;
  m_nExitCode = remover.RemoveEverything() ? 0 : 1;
  return FALSE;
}
