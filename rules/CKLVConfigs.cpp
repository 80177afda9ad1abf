// The server-folder collection of configuration items.
#include "rules/CKLVConfigs.h"

#include "corelib/CFileSystem.h"

// Keeps a set of configuration items matched to the files of a folder on a server share. Refresh
// lists the folder, cuts each item's name out of its file name, has CreateItem add what is
// missing, then loads or deletes each item held. GetItemPath builds the same file name the other
// way round. The collection owns its items, so they end through their own Delete.
IMPLEMENT_DYNCREATE(CKLVConfigs, CObject)

CKLVConfigs::~CKLVConfigs() {
  // Emptying the array frees no objects, so each item is deleted first.
  for (INT_PTR i = 0; i < m_Items.GetSize(); ++i) GetItem(int(i))->Delete();
  m_Items.RemoveAll();
}

CString CKLVConfigs::ServerFolder() const { return "\\\\" + m_strServer + "\\Add-Ins\\Kelvanta\\ClientFiles\\"; }

// The item's file ends in the collection's extension, the same one Refresh looks for.
CString CKLVConfigs::GetItemPath(const CKLVConfig& item) const {
  return ServerFolder() + item.m_strPrefix + item.m_strName + "." + m_strExtension;
}

CKLVConfig* CKLVConfigs::CreateItem(CString name) {
  CObject* object = m_pItemClass != NULL ? m_pItemClass->CreateObject() : NULL;
  // An object of another class is deleted here, since nothing else holds it.
  if (object == NULL || !object->IsKindOf(RUNTIME_CLASS(CKLVConfig))) {
    delete object;
    return NULL;
  }
  CKLVConfig* item = static_cast<CKLVConfig*>(object);
  item->m_strName = name;
  item->m_strServer = m_strServer;
  item->m_strPrefix = m_strPrefix;
  m_Items.Add(item);
  return item;
}

BOOL CKLVConfigs::Refresh() {
  if (m_strFolder.IsEmpty()) m_strFolder = ServerFolder();
  CFileSystem files;
  CStringArray names;
  if (!files.ListFolderEntries(m_strFolder, names)) {
    m_Status.SetText(files.GetStatusText());
    // A folder that is not there (path not found) holds no items.
    return m_Status.GetText().Right(2) == "3)";
  }
  CMapPtrToPtr seen;
  const CString ending = "." + m_strExtension;
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    const CString& file = names[i];
    if (file.Right(ending.GetLength()).CompareNoCase(ending) != 0 || file.Left(m_strPrefix.GetLength()) != m_strPrefix ||
        file.GetLength() == m_strPrefix.GetLength() + ending.GetLength())
      continue;
    // With prefix "ab" and extension "dat", "abhome.dat" gives Mid(2, 10 - 2 - 4), the name
    // "home".
    CString name = file.Mid(m_strPrefix.GetLength(), file.GetLength() - m_strPrefix.GetLength() - ending.GetLength());
    CKLVConfig* item = NULL;
    for (int k = 0; k < GetItemCount() && item == NULL; ++k)
      if (GetItem(k)->m_strName == name) item = GetItem(k);
    if (item == NULL) item = CreateItem(name);
    if (item != NULL) seen[item] = item;
  }
  // Runs from the end, so RemoveAt shifts only entries already visited.
  for (INT_PTR i = m_Items.GetSize() - 1; i >= 0; --i) {
    CKLVConfig* item = GetItem(int(i));
    void* value = NULL;
    if (seen.Lookup(item, value)) {
      item->Load("");
    } else {
      item->Delete();
      m_Items.RemoveAt(i);
    }
  }
  return TRUE;
}

BOOL CKLVConfigs::DeleteItem(CKLVConfig* item, BOOL keepFile) {
  if (!keepFile) {
    CFileSystem files;
    // The file goes first: if that fails, the item stays in the collection.
    if (!files.RemoveFile(GetItemPath(*item))) {
      m_Status.SetText(files.GetStatusText());
      return FALSE;
    }
  }
  for (INT_PTR i = 0; i < m_Items.GetSize(); ++i)
    if (m_Items[i] == item) {
      m_Items.RemoveAt(i);
      break;
    }
  item->Delete();
  return TRUE;
}
