// One MAPI folder with the tree of its subfolders as loaded, and its messages: opening,
// creating, deleting and renaming subfolders, finding folders, the folder path texts, reading
// the contents table in batches and copying or moving messages in one call.
#pragma once

#include "corelib/CBinaryValue.h"
#include "corelib/CIndexedArray.h"
#include "corelib/CMapiMessage.h"
#include "corelib/CMapiMessagePtrArray.h"
#include "corelib/CMapiTable.h"
#include "corelib/CPropArray.h"
#include "corelib/CPropArrayList.h"

class CMapiFolderArray;
class CMapiSession;
class CMsgStore;

class CMapiFolder : public CPropArray {
  DECLARE_DYNCREATE(CMapiFolder)

 public:
  CMapiFolder();
  CMapiFolder(CMapiFolder&& other) noexcept;
  ~CMapiFolder() override;

  // Releases the folder interface.
  void Close();
  // Rebuilds the subfolder list from the hierarchy table. Below the first level the tree is
  // always loaded in full and mail folders only. With refresh FALSE a folder whose subfolders
  // are already loaded keeps them.
  virtual BOOL LoadFolders(BOOL thisLevelOnly, BOOL mailOnly, BOOL refresh = TRUE);
  BOOL ReadProperties();
  void FillMembers();
  BOOL OpenSubfolder(CMapiFolder* child);
  BOOL IsOpen() const { return m_pFolder != NULL; }

  int GetSubfolderCount() const { return m_Subfolders.GetCount(); }
  int GetTotalSubfolderCount() const;
  CMapiFolder* GetSubfolder(int i) const;
  CMapiFolder* FindFolderByEntryID(const CBinaryValue& id);
  CMapiFolder* FindSubfolderByName(CString name) const;
  CMapiFolder* FindParent(CMapiFolder* folder);

  BOOL CreateSubfolder(CString name, CMapiFolder** out, BOOL askOnError, int* created, BOOL reuseExisting);
  BOOL DeleteSubfolder(CMapiFolder* child);
  void RemoveSubfolder(CMapiFolder* child);
  void ClearSubfolders() { m_Subfolders.DeleteAll(); }
  BOOL Rename(CString newName);
  // Closes every loaded message and every subfolder below; this folder stays open.
  void CloseTree();

  CString GetRelativePath(CMapiFolder* descendant);
  CString GetDisplayPath(CMapiSession* session);
  void BuildFolderPath(CString& out, CMapiSession* session, CMsgStore* store, int* atRoot);

  // Gives this folder the entry ID, store entry ID and name of another.
  void CopyIdentity(const CMapiFolder& other);
  // The same open folder as another, with a reference of its own: it stays open when the other
  // is closed or its object goes. Any folder this one had open is closed first.
  void ShareOpenFolder(const CMapiFolder& other);

  // Present for callers that treat a folder as a COM object; nothing is counted.
  virtual ULONG AddRef() { return 1; }
  virtual ULONG Release() { return 1; }
  virtual HRESULT QueryInterface(REFIID riid, void** ppv);

  // ---- Contents ---------------------------------------------------------------------------
  BOOL GetContentsCount(int* count);
  // Opens the contents table with the entry ID, subject and delivery time columns first and
  // the extra tags after them (with onlyExtra the entry ID and the extra tags alone, for a
  // reader that needs nothing else of the rows); a table object that holds a table already is
  // kept, so that ReadMessages reads on with the columns set here.
  BOOL OpenContentsTable(CMapiTable& table, CDWordArray* extraColumns, BOOL onlyExtra = FALSE);
  // Appends the next batch of at most maxRows messages. With readDetails each message is also
  // opened and its properties and recipients are read.
  BOOL ReadMessages(CMapiTable& table, int* totalRows, int maxRows, CDWordArray* extraColumns, BOOL clearFirst,
                    BOOL readDetails = FALSE);
  // Brings the loaded messages in line with the whole contents table.
  BOOL UpdateMessages(CDWordArray* extraColumns);
  int GetMessageCount() const { return int(m_Messages.GetSize()); }
  CMapiMessage* GetMessage(int i);
  CMapiMessage* AddMessage();
  void RemoveMessage(CMapiMessage* message);
  void ClearMessages() { m_Messages.DeleteAll(); }
  BOOL OpenMessage(CMapiMessage* message);
  void ReleaseMessage(CMapiMessage* message);
  BOOL MoveMessage(CMapiMessage* message, CMapiFolder* target, ULONG window, BOOL move, BOOL askOnError,
                   BOOL removeFromList);
  BOOL CopyMoveMessages(CMapiMessagePtrArray& messages, CMapiFolder* target, ULONG window, BOOL move,
                        BOOL askOnError, BOOL removeFromList);
  // Replaces the message's entry ID by that of this folder's message ending in the same 8 bytes.
  BOOL ResolveMessageEntryID(CMapiMessage* message);

  // Each message lives at its own address until it is removed: callers keep pointers to
  // loaded messages in their own arrays while the list grows.
  CPropArrayList m_Messages;
  CPropArrayList m_Subfolders;
  BOOL m_bRoot = FALSE;
  IMAPIFolder* m_pFolder = NULL;
  CString m_strName;
  CString m_strPathText;
  LONG m_nFolderType = 0;
  CBinaryValue m_EntryID;
  CBinaryValue m_StoreEntryID;
  CString m_strContainerClass;
  CString m_strSubject;

 protected:
  // The last failure of this folder's interface, after the text.
  void AddFolderError(HRESULT hr);
  // TRUE when an open by entry ID gave the wanted type (MAPI_FOLDER, MAPI_MESSAGE). An ID from
  // outside may name a store, a folder or a message alike: another type is released and
  // refused with the failure text.
  BOOL KeepOpenedAs(ULONG wanted, ULONG type, LPUNKNOWN* object, const CString& failure);
  BOOL NotOpenForContents();
};

// Every folder of the trees below the roots by lower-case hex entry ID.
BOOL BuildFolderMap(CMapiFolderArray& roots, BOOL reload, CMapStringToPtr& map, CString& error);
void AddFolderToMap(CMapiFolder* folder, CMapStringToPtr& map);
