// Monthly folders: a folder that mail is filed into is recorded once it holds CREATE MONTHLY
// AMOUNT messages, and from then on every message at its top level is moved into the sub-folder
// of its delivery month ("2003-07"), created when missing. The trace lines are written only
// with DEBUG MONTHLY on.
#include "corelib/CDateTimeFormat.h"
#include "engine/CConfigZB.h"
#include "engine/CFolderWalker.h"
#include "rules/CKLVRule.h"

namespace {

const int kCountBatch = 100;
const int kFileBatch = 10;
const char kStopped[] = "   Processing stopped";

void Trace(CConfigZB& config, const CString& line) {
  if (config.m_General.bDebugMonthly) config.WriteLog(line);
}

CString Number(int n) {
  CString text;
  text.Format("%d", n);
  return text;
}

// Counts a folder's messages a batch at a time until the amount is reached; no continue check.
class CMonthlyCounter : public CFolderWalker {
 public:
  CMonthlyCounter(CConfigZB& config, int nAmount) : CFolderWalker(config), m_nAmount(nAmount) {
    m_nBatch = kCountBatch;
    m_bCheck = FALSE;
  }

 protected:
  // Whole batches are counted, as they are read.
  BOOL BeforeBatch() override { return m_nSeen < m_nAmount; }
  BOOL BeforeMessage() override { return TRUE; }
  BOOL OnMessage(CMapiFolder&, CMapiMessage&) override { return TRUE; }

 private:
  int m_nAmount;
};

// Files every message of a recorded folder, each batch from its last message to its first.
class CMonthlyFiler : public CFolderWalker {
 public:
  explicit CMonthlyFiler(CConfigZB& config) : CFolderWalker(config) {
    m_nBatch = kFileBatch;
    m_bReverse = TRUE;
  }

 protected:
  BOOL BeforeBatch() override { return GoOn(); }
  BOOL BeforeMessage() override { return GoOn(); }
  BOOL OnMessage(CMapiFolder& working, CMapiMessage& message) override {
    Trace(m_Config, "   Processing message " + Number(m_nSeen) + " of " + Number(m_nRows));
    m_Config.FileMessageByMonth(working, message);
    return TRUE;
  }

 private:
  // The setting switched off ends the folder at once and silently; a failed check says so.
  BOOL GoOn() {
    if (!m_Config.m_General.bCreateMonthly) return FALSE;
    if (m_Config.CheckContinue()) return TRUE;
    Trace(m_Config, kStopped);
    return FALSE;
  }
};

}  // namespace

BOOL CConfigZB::CheckMonthlyFolders() {
  GeneralSettings& g = m_General;
  if (!g.bCreateMonthly) {
    Trace(*this, "Monthly folders feature is turned off.");
    return TRUE;
  }
  Trace(*this, "Checking monthly folders...");
  for (INT_PTR i = g.HasMonthlyFolders.GetSize() - 1; i >= 0; --i) {
    const CMapiFolder& entry = g.HasMonthlyFolders[i];
    if (entry.m_EntryID.IsEmpty() || entry.m_StoreEntryID.IsEmpty()) g.HasMonthlyFolders.RemoveAt(i);
  }
  for (int i = 0; i < m_RuleList.GetCount(); ++i) {
    if (!CheckContinue()) {
      Trace(*this, kStopped);
      return FALSE;
    }
    CKLVRule* rule = m_RuleList.GetRule(i);
    if (rule->m_TargetFolder.IsOpen()) CheckRuleFolderForMonthly(rule);
  }
  CMapiFolder* defaults[] = {&g.DefaultLocFolder, &m_Rules.DefaultInboxLocation, &m_Rules.DefaultSentLocation};
  for (CMapiFolder* folder : defaults) {
    if (!CheckContinue()) return FALSE;
    if (folder->IsOpen()) CheckMonthlyCandidate(*folder);
  }
  return TRUE;
}

BOOL CConfigZB::CheckRuleFolderForMonthly(CKLVRule* rule) {
  GeneralSettings& g = m_General;
  CMapiFolder& target = rule->m_TargetFolder;
  Trace(*this, "   Checking rule folder '" + target.m_strName + "'...");
  if (!g.bCreateSentReceived) return CheckMonthlyCandidate(target);
  if (g.strReceivedName.IsEmpty() || g.strSentName.IsEmpty()) CheckMonthlyCandidate(target);

  BOOL bFrom = rule->HasFromCondition();
  BOOL bSentTo = rule->HasSentToCondition();
  const struct {
    const CString& name;
    BOOL bSkip;
  } subfolders[] = {{g.strReceivedName, bSentTo && !bFrom}, {g.strSentName, bFrom && !bSentTo}};
  // Borrows the target's interface, handed back below, so its own tree stays as it is.
  CMapiFolder parent;
  parent.m_pFolder = target.m_pFolder;
  parent.m_strName = target.m_strName;
  parent.m_EntryID.Copy(target.m_EntryID);
  parent.m_StoreEntryID.Copy(target.m_StoreEntryID);
  for (const auto& sub : subfolders) {
    if (sub.bSkip || sub.name.IsEmpty()) continue;
    Trace(*this, "   Checking rule subfolder '" + sub.name + "'");
    if (!parent.LoadFolders(TRUE, TRUE)) {
      Trace(*this, "   " + parent.GetStatusText());
      continue;
    }
    CMapiFolder* child = parent.FindSubfolderByName(sub.name);
    if (child == NULL) {
      Trace(*this, "   Could not find a subfolder with the name '" + sub.name + "'");
      continue;
    }
    if (!parent.OpenSubfolder(child)) {
      Trace(*this, "   " + parent.GetStatusText());
      continue;
    }
    CheckMonthlyCandidate(*child);
    child->Close();
  }
  parent.ClearSubfolders();
  parent.m_pFolder = NULL;
  return TRUE;
}

BOOL CConfigZB::CheckMonthlyCandidate(CMapiFolder& folder) {
  GeneralSettings& g = m_General;
  Trace(*this, "   Checking folder '" + folder.m_strName + "'...");
  if (!folder.IsOpen()) {
    LogOnceForFolder(folder, "Check Monthly: Folder '" + folder.m_strName + "' not open.");
    return FALSE;
  }
  for (INT_PTR i = 0; i < g.HasMonthlyFolders.GetSize(); ++i) {
    if (g.HasMonthlyFolders[i].m_EntryID.IsEqual(folder.m_EntryID)) {
      Trace(*this, "   This folder has already been identified as a folder with monthly subfolders");
      return TRUE;
    }
  }
  int nAmount = g.nCreateMonthlyAmount;
  CMonthlyCounter counter(*this, nAmount);
  if (!counter.Walk(folder)) Trace(*this, "   " + folder.GetStatusText());
  int nSum = counter.m_nSeen;
  CString setting = ". Setting: " + Number(nAmount);
  if (nSum < nAmount) {
    Trace(*this, "   Failed: Total Messages: " + Number(nSum) + setting);
    return TRUE;
  }
  Trace(*this, "   Passed: Found at least " + Number(nSum) + " messages" + setting);
  if (folder.m_StoreEntryID.IsEmpty()) {
    Trace(*this, "   Folder Store ID is empty, skipping folder.");
    return TRUE;
  }
  if (folder.m_EntryID.IsEmpty()) {
    Trace(*this, "   Folder Entry ID is empty, skipping folder.");
    return TRUE;
  }
  CMapiFolder entry;
  entry.m_EntryID.Copy(folder.m_EntryID);
  entry.m_StoreEntryID.Copy(folder.m_StoreEntryID);
  entry.m_strName = folder.m_strName;
  g.HasMonthlyFolders.Add(std::move(entry));
  Trace(*this, "   Folder has been added as folder with monthly subfolders.");
  // At once, so that the list survives a restart.
  if (!WriteAll()) LogStatusText("Monthly folders");
  return TRUE;
}

BOOL CConfigZB::ProcessMonthlyFolders() {
  GeneralSettings& g = m_General;
  if (!g.bCreateMonthly) {
    Trace(*this, "Monthly folders feature is turned off.");
    return TRUE;
  }
  for (INT_PTR i = 0; i < g.HasMonthlyFolders.GetSize() && g.bCreateMonthly; ++i) {
    if (!CheckContinue()) {
      Trace(*this, kStopped);
      return FALSE;
    }
    CMapiFolder& folder = g.HasMonthlyFolders[i];
    // A folder now in Deleted Items is closed again by the opening.
    if (!OpenFolder(&folder, FALSE, 0) || !folder.IsOpen()) {
      Trace(*this, "   Could not initialize a folder");
      continue;
    }
    ProcessMonthlyFolder(folder);
  }
  return TRUE;
}

BOOL CConfigZB::ProcessMonthlyFolder(CMapiFolder& folder) {
  Trace(*this, "Processing monthly folder '" + folder.m_strName + "'...");
  CMonthlyFiler filer(*this);
  if (!filer.Walk(folder)) {
    Trace(*this, "   " + folder.GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CConfigZB::FileMessageByMonth(CMapiFolder& folder, CMapiMessage& message) {
  CString name = FormatYearMonthText(message.m_DeliveryTime);
  CMapiFolder* month = NULL;
  BOOL bDone = folder.CreateSubfolder(name, &month, FALSE, NULL, TRUE) && month != NULL;
  if (bDone) {
    Trace(*this, "   Using subfolder: " + name);
    bDone = folder.MoveMessage(&message, month, 0, TRUE, FALSE, FALSE);
  }
  if (bDone) {
    Trace(*this, "   Message moved");
    return TRUE;
  }
  // The message stays where it was and is tried again next cycle; without the trace its
  // failure is still logged, once.
  if (m_General.bDebugMonthly)
    WriteLog(folder.GetStatusText());
  else
    LogOnceForMessage(message, "Monthly folder '" + folder.m_strName + "': " + folder.GetStatusText());
  return FALSE;
}
