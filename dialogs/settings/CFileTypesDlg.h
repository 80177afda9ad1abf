// The chooser of attachment file types for a rule condition: registered file types, shown by
// their descriptions, move between an available and a selected list, or are found by a typed
// extension. The result is every extension of every selected type.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CFileSystem;

class CFileTypesDlg : public CKLVDialog {
 public:
  CFileTypesDlg(UINT nTemplateId, int nSelectedListId, int nAvailableListId, int nAddId, int nRemoveId,
                int nAddExtensionId, int nExtensionEditId, CWnd* pParent);
  ~CFileTypesDlg() override;

  // The rule conditions' file types editor: runs the chooser on the extensions; TRUE on OK.
  static BOOL EditFileTypes(CWnd* pParent, CStringArray* pExtensions);

  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void OnButton(int nId) override;

  CFileSystem* m_pFileTypes;
  int m_nSelectedListId;
  int m_nExtensionEditId;
  int m_nAddExtensionId;
  int m_nAddId;
  int m_nRemoveId;
  int m_nAvailableListId;
  CStringArray* m_pExtensions;
  CStringArray m_AddedExtensions;

 private:
  CFileSystem& Types();
  // Moves the marked entry of one list box to the other.
  void MoveMarked(int nFromId, int nToId);
  void AddExtension();
};
