// The archive pass: mail of the default store older than the archive age moves, folder by
// folder and sub-folders first, into the folder of the same path in an archive store: the store
// of the archive move location (type 1) or a personal folders file per year of delivery, made
// from the template and added to the profile when first needed (type 2). The archive stores
// stay open between cycles, kept by key: "" for type 1, the year for type 2.
#include "corelib/CDateTimeFormat.h"
#include "corelib/StringUtils.h"
#include "engine/CConfigZB.h"
#include "engine/CFolderWalker.h"
#include "rules/CKLVRule.h"

namespace {

const int kArchiveBatch = 10;
const char kTemplateName[] = "NewPST.dat";

// One folder's own messages: the old ones of each batch are moved together once the batch has
// been seen whole.
class CArchiveWalker : public CFolderWalker {
 public:
  CArchiveWalker(CConfigZB& config, CMsgStore& source, CMapiFolder& folder)
      : CFolderWalker(config), m_bFailed(FALSE), m_Source(source), m_Folder(folder) {
    m_nBatch = kArchiveBatch;
  }

  CKLVRule m_AgeRule;
  // Type 1 found no archive store: the whole pass ends.
  BOOL m_bFailed;

 protected:
  BOOL IsPassStopped() override { return m_Config.m_Rules.nArchiveType == 0; }

  BOOL BeforeBatch() override {
    m_Old.RemoveAll();
    return CFolderWalker::BeforeBatch();
  }

  BOOL OnMessage(CMapiFolder&, CMapiMessage& message) override {
    int nNone = 0;
    if (m_AgeRule.TestAge(&message, &nNone, &nNone)) m_Old.Add(&message);
    return TRUE;
  }

  BOOL AfterBatch(CMapiFolder& working) override {
    if (m_Old.GetSize() == 0) return TRUE;
    if (m_Config.m_Rules.nArchiveType != 1) {
      m_Config.ArchiveByYear(m_Old, m_Source, m_Folder);
      return TRUE;
    }
    CMsgStore* store = m_Config.FindArchiveStore("");
    if (store == NULL) {
      m_bFailed = TRUE;
      return FALSE;
    }
    CMapiFolder* target = NULL;
    if (!store->ReplicateFolderPath(*store, &m_Source, &m_Folder, &target) || target == NULL) {
      m_Config.LogOnceForFolder(m_Folder, "Archive '" + m_Folder.m_strName + "': " + store->GetStatusText());
      return FALSE;
    }
    if (!working.CopyMoveMessages(m_Old, target, 0, TRUE, FALSE, FALSE))
      m_Config.LogOnceForFolder(m_Folder, "Archive '" + m_Folder.m_strName + "': " + working.GetStatusText());
    return TRUE;
  }

 private:
  CMsgStore& m_Source;
  CMapiFolder& m_Folder;
  CMapiMessagePtrArray m_Old;
};

}  // namespace

BOOL CConfigZB::ProcessArchive() {
  const int nType = m_Rules.nArchiveType;
  if (nType == 0) return TRUE;
  CMsgStore* pDefault = m_Session.GetDefaultStore();
  if (nType == 1) {
    const CBinaryValue& storeID = m_Rules.ArchiveMoveLocation.m_StoreEntryID;
    // The default store as its own archive would only move each folder's mail onto itself.
    if (pDefault != NULL && !storeID.IsEmpty() && pDefault->m_StoreEntryID.IsEqual(storeID)) {
      m_Status.SetText("The archive move location lies in the default message store; nothing is archived.");
      WriteLog("Archive: " + m_Status.GetText());
      return FALSE;
    }
    // A store kept for another location (the setting changed meanwhile) is let go as well.
    CMsgStore* kept = FindArchiveStore("");
    if (m_ArchiveStores.GetCount() != 1 || kept == NULL || !kept->m_StoreEntryID.IsEqual(storeID)) {
      ReleaseArchiveStores();
      if (!InitArchiveStore(storeID, "")) return FALSE;
    }
  } else if (FindArchiveStore("") != NULL) {
    ReleaseArchiveStores();
  }
  if (pDefault == NULL) {
    m_Status.SetText("Could not locate the default message store.");
    return FALSE;
  }
  // A tree of its own over the default store's interface, so that the session's stays as it is.
  CMsgStore top;
  top.m_pStore = pDefault->m_pStore;
  if (top.m_pStore != NULL) top.m_pStore->AddRef();
  top.m_StoreEntryID.Copy(pDefault->m_StoreEntryID);
  if (!top.LoadFolders(FALSE, TRUE)) {
    m_Status.SetText(top.GetStatusText());
    return FALSE;
  }
  ArchiveFolderTree(top, top);
  return TRUE;
}

BOOL CConfigZB::ArchiveFolderTree(CMsgStore& source, CMapiFolder& folder) {
  for (int i = 0; i < folder.GetSubfolderCount(); ++i) {
    if (m_Rules.nArchiveType == 0 || !CheckContinue()) {
      folder.ClearMessages();
      return TRUE;
    }
    CMapiFolder* sub = folder.GetSubfolder(i);
    if (sub != NULL && !ArchiveFolderTree(source, *sub)) return FALSE;
  }
  if (!folder.IsOpen()) return TRUE;
  CArchiveWalker walker(*this, source, folder);
  walker.m_AgeRule.m_bOwnAge = TRUE;
  walker.m_AgeRule.m_nAgeUnit = 1;
  walker.m_AgeRule.m_nAmount = m_Rules.nArchiveType == 1 ? m_Rules.nArchiveMoveAmount : m_Rules.nArchiveCreateAmount;
  walker.Walk(folder);
  folder.ClearMessages();
  return !walker.m_bFailed;
}

void CConfigZB::ArchiveByYear(CMapiMessagePtrArray& messages, CMsgStore& source, CMapiFolder& folder) {
  // The years in the order they first appear in the batch.
  CStringArray years;
  for (INT_PTR i = 0; i < messages.GetSize(); ++i) {
    CString year = FormatYearText(messages[i]->m_DeliveryTime);
    if (FindStringNoCase(years, year) < 0) years.Add(year);
  }
  for (INT_PTR k = 0; k < years.GetSize(); ++k) {
    if (!CheckContinue()) return;
    CMapiMessagePtrArray group;
    for (INT_PTR i = 0; i < messages.GetSize(); ++i)
      if (FormatYearText(messages[i]->m_DeliveryTime) == years[k]) group.Add(messages[i]);
    ArchiveToYearStore(years[k], group, source, folder);
  }
}

void CConfigZB::ArchiveToYearStore(const CString& year, CMapiMessagePtrArray& messages, CMsgStore& source,
                                   CMapiFolder& folder) {
  if (m_Rules.strArchiveCreatePath.IsEmpty()) return;
  CMsgStore* store = FindArchiveStore(year);
  if (store == NULL) {
    if (!OpenYearStore(year)) {
      LogArchiveYearFailure(year, m_Status.GetText());
      return;
    }
    store = FindArchiveStore(year);
  }
  CMapiFolder* target = NULL;
  if (!store->ReplicateFolderPath(*store, &source, &folder, &target) || target == NULL) {
    LogArchiveYearFailure(year, store->GetStatusText());
    return;
  }
  if (!folder.CopyMoveMessages(messages, target, 0, TRUE, FALSE, FALSE))
    LogArchiveYearFailure(year, folder.GetStatusText());
}

BOOL CConfigZB::OpenYearStore(const CString& year) {
  const CString path = GetArchiveYearFileName(year);
  CBinaryValue storeID;
  if (!m_Session.FindPstStoreID(path, storeID)) {
    m_Status.SetText(m_Session.GetStatusText());
    return FALSE;
  }
  if (storeID.IsEmpty()) {
    CFileSystem files;
    BOOL bFound = FALSE;
    if (!files.FileExists(path, bFound)) {
      m_Status.SetText(files.GetStatusText());
      return FALSE;
    }
    // An existing file of that name is never replaced. The copy is made beside it and renamed
    // into place, so that a copy cut short never stands as the year's file.
    if (!bFound) {
      const CString partial = path + ".part";
      if (!files.CopyOneFile(m_strDataFolder + kTemplateName, partial) || !files.RenameFile(partial, path)) {
        m_Status.SetText(files.GetStatusText());
        return FALSE;
      }
    }
    if (!m_Session.AddPstToProfile(path, year) || !m_Session.FindPstStoreID(path, storeID)) {
      m_Status.SetText(m_Session.GetStatusText());
      return FALSE;
    }
    if (storeID.IsEmpty()) {
      m_Status.SetText("The personal folders file '" + path + "' is not among the message stores of the profile.");
      return FALSE;
    }
  }
  return InitArchiveStore(storeID, year);
}

BOOL CConfigZB::InitArchiveStore(const CBinaryValue& storeEntryID, const CString& key) {
  if (FindArchiveStore(key) != NULL) return TRUE;
  if (m_Session.FindStore(storeEntryID, NULL) == NULL) {
    m_Status.SetText("Could not locate the message store for the archive year '" + key + "'.");
    return FALSE;
  }
  CMsgStore* store = new CMsgStore;
  store->m_StoreEntryID.Copy(storeEntryID);
  if (!m_Session.OpenStore(store)) {
    m_Status.SetText(m_Session.GetStatusText());
  } else if (!store->LoadFolders(FALSE, TRUE)) {
    m_Status.SetText(store->GetStatusText());
  } else {
    m_ArchiveStores.SetAt(key, store);
    return TRUE;
  }
  LogOnceForStore(*store, "Init Archive Store '" + key + "': " + m_Status.GetText());
  delete store;
  return FALSE;
}

CMsgStore* CConfigZB::FindArchiveStore(const CString& key) const {
  void* store = NULL;
  return m_ArchiveStores.Lookup(key, store) ? static_cast<CMsgStore*>(store) : NULL;
}

void CConfigZB::ReleaseArchiveStores() {
  POSITION pos = m_ArchiveStores.GetStartPosition();
  while (pos != NULL) {
    CString key;
    void* store = NULL;
    m_ArchiveStores.GetNextAssoc(pos, key, store);
    delete static_cast<CMsgStore*>(store);
  }
  m_ArchiveStores.RemoveAll();
}

CString CConfigZB::GetArchiveYearFileName(const CString& year) const {
  CString path = m_Rules.strArchiveCreatePath;
  if (path.Right(1) != "\\") path += "\\";
  return path + year + ".pst";
}

void CConfigZB::LogArchiveYearFailure(const CString& year, const CString& text) {
  // Once per year and text while this object lives: the pass tries again every cycle.
  CString logged;
  if (m_LoggedArchiveYears.Lookup(year, logged) && logged == text) return;
  m_LoggedArchiveYears.SetAt(year, text);
  WriteLog("Archive year '" + year + "': " + text);
}
