// The remover of earlier installs: finds the maker's installed products by their install logs
// and undoes the selected ones (registry values and keys, files, folders and the log itself),
// leaving the parts shared by all of the maker's products to the last removal. Never shown
// itself; only its small progress window appears while it works.
//
// What a log names is undone only when it belongs to the product: a file or folder whose
// path lies inside the installed folder or the product's own Start-menu folder, and a registry
// entry at least three levels below its root that is no system key. Other lines are passed
// over one by one (and listed in m_Refused); the removal goes on with the rest.
#pragma once

#include "corelib/CFileSystem.h"
#include "corelib/CIndexedArray.h"
#include "setup/CBackgroundDlg.h"
#include "setup/CInstalledProduct.h"

class CKLVProgressDlg;

// The removal progress window's work: RemoveSelected of the one remover.
int RemovalWorkCallback(CKLVProgressDlg* pProgress);

class CRemovalDlg : public CBackgroundDlg {
 public:
  CRemovalDlg();
  ~CRemovalDlg() override;

  BOOL OnInitDialog() override;

  void FindInstalledProducts();
  void DropSharedEntries();
  int Run() override;
  int RemoveSelected(CKLVProgressDlg* pProgress);
  BOOL UndoInstallLog(CInstalledProduct& product);
  BOOL RemoveExtensionHost();
  BOOL RemoveSharedParts();
  // The uninstall: every installed product removed, then the entries all of them share
  // (App Paths, the uninstall entry, the user key, the uninstaller and the folder itself).
  int RemoveEverything();
  void RemoveProductEntries();

  // Whether a logged path or registry entry may be undone.
  BOOL IsProductPath(const CString& strPath) const;
  static BOOL IsRemovableKey(const CString& strKeyPath);
  static BOOL IsRemovableValueKey(const CString& strKeyPath);

  CIndexedArray<CInstalledProduct> m_Products;
  CWnd* m_pOwner;
  int m_bUndoRegistry;
  CString m_strStartMenuFolder;
  CFileSystem m_FileSystem;
  // The log lines passed over because they name something outside the product.
  CStringArray m_Refused;

 private:
  void ReadInstallLog(CInstalledProduct& product);
  void RemoveComponentLine(const CString& strFile, const CString& strDll);
  CString ProgramsKelvantaFolder() const;
};
