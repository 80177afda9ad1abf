// What one node of the file-system folder tree stands for: a folder path (ending in "\"), or a
// resource of the network, whose path is empty unless it is a share.
#pragma once

#include "corelib/CNetResource.h"
#include "platform/mfc/Afx.h"

class CKLVDirTreeItem : public CObject {
  DECLARE_DYNCREATE(CKLVDirTreeItem)

 public:
  CKLVDirTreeItem();

  CString m_strPath;
  int m_bNetwork;
  CNetResource* m_pResource;  // not owned; NULL for file-system nodes
};
