// One file a file list names: its name in the source folder, where it goes, whether it is
// registered after copying and the Start-menu shortcut it gets.
#pragma once

#include "platform/mfc/Afx.h"

class CSetupFileRecord {
 public:
  // Kinds: the system folder, the install folder, the shared DAO folder (installed by
  // version), a subfolder of the install folder.
  enum { KIND_SYSTEM = 1, KIND_INSTALL = 2, KIND_DAO = 3, KIND_SUBFOLDER = 4 };

  CString m_strListName;
  int m_nKind = KIND_INSTALL;
  int m_bRegister = 0;
  CString m_strShortcutName;
  CString m_strSubfolder;
};
