// The item data of the file-system folder tree.
#include "dialogs/framework/CKLVDirTreeItem.h"

IMPLEMENT_DYNCREATE(CKLVDirTreeItem, CObject)

CKLVDirTreeItem::CKLVDirTreeItem() : m_bNetwork(0), m_pResource(NULL) {}
