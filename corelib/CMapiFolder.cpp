// Folders: the loaded subfolder tree, subfolder changes, path texts, and the messages of the
// contents table with their copy and move.
#include "corelib/CMapiFolder.h"

#include <utility>

#include "corelib/CMapiFolderArray.h"
#include "corelib/CMapiSession.h"
#include "corelib/CMsgStore.h"
#include "corelib/StringUtils.h"

IMPLEMENT_DYNCREATE(CMapiFolder, CPropArray)

static const char kNoOpenFolderForContents[] =
    "An attempt to retrieve the contents of a folder was made without a valid open folder.";

CMapiFolder::CMapiFolder() {
  m_Subfolders.SetElementClass(RUNTIME_CLASS(CMapiFolder));
  m_Messages.SetElementClass(RUNTIME_CLASS(CMapiMessage));
}

CMapiFolder::CMapiFolder(CMapiFolder&& o) noexcept
    : CPropArray(std::move(o)),
      m_bRoot(o.m_bRoot),
      m_pFolder(o.m_pFolder),
      m_strName(std::move(o.m_strName)),
      m_strPathText(std::move(o.m_strPathText)),
      m_nFolderType(o.m_nFolderType),
      m_EntryID(std::move(o.m_EntryID)),
      m_StoreEntryID(std::move(o.m_StoreEntryID)),
      m_strContainerClass(std::move(o.m_strContainerClass)),
      m_strSubject(std::move(o.m_strSubject)) {
  m_Subfolders.SetElementClass(RUNTIME_CLASS(CMapiFolder));
  m_Messages.SetElementClass(RUNTIME_CLASS(CMapiMessage));
  for (int i = 0; i < o.m_Subfolders.GetCount(); ++i) m_Subfolders.Add(o.m_Subfolders.GetObjectAt(i));
  o.m_Subfolders.RemoveAll();
  for (int i = 0; i < o.m_Messages.GetCount(); ++i) m_Messages.Add(o.m_Messages.GetObjectAt(i));
  o.m_Messages.RemoveAll();
  o.m_pFolder = NULL;
}

CMapiFolder::~CMapiFolder() {
  Close();
  m_Subfolders.DeleteAll();
  m_Messages.DeleteAll();
}

void CMapiFolder::Close() {
  if (m_pFolder != NULL) m_pFolder->Release();
  m_pFolder = NULL;
}

void CMapiFolder::AddFolderError(HRESULT hr) {
  LPMAPIERROR error = NULL;
  if (m_pFolder != NULL) m_pFolder->GetLastError(hr, 0, &error);
  m_Status.AddMapiError(hr, error);
}

BOOL CMapiFolder::KeepOpenedAs(ULONG wanted, ULONG type, LPUNKNOWN* object, const CString& failure) {
  if (type == wanted) return TRUE;
  if (*object != NULL) (*object)->Release();
  *object = NULL;
  m_Status.SetText(failure);
  m_Status.AddMapiError(MAPI_E_INVALID_ENTRYID, NULL);
  return FALSE;
}

BOOL CMapiFolder::NotOpenForContents() {
  m_Status.SetText(kNoOpenFolderForContents);
  return FALSE;
}

HRESULT CMapiFolder::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == NULL) return E_POINTER;
  *ppv = NULL;
  if (riid != IID_IUnknown) return E_NOINTERFACE;
  AddRef();
  *ppv = this;
  return S_OK;
}

// ---- Tree -----------------------------------------------------------------------------

// The subfolder objects of an earlier load are destroyed: the tree is the only holder of
// them, and callers keep tree pointers only until the next load.
BOOL CMapiFolder::LoadFolders(BOOL thisLevelOnly, BOOL mailOnly, BOOL refresh) {
  if (m_pFolder == NULL) return NotOpenForContents();
  if (!refresh && m_Subfolders.GetCount() > 0) return TRUE;
  m_Subfolders.DeleteAll();
  LPMAPITABLE hierarchy = NULL;
  HRESULT hr = m_pFolder->GetHierarchyTable(0, &hierarchy);
  if (FAILED(hr)) {
    m_Status.SetText("Could not open a folder.");
    AddFolderError(hr);
    return FALSE;
  }
  CMapiTable table(hierarchy);
  if (!table.ReadAllRows()) {
    m_Status.AddLine(table.GetStatusText(), TRUE);
    return FALSE;
  }
  for (int r = 0; r < table.GetRowCount(); ++r) {
    CPropArray* row = table.GetRow(r);
    CBinaryValue id;
    if (!row->GetBinary(PR_ENTRYID, id)) continue;
    CString folderClass;
    if (mailOnly) {
      row->GetString(PR_CONTAINER_CLASS, folderClass);
      folderClass.MakeUpper();
      CString head = folderClass.Left(8);
      if (!folderClass.IsEmpty() && head != "IPM.NOTE" && head != "IPF.NOTE") continue;
    }
    CMapiFolder* child = static_cast<CMapiFolder*>(m_Subfolders.AddNew());
    child->m_bRoot = FALSE;
    child->m_EntryID.Copy(id);
    row->GetString(PR_DISPLAY_NAME, child->m_strName);
    row->GetLong(PR_FOLDER_TYPE, child->m_nFolderType);
    child->m_strContainerClass = folderClass;
    child->m_StoreEntryID.Copy(m_StoreEntryID);
    if (OpenSubfolder(child)) child->ReadProperties();
    if (!thisLevelOnly) child->LoadFolders(FALSE, TRUE);
  }
  return TRUE;
}

BOOL CMapiFolder::ReadProperties() {
  if (!ReadProps(m_pFolder, NULL)) return FALSE;
  FillMembers();
  return TRUE;
}

// The value of the tag in the property array, found without touching the status text.
static CPropValue* PeekValue(CPropArray& props, ULONG tag) {
  for (int i = 0; i < props.GetCount(); ++i)
    if (props.GetAt(i)->GetTag() == tag) return props.GetAt(i);
  return NULL;
}

static BOOL PeekString(CPropArray& props, ULONG tag, CString& out) {
  CPropValue* value = PeekValue(props, tag);
  return value != NULL && value->GetString(out);
}

static BOOL PeekBinary(CPropArray& props, ULONG tag, CBinaryValue& out) {
  CPropValue* value = PeekValue(props, tag);
  return value != NULL && value->GetBinary(out);
}

// A missing property keeps its member.
void CMapiFolder::FillMembers() {
  PeekString(*this, PR_CONTAINER_CLASS, m_strContainerClass);
  PeekString(*this, PR_DISPLAY_NAME, m_strName);
  PeekBinary(*this, PR_ENTRYID, m_EntryID);
  PeekString(*this, PR_SUBJECT, m_strSubject);
}

BOOL CMapiFolder::OpenSubfolder(CMapiFolder* child) {
  if (m_pFolder == NULL) {
    m_Status.SetText("An attempt was made to open a subfolder without an open parent folder.");
    return FALSE;
  }
  if (child == NULL) {
    m_Status.SetText("An attempt was made to open a subfolder without valid subfolder information.");
    return FALSE;
  }
  if (child->m_pFolder != NULL) return TRUE;
  if (child->m_EntryID.IsEmpty()) {
    m_Status.SetText("An attempt was made to open a subfolder without a valid entry ID.");
    return FALSE;
  }
  ULONG type = 0;
  LPUNKNOWN object = NULL;
  HRESULT hr = m_pFolder->OpenEntry(ULONG(child->m_EntryID.GetSize()), reinterpret_cast<LPENTRYID>(child->m_EntryID.GetData()),
                                    NULL, MAPI_MODIFY, &type, &object);
  if (FAILED(hr)) {
    m_Status.SetText("Could not open a subfolder.");
    AddFolderError(hr);
    return FALSE;
  }
  if (!KeepOpenedAs(MAPI_FOLDER, type, &object, "Could not open a subfolder.")) return FALSE;
  child->m_pFolder = static_cast<IMAPIFolder*>(object);
  return TRUE;
}

int CMapiFolder::GetTotalSubfolderCount() const {
  int total = m_Subfolders.GetCount();
  for (int i = 0; i < m_Subfolders.GetCount(); ++i) {
    CMapiFolder* child = GetSubfolder(i);
    if (child != NULL) total += child->GetTotalSubfolderCount();
  }
  return total;
}

CMapiFolder* CMapiFolder::GetSubfolder(int i) const { return m_Subfolders.GetAt<CMapiFolder>(i); }

CMapiFolder* CMapiFolder::FindFolderByEntryID(const CBinaryValue& id) {
  if (id.IsEmpty()) return NULL;
  if (m_EntryID.IsEqual(id)) return this;
  for (int i = 0; i < m_Subfolders.GetCount(); ++i) {
    CMapiFolder* child = GetSubfolder(i);
    CMapiFolder* found = child != NULL ? child->FindFolderByEntryID(id) : NULL;
    if (found != NULL) return found;
  }
  return NULL;
}

CMapiFolder* CMapiFolder::FindSubfolderByName(CString name) const {
  name.MakeUpper();
  for (int i = 0; i < m_Subfolders.GetCount(); ++i) {
    CMapiFolder* child = GetSubfolder(i);
    if (child == NULL) continue;
    CString childName = child->m_strName;
    childName.MakeUpper();
    if (childName == name) return child;
  }
  return NULL;
}

CMapiFolder* CMapiFolder::FindParent(CMapiFolder* folder) {
  for (int i = 0; i < m_Subfolders.GetCount(); ++i)
    if (GetSubfolder(i) == folder) return this;
  for (int i = 0; i < m_Subfolders.GetCount(); ++i) {
    CMapiFolder* child = GetSubfolder(i);
    CMapiFolder* found = child != NULL ? child->FindParent(folder) : NULL;
    if (found != NULL) return found;
  }
  return NULL;
}

BOOL CMapiFolder::CreateSubfolder(CString name, CMapiFolder** out, BOOL askOnError, int* created, BOOL reuseExisting) {
  if (out != NULL) *out = NULL;
  if (created != NULL) *created = 0;
  CMapiFolder* existing = FindSubfolderByName(name);
  if (existing != NULL) {
    if (out != NULL) *out = existing;
    return TRUE;
  }
  if (m_pFolder == NULL) {
    m_Status.SetText("An attempt was made to create a subfolder without a valid parent folder.\n" + GetSupportText());
    return FALSE;
  }
  for (;;) {
    LPMAPIFOLDER newFolder = NULL;
    HRESULT hr = m_pFolder->CreateFolder(FOLDER_GENERIC, const_cast<LPSTR>(LPCTSTR(name)), NULL, NULL, 0, &newFolder);
    if (SUCCEEDED(hr)) {
      SPropValue folderClass = {};
      folderClass.ulPropTag = PR_CONTAINER_CLASS;
      folderClass.Value.lpszA = const_cast<LPSTR>("IPF.Note");
      hr = newFolder->SetProps(1, &folderClass, NULL);
      if (FAILED(hr)) {
        LPMAPIERROR error = NULL;
        newFolder->GetLastError(hr, 0, &error);
        newFolder->Release();
        m_Status.SetText("Could not set the properties of the new subfolder " + name);
        m_Status.AddMapiError(hr, error);
        return FALSE;
      }
      if (created != NULL) *created = 1;
      newFolder->SaveChanges(KEEP_OPEN_READWRITE);
      CMapiFolder* child = static_cast<CMapiFolder*>(m_Subfolders.AddNew());
      child->m_pFolder = newFolder;
      child->m_StoreEntryID.Copy(m_StoreEntryID);
      child->ReadProperties();
      if (out != NULL) *out = child;
      return TRUE;
    }
    if (hr == MAPI_E_COLLISION && !reuseExisting) {
      m_Status.SetText("Could not create the mail subfolder '" + name + "'.\nThe folder already exists.\n" +
                       GetSupportText());
    } else if (hr == MAPI_E_COLLISION) {
      if (LoadFolders(FALSE, TRUE)) {
        CMapiFolder* found = FindSubfolderByName(name);
        if (found != NULL) {
          if (out != NULL) *out = found;
          return TRUE;
        }
        m_Status.SetText("The mail folder '" + name + "' exists but cannot be found.");
      }
    } else {
      m_Status.SetText("Could not create the subfolder " + name);
      AddFolderError(hr);
    }
    if (!askOnError) return FALSE;
    int answer = m_Status.Show(MB_ABORTRETRYIGNORE);
    if (answer == IDIGNORE) return TRUE;
    if (answer != IDRETRY) return FALSE;
  }
}

BOOL CMapiFolder::DeleteSubfolder(CMapiFolder* child) {
  if (m_pFolder == NULL) {
    m_Status.SetText("An attempt was made to delete a subfolder without a valid parent folder.\n" + GetSupportText());
    return FALSE;
  }
  if (child == NULL) return FALSE;
  HRESULT hr = m_pFolder->DeleteFolder(ULONG(child->m_EntryID.GetSize()),
                                       reinterpret_cast<LPENTRYID>(child->m_EntryID.GetData()), 0, NULL, DEL_FOLDERS | 0x1);
  if (FAILED(hr)) {
    m_Status.SetText("Could not delete the folder '" + child->m_strName + "'");
    AddFolderError(hr);
    return FALSE;
  }
  RemoveSubfolder(child);
  return TRUE;
}

void CMapiFolder::RemoveSubfolder(CMapiFolder* child) { m_Subfolders.Delete(child); }

BOOL CMapiFolder::Rename(CString newName) {
  if (m_pFolder == NULL) {
    m_Status.SetText("An attempt was made to rename a mail folder without opening it first." + GetSupportText());
    return FALSE;
  }
  SPropValue value = {};
  value.ulPropTag = PR_DISPLAY_NAME;
  value.Value.lpszA = const_cast<LPSTR>(LPCTSTR(newName));
  HRESULT hr = m_pFolder->SetProps(1, &value, NULL);
  if (FAILED(hr)) {
    m_Status.SetText("Could not rename the mail folder '" + m_strName + "' to '" + newName + "'.");
    AddFolderError(hr);
    return FALSE;
  }
  return TRUE;
}

void CMapiFolder::CloseTree() {
  for (int i = 0; i < GetMessageCount(); ++i) {
    GetMessage(i)->CloseAttachments();
    GetMessage(i)->Close();
  }
  for (int i = 0; i < m_Subfolders.GetCount(); ++i) {
    CMapiFolder* child = GetSubfolder(i);
    if (child == NULL) continue;
    child->CloseTree();
    child->Close();
  }
}

void CMapiFolder::CopyIdentity(const CMapiFolder& other) {
  m_EntryID.Copy(other.m_EntryID);
  m_StoreEntryID.Copy(other.m_StoreEntryID);
  m_strName = other.m_strName;
}

void CMapiFolder::ShareOpenFolder(const CMapiFolder& other) {
  if (other.m_pFolder) other.m_pFolder->AddRef();
  Close();
  m_pFolder = other.m_pFolder;
  CopyIdentity(other);
}

// ---- Path texts -----------------------------------------------------------------------

CString CMapiFolder::GetRelativePath(CMapiFolder* descendant) {
  if (descendant == NULL) return "";
  CString path = descendant->m_strName;
  CMapiFolder* current = descendant;
  while (current != this) {
    CMapiFolder* parent = FindParent(current);
    if (parent == NULL) break;
    path = parent->m_strName + "\\" + path;
    current = parent;
  }
  return path;
}

CString CMapiFolder::GetDisplayPath(CMapiSession* session) {
  if (session == NULL) return "";
  if (!m_bRoot) {
    CMapiFolder* parent = session->FindParentFolder(this);
    if (parent != NULL) return parent->GetDisplayPath(session) + " / " + m_strName;
  }
  return m_strName;
}

// Reads the tags from the open folder into the property array.
static BOOL ReadFolderTags(CMapiFolder& folder, std::initializer_list<ULONG> tags) {
  CDWordArray list;
  for (ULONG tag : tags) list.Add(tag);
  return folder.ReadProps(folder.m_pFolder, &list);
}

void CMapiFolder::BuildFolderPath(CString& out, CMapiSession* session, CMsgStore* store, int* atRoot) {
  int rootFlag = 0;
  if (atRoot == NULL) atRoot = &rootFlag;
  out = m_strName;
  if (session == NULL) return;
  CMsgStore temporaryStore;
  if (store == NULL) {
    if (m_StoreEntryID.IsEmpty()) {
      if (!ReadFolderTags(*this, {PR_STORE_ENTRYID, PR_PARENT_ENTRYID, PR_DISPLAY_NAME})) return;
      PeekString(*this, PR_DISPLAY_NAME, m_strName);
      PeekBinary(*this, PR_STORE_ENTRYID, m_StoreEntryID);
      out = m_strName;
    }
    temporaryStore.m_StoreEntryID.Copy(m_StoreEntryID);
    store = &temporaryStore;
  }
  if (!session->OpenStore(store)) return;
  if (store->m_strName.IsEmpty()) {
    CPropArray storeName;
    CDWordArray tags;
    tags.Add(PR_DISPLAY_NAME);
    if (storeName.ReadProps(store->m_pStore, &tags)) PeekString(storeName, PR_DISPLAY_NAME, store->m_strName);
  }
  const BOOL opened = m_pFolder == NULL;
  if (m_strName.IsEmpty()) {
    if ((m_pFolder == NULL && !store->OpenFolder(*this)) || !ReadFolderTags(*this, {PR_PARENT_ENTRYID, PR_DISPLAY_NAME})) {
      out = m_strName;
      if (opened) Close();
      return;
    }
    PeekString(*this, PR_DISPLAY_NAME, m_strName);
    out = m_strName;
  }
  CBinaryValue parentID;
  if (!PeekBinary(*this, PR_PARENT_ENTRYID, parentID)) {
    if ((m_pFolder != NULL || store->OpenFolder(*this)) && ReadFolderTags(*this, {PR_PARENT_ENTRYID, PR_DISPLAY_NAME}))
      PeekBinary(*this, PR_PARENT_ENTRYID, parentID);
  }
  if (opened) Close();
  if (parentID.IsEmpty()) return;
  if (parentID.IsEqual(m_EntryID)) {
    *atRoot = 1;
    out = store->m_strName;
    return;
  }
  CMapiFolder parent;
  parent.m_EntryID.Copy(parentID);
  parent.m_StoreEntryID.Copy(m_StoreEntryID);
  if (!store->OpenFolder(parent)) return;
  CString parentPath;
  parent.BuildFolderPath(parentPath, session, store, atRoot);
  if (parentPath.IsEmpty()) return;
  if (*atRoot) {
    out = parentPath;
    *atRoot = 0;
  } else {
    out = parentPath + " / " + m_strName;
  }
}

// ---- Folder map -----------------------------------------------------------------------

BOOL BuildFolderMap(CMapiFolderArray& roots, BOOL reload, CMapStringToPtr& map, CString& error) {
  map.RemoveAll();
  for (INT_PTR i = 0; i < roots.GetSize(); ++i) {
    CMapiFolder& root = roots[i];
    root.ClearMessages();
    root.ClearSubfolders();
    if (reload && !root.LoadFolders(FALSE, TRUE)) {
      error = root.GetStatusText();
      return FALSE;
    }
    AddFolderToMap(&root, map);
  }
  return TRUE;
}

void AddFolderToMap(CMapiFolder* folder, CMapStringToPtr& map) {
  if (folder == NULL) return;
  map[folder->m_EntryID.ToHex()] = folder;
  for (int i = 0; i < folder->GetSubfolderCount(); ++i) AddFolderToMap(folder->GetSubfolder(i), map);
}

// ---- Contents -------------------------------------------------------------------------

BOOL CMapiFolder::GetContentsCount(int* count) {
  if (m_pFolder == NULL) return NotOpenForContents();
  LPMAPITABLE contents = NULL;
  HRESULT hr = m_pFolder->GetContentsTable(0, &contents);
  if (FAILED(hr)) {
    m_Status.SetText("Could not open a folder.");
    return FALSE;
  }
  if (contents == NULL) {
    m_Status.SetText("Could not open a folder.  Invalid folder reference returned by the mail system.");
    return FALSE;
  }
  CMapiTable table(contents);
  ULONG rows = 0;
  if (FAILED(contents->GetRowCount(0, &rows))) {
    m_Status.SetText("Could not retrieve the total number of messages in a folder.");
    return FALSE;
  }
  if (count != NULL) *count = int(rows);
  return TRUE;
}

BOOL CMapiFolder::OpenContentsTable(CMapiTable& table, CDWordArray* extraColumns, BOOL onlyExtra) {
  if (table.GetInterface() != NULL) return TRUE;
  if (m_pFolder == NULL) return NotOpenForContents();
  LPMAPITABLE contents = NULL;
  HRESULT hr = m_pFolder->GetContentsTable(0, &contents);
  if (FAILED(hr)) {
    m_Status.SetText("Could not open a folder.");
    AddFolderError(hr);
    return FALSE;
  }
  table.Attach(contents);
  const INT_PTR extra = extraColumns != NULL ? extraColumns->GetSize() : 0;
  const INT_PTR fixed = onlyExtra ? 1 : 3;
  CIndexedArray<ULONG> columns;
  columns.SetSize(1 + fixed + extra);
  columns[0] = ULONG(fixed + extra);
  columns[1] = PR_ENTRYID;
  if (!onlyExtra) {
    columns[2] = PR_SUBJECT;
    columns[3] = PR_MESSAGE_DELIVERY_TIME;
  }
  for (INT_PTR i = 0; i < extra; ++i) columns[1 + fixed + i] = extraColumns->GetAt(i);
  hr = contents->SetColumns(reinterpret_cast<LPSPropTagArray>(columns.GetData()), 0);
  if (FAILED(hr)) {
    LPMAPIERROR error = NULL;
    contents->GetLastError(hr, 0, &error);
    m_Status.SetText("Could not retrieve a list of message in the folder '" + m_strName + "'.");
    m_Status.AddMapiError(hr, error);
    table.Close();
    return FALSE;
  }
  return TRUE;
}

BOOL CMapiFolder::ReadMessages(CMapiTable& table, int* totalRows, int maxRows, CDWordArray* extraColumns,
                               BOOL clearFirst, BOOL readDetails) {
  if (m_pFolder == NULL) return NotOpenForContents();
  if (clearFirst) ClearMessages();
  if (!OpenContentsTable(table, extraColumns)) return FALSE;
  if (!table.ReadRows(totalRows, maxRows)) {
    // The table keeps its text; the folder gets it too, for callers that report the folder's.
    m_Status.SetText(table.GetStatusText());
    return FALSE;
  }
  for (int r = 0; r < table.GetRowCount(); ++r) {
    CMapiMessage* message = AddMessage();
    message->FillMembers(table.GetRow(r));
    if (message->m_EntryID.IsEmpty()) {
      RemoveMessage(message);
      continue;
    }
    if (readDetails && OpenMessage(message)) {
      message->ReadProperties(TRUE, NULL);
      message->ReadRecipients(NULL);
    }
  }
  return TRUE;
}

static CString MessageKey(const CBinaryValue& id) {
  CString key = id.ToHex();
  key.MakeUpper();
  return key;
}

BOOL CMapiFolder::UpdateMessages(CDWordArray* extraColumns) {
  if (m_pFolder == NULL) return NotOpenForContents();
  CMapiTable table;
  if (!OpenContentsTable(table, extraColumns)) return FALSE;
  if (!table.ReadAllRows()) {
    m_Status.AddLine(table.GetStatusText(), TRUE);
    return FALSE;
  }
  CMapStringToPtr loaded;
  const int loadedCount = GetMessageCount();
  for (int i = 0; i < loadedCount; ++i) loaded[MessageKey(GetMessage(i)->m_EntryID)] = NULL;
  CMapStringToPtr present;
  for (int r = 0; r < table.GetRowCount(); ++r) {
    CBinaryValue id;
    CPropArray* row = table.GetRow(r);
    if (!row->GetBinary(PR_ENTRYID, id)) continue;
    CString key = MessageKey(id);
    present[key] = NULL;
    void* unused = NULL;
    if (loaded.Lookup(key, unused)) continue;
    AddMessage()->FillMembers(row);
  }
  // Only messages loaded before this update can be gone; those just added are in the table.
  for (int i = loadedCount - 1; i >= 0; --i) {
    void* unused = NULL;
    if (!present.Lookup(MessageKey(GetMessage(i)->m_EntryID), unused)) m_Messages.DeleteAt(i);
  }
  return TRUE;
}

CMapiMessage* CMapiFolder::GetMessage(int i) {
  return m_Messages.GetAt<CMapiMessage>(i);
}

CMapiMessage* CMapiFolder::AddMessage() { return static_cast<CMapiMessage*>(m_Messages.AddNew()); }

void CMapiFolder::RemoveMessage(CMapiMessage* message) { m_Messages.Delete(message); }

BOOL CMapiFolder::OpenMessage(CMapiMessage* message) {
  if (message == NULL) {
    m_Status.SetText("An attempt was made to open a message without valid information.\n" + GetSupportText());
    return FALSE;
  }
  if (m_pFolder == NULL) {
    m_Status.SetText("An attempt was made to open a message without a valid folder.\n" + GetSupportText());
    return FALSE;
  }
  if (message->m_pMessage != NULL) return TRUE;
  if (message->m_EntryID.IsEmpty()) {
    m_Status.SetText("An attempt was made to open a message without a valid entry ID.");
    return FALSE;
  }
  ULONG type = 0;
  LPUNKNOWN object = NULL;
  HRESULT hr = m_pFolder->OpenEntry(ULONG(message->m_EntryID.GetSize()),
                                    reinterpret_cast<LPENTRYID>(message->m_EntryID.GetData()), NULL, MAPI_MODIFY, &type,
                                    &object);
  if (FAILED(hr)) {
    m_Status.SetText("Could not open a message.");
    AddFolderError(hr);
    return FALSE;
  }
  if (!KeepOpenedAs(MAPI_MESSAGE, type, &object, "Could not open a message.")) return FALSE;
  message->m_pMessage = static_cast<IMessage*>(object);
  return TRUE;
}

void CMapiFolder::ReleaseMessage(CMapiMessage* message) {
  if (message != NULL) message->Close();
}

BOOL CMapiFolder::MoveMessage(CMapiMessage* message, CMapiFolder* target, ULONG window, BOOL move, BOOL askOnError,
                              BOOL removeFromList) {
  CMapiMessagePtrArray one;
  if (message != NULL) one.Add(message);
  return CopyMoveMessages(one, target, window, move, askOnError, removeFromList);
}

BOOL CMapiFolder::CopyMoveMessages(CMapiMessagePtrArray& messages, CMapiFolder* target, ULONG window, BOOL move,
                                   BOOL askOnError, BOOL removeFromList) {
  ULONG flags = (window != 0 ? MESSAGE_DIALOG : 0) | (move ? MESSAGE_MOVE : 0);
  if (messages.GetSize() == 0) {
    m_Status.SetText("An attempt was made to copy/move messages without any messages specified.");
    return FALSE;
  }
  if (target == NULL) {
    m_Status.SetText("An attempt was made to copy/move messages without a valid destination folder.\n" + GetSupportText());
    return FALSE;
  }
  if (target->m_pFolder == NULL) {
    m_Status.SetText("An attempt was made to copy/move messages without an open destination folder.\n" +
                     GetSupportText());
    return FALSE;
  }
  if (m_pFolder == NULL) {
    m_Status.SetText("An attempt was made to copy/move messages without an open source folder.\n" + GetSupportText());
    return FALSE;
  }
  CIndexedArray<SBinary> ids;
  for (INT_PTR i = 0; i < messages.GetSize(); ++i) {
    CMapiMessage* message = messages[i];
    if (message == NULL || message->m_EntryID.IsEmpty()) {
      m_Status.SetText("An attempt was made to copy/move messages with invalid message information.  Message: '" +
                       (message != NULL ? message->m_strSubject : CString()) + "'.");
      return FALSE;
    }
    SBinary id = {ULONG(message->m_EntryID.GetSize()), message->m_EntryID.GetData()};
    ids.Add(id);
  }
  ENTRYLIST list = {ULONG(ids.GetSize()), ids.GetData()};
  for (;;) {
    HRESULT hr = m_pFolder->CopyMessages(&list, NULL, target->m_pFolder, window, NULL, flags);
    if (SUCCEEDED(hr)) break;
    m_Status.SetText(CString("Could not ") + (move ? "move" : "copy") + " messages from the folder " + m_strName + " to " +
                     target->m_strName);
    AddFolderError(hr);
    LPMAPIERROR targetError = NULL;
    target->m_pFolder->GetLastError(hr, 0, &targetError);
    m_Status.AddMapiErrorInfo(targetError);
    if (!askOnError) return FALSE;
    int answer = m_Status.WarnAbortRetryIgnore();
    if (answer == IDIGNORE) return TRUE;
    if (answer != IDRETRY) return FALSE;
  }
  if (move && removeFromList) {
    // Keys first: removing a message frees what the caller's later pointers may point to.
    CStringArray keys;
    for (INT_PTR i = 0; i < messages.GetSize(); ++i) keys.Add(MessageKey(messages[i]->m_EntryID));
    for (INT_PTR k = 0; k < keys.GetSize(); ++k) {
      for (int i = 0; i < GetMessageCount(); ++i) {
        if (MessageKey(GetMessage(i)->m_EntryID) == keys[k]) {
          m_Messages.DeleteAt(i);
          break;
        }
      }
    }
  }
  return TRUE;
}

BOOL CMapiFolder::ResolveMessageEntryID(CMapiMessage* message) {
  if (message == NULL) return FALSE;
  CString key = MessageKey(message->m_EntryID);
  CString tail = key.GetLength() > 16 ? key.Right(16) : key;
  CMapiFolder reader;
  reader.m_pFolder = m_pFolder;  // borrowed: given back before the reader ends
  reader.m_strName = m_strName;
  CMapiTable table;
  BOOL found = FALSE;
  int read = 0;
  for (;;) {
    int total = 0;
    if (!reader.ReadMessages(table, &total, 100, NULL, TRUE)) {
      m_Status.SetText(reader.GetStatusText());
      break;
    }
    if (reader.GetMessageCount() == 0) break;
    for (int i = 0; i < reader.GetMessageCount() && !found; ++i) {
      CString candidate = MessageKey(reader.GetMessage(i)->m_EntryID);
      CString candidateTail = candidate.GetLength() > 16 ? candidate.Right(16) : candidate;
      if (candidateTail == tail) {
        message->m_EntryID.FromHex(candidate);
        found = TRUE;
      }
    }
    read += reader.GetMessageCount();
    if (found || read >= total) break;
  }
  reader.m_pFolder = NULL;
  return found;
}
