// The upgrade of an earlier product named by the file lists: found, confirmed and removed
// before the install.
#include "setup/CRemovalDlg.h"
#include "setup/CSetupDlg.h"

BOOL CSetupDlg::UpgradeEarlierProduct() {
  if (m_strEarlierProduct.IsEmpty()) return TRUE;
  CRemovalDlg remover;
  remover.m_pOwner = this;
  remover.m_bUndoRegistry = m_bUndoRegistry;
  remover.m_FileSystem.m_Status.SetUnattended(m_bSilent);
  remover.FindInstalledProducts();
  remover.DropSharedEntries();
  if (remover.m_Products.GetSize() == 0) return TRUE;
  CString earlier = m_strEarlierProduct;
  earlier.MakeUpper();
  INT_PTR nFound = -1;
  for (INT_PTR i = 0; i < remover.m_Products.GetSize() && nFound < 0; i++) {
    CString name = remover.m_Products[i].m_strName;
    name.MakeUpper();
    if (name == earlier) nFound = i;
  }
  if (nFound < 0) return TRUE;
  remover.m_Products[nFound].m_bSelected = 1;
  m_Status.SetText("Kelvanta Setup has determined that " + m_strEarlierProduct +
                   " is installed.\nThe software will be upgraded.\n\n" + m_strUpgradeNotice);
  m_Status.SetOwner(this);
  if (m_Status.Show(MB_ICONWARNING | MB_OKCANCEL) == IDCANCEL) return FALSE;
  if (remover.Run()) return TRUE;
  ::MessageBoxA(m_hWnd,
                "Upgrade did not remove " + m_strEarlierProduct +
                    " successfully.\nPlease run the Kelvanta uninstall through the 'Add/Remove' control panel to "
                    "remove " + m_strEarlierProduct + ".",
                "Setup", MB_OK | MB_ICONWARNING);
  return FALSE;
}
