// The Management Rules pass over the process folders, the Default Rules pass over the Inbox and
// Sent Items, the check of one message against the rules with its examination report, and the
// sent-by-me and sender-in-rules tests.
#include "corelib/CDateTimeFormat.h"
#include "dialogs/framework/CKLVProgressDlg.h"
#include "engine/CConfigZB.h"
#include "engine/CFolderWalker.h"
#include "platform/win/WinFiles.h"
#include "rules/CCodeGenerator.h"
#include "rules/CKLVRule.h"

namespace {

const ULONG kMessageFlagsTag = 0x0E070003;
const LONG kMessageRead = 0x1;

void AddSenderColumns(CDWordArray& columns) {
  columns.Add(0x0C1F001E);  // sender e-mail address
  columns.Add(0x0C1E001E);  // sender address type
  columns.Add(0x0C190102);  // sender entry ID
}

CString Number(int n) {
  CString text;
  text.Format("%d", n);
  return text;
}

// The rules trace: raw lines appended to the file, without date or size limit.
void TraceLine(CConfigZB& config, const CString& path, const CString& line) {
  if (!path.IsEmpty()) config.m_FileSystem.WriteLine(path, line, FALSE);
}

// One default rule over its source folder.
class CDefaultRuleWalker : public CFolderWalker {
 public:
  CDefaultRuleWalker(CConfigZB& config, CMapiFolder& source, CMapiFolder& target, BOOL* pbOn, int* pnReadFilter,
                     CKLVProgressDlg* progress, int nCount)
      : CFolderWalker(config),
        m_Source(source),
        m_Target(target),
        m_pbOn(pbOn),
        m_pnReadFilter(pnReadFilter),
        m_pProgress(progress),
        m_nCount(nCount) {}

  CKLVRule m_AgeRule;

 protected:
  BOOL IsPassStopped() override { return !*m_pbOn; }

  BOOL OnMessage(CMapiFolder& working, CMapiMessage& message) override {
    CString prefix = "Default Rule '" + m_Source.m_strName + "': ";
    if (m_pProgress) {
      m_Config.AddProgressCount("TOTAL");
      m_pProgress->SetSecondaryText("Processing messages (" + Number(m_nSeen) + " of " + Number(m_nCount) + ")...");
      if (!m_pProgress->StepSecondary(1)) return FALSE;
    }
    if (!m_AgeRule.TestAge(&message, NULL, NULL)) return TRUE;
    if (!working.OpenMessage(&message)) {
      m_Config.LogOnceForMessage(message, prefix + working.GetStatusText());
      return TRUE;
    }
    CPropArray props;
    CDWordArray tags;
    tags.Add(kMessageFlagsTag);
    LONG nFlags = 0;
    BOOL bFlags = props.ReadProps(message.m_pMessage, &tags) && props.GetLong(kMessageFlagsTag, nFlags);
    working.ReleaseMessage(&message);
    if (!bFlags) return TRUE;
    BOOL bRead = (nFlags & kMessageRead) != 0;
    if (*m_pnReadFilter == 0 && !bRead) return TRUE;
    if (*m_pnReadFilter == 1 && bRead) return TRUE;
    if (m_Config.IsSenderInRules(message)) return TRUE;
    if (!working.MoveMessage(&message, &m_Target, 0, TRUE, FALSE, FALSE)) {
      m_Config.LogOnceForMessage(message, prefix + working.GetStatusText());
      return TRUE;
    }
    if (m_pProgress) m_Config.AddProgressCount("MOVED");
    return TRUE;
  }

 private:
  CMapiFolder& m_Source;
  CMapiFolder& m_Target;
  BOOL* m_pbOn;
  int* m_pnReadFilter;
  CKLVProgressDlg* m_pProgress;
  int m_nCount;
};

// One folder of the Management Rules pass; the batch is handled from its last message.
class CRuleFolderWalker : public CFolderWalker {
 public:
  CRuleFolderWalker(CConfigZB& config, CKLVRule* rule, BOOL bCheck, const CString& tracePath,
                    CKLVProgressDlg* progress, BOOL bDebug, int nCount)
      : CFolderWalker(config),
        m_bCancelled(FALSE),
        m_pRule(rule),
        m_strTrace(tracePath),
        m_pProgress(progress),
        m_bDebug(bDebug),
        m_nCount(nCount) {
    m_bReverse = TRUE;
    m_bCheck = bCheck && !progress;
  }

  BOOL m_bCancelled;

 protected:
  BOOL IsPassStopped() override { return !m_pProgress && m_Config.m_RuleList.m_bSuspended; }

  BOOL BeforeMessage() override {
    if (m_pProgress) return TRUE;
    if (IsPassStopped()) return FALSE;
    if (m_bCheck && !m_Config.CheckContinue()) {
      TraceLine(m_Config, m_strTrace, "Main loop stopped, exiting");
      return FALSE;
    }
    return TRUE;
  }

  BOOL OnMessage(CMapiFolder& working, CMapiMessage& message) override {
    if (m_pProgress) {
      m_Config.AddProgressCount("TOTAL");
      CString counted = "(" + Number(m_nSeen) + " of " + Number(m_nCount) + ")";
      m_pProgress->SetSecondaryText("Processing messages " + counted);
      if (m_bDebug) m_Config.WriteLog("Processing message " + counted);
      if (!m_pProgress->StepSecondary(1)) {
        m_bCancelled = TRUE;
        return FALSE;
      }
    }
    if (m_pRule) {
      TraceLine(m_Config, m_strTrace, "Message " + Number(m_nSeen) + ": Received: " + FormatDateTime(message.m_DeliveryTime));
      if (!m_pRule->TestAge(&message, &m_Config.m_General.nDefaultOldType, &m_Config.m_General.nDefaultOldAmount)) {
        TraceLine(m_Config, m_strTrace, "Failed old check");
        return TRUE;
      }
      TraceLine(m_Config, m_strTrace, "Passed old check");
    }
    if (m_bDebug) m_Config.WriteLog("Opening message...");
    if (!working.OpenMessage(&message)) {
      TraceLine(m_Config, m_strTrace, working.GetStatusText());
      if (m_bDebug) m_Config.WriteLog(working.GetStatusText());
      return TRUE;
    }
    if (m_bDebug) m_Config.WriteLog("Retrieving recipients...");
    message.ReadRecipients(NULL);
    if (m_Config.CheckMessageAgainstRules(working, message, m_pRule, m_strTrace, m_bDebug) && m_pProgress)
      m_Config.AddProgressCount("MOVED");
    if (m_bDebug) m_Config.WriteLog("Closing message...");
    return TRUE;
  }

 private:
  CKLVRule* m_pRule;
  CString m_strTrace;
  CKLVProgressDlg* m_pProgress;
  BOOL m_bDebug;
  int m_nCount;
};

}  // namespace

void CConfigZB::AddProgressCount(const CString& key) {
  void* value = NULL;
  m_ProgressCounts.Lookup(key, value);
  m_ProgressCounts.SetAt(key, reinterpret_cast<void*>(INT_PTR(value) + 1));
}

BOOL CConfigZB::ProcessDefaultRules(CKLVProgressDlg* progress) {
  RulesSettings& r = m_Rules;
  if (progress) {
    int nOn = (r.bDefaultInbox ? 1 : 0) + (r.bDefaultSent ? 1 : 0);
    if (nOn == 0) return TRUE;
    progress->SetRange(nOn, 1);
    progress->SetText("Processing folder '" + m_InboxFolder.m_strName + "'...");
  }
  if (r.bDefaultInbox) {
    ProcessDefaultFolder(m_InboxFolder, r.DefaultInboxLocation, &r.bDefaultInbox, &r.nDefaultInboxType,
                         &r.nDefaultInboxAmount, &r.nDefaultInboxRead, progress);
    if (progress && !progress->Step(1)) return TRUE;
  }
  if (r.bDefaultSent) {
    int nBoth = 2;
    if (progress) progress->SetText("Processing folder '" + m_SentItemsFolder.m_strName + "'...");
    ProcessDefaultFolder(m_SentItemsFolder, r.DefaultSentLocation, &r.bDefaultSent, &r.nDefaultSentType,
                         &r.nDefaultSentAmount, &nBoth, progress);
    if (progress) progress->Step(1);
  }
  return TRUE;
}

BOOL CConfigZB::ProcessDefaultFolder(CMapiFolder& source, CMapiFolder& target, BOOL* pbOn, int* pnUnit,
                                     int* pnAmount, int* pnReadFilter, CKLVProgressDlg* progress) {
  if (progress) {
    progress->SetSecondaryPos(0);
    progress->SetSecondaryText("Working...");
  }
  if (!*pbOn) return FALSE;
  if (!source.IsOpen()) {
    LogOnceForFolder(source, "Default Rule: '" + source.m_strName + "' folder is not open");
    return FALSE;
  }
  if (!target.IsOpen()) {
    LogOnceForFolder(target, "Default Rule '" + source.m_strName + "': Move to folder is not open");
    return FALSE;
  }
  int nCount = 0;
  if (progress) {
    if (!source.GetContentsCount(&nCount)) {
      LogOnceForFolder(source, "Default Rule '" + source.m_strName + "': " + source.GetStatusText());
      return FALSE;
    }
    progress->SetSecondaryRange(nCount, 1);
  }
  CDefaultRuleWalker walker(*this, source, target, pbOn, pnReadFilter, progress, nCount);
  walker.m_AgeRule.m_bOwnAge = TRUE;
  walker.m_AgeRule.m_nAgeUnit = *pnUnit;
  walker.m_AgeRule.m_nAmount = *pnAmount;
  walker.m_bCheck = progress == NULL;
  walker.m_Columns.Add(kMessageFlagsTag);
  AddSenderColumns(walker.m_Columns);
  if (!walker.Walk(source)) {
    LogOnceForFolder(source, "Default Rule '" + source.m_strName + "': " + source.GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CConfigZB::ProcessRules(CKLVProgressDlg* progress, BOOL bDebug) {
  BOOL bAnyDebug = m_General.bDebugRulesProcess || m_General.bDebugRulesCheck;
  if (!progress && m_RuleList.m_bSuspended) {
    if (bAnyDebug) WriteLog("MR: Rules are suspended");
    return TRUE;
  }
  if (m_RuleList.GetCount() == 0) {
    if (bAnyDebug || bDebug) WriteLog("MR: No rules have been defined");
    return TRUE;
  }
  CString tracePath = m_General.bDebugRulesCheck ? GetLogFileName() : CString();
  CMapiFolderArray& folders = m_General.ProcessFolders;
  if (folders.GetSize() == 0) {
    if (bAnyDebug || bDebug) WriteLog("MR: No mail folders selected in Global Settings");
    return TRUE;
  }
  if (progress) progress->SetRange(int(folders.GetSize()), 1);
  for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
    CMapiFolder& folder = folders[i];
    if (!progress) {
      if (m_RuleList.m_bSuspended) break;
      if (!CheckContinue()) {
        if (bAnyDebug) WriteLog("MR: Stop detected, exiting...");
        break;
      }
    } else {
      progress->SetText("Processing folder '" + folder.m_strName + "'...");
      if (bDebug) WriteLog("** Processing folder '" + folder.m_strName + "'...");
    }
    BOOL bGoOn = ProcessRuleFolder(folder, NULL, TRUE, tracePath, progress, bDebug);
    if (progress && (!bGoOn || !progress->Step(1))) break;
  }
  if (bDebug) WriteLog("** Done processing folder");
  return TRUE;
}

BOOL CConfigZB::ProcessRuleFolder(CMapiFolder& folder, CKLVRule* rule, BOOL bCheck, const CString& tracePath,
                                  CKLVProgressDlg* progress, BOOL bDebug) {
  if (progress) {
    progress->SetSecondaryPos(0);
    progress->SetSecondaryText("Working...");
  }
  TraceLine(*this, tracePath, "Processing folder '" + folder.m_strName + "'...");
  if (!folder.IsOpen()) {
    TraceLine(*this, tracePath, "Folder interface is invalid.");
    if (bDebug) WriteLog("Folder interface is invalid.");
    return TRUE;
  }
  int nCount = 0;
  if (!folder.GetContentsCount(&nCount)) {
    TraceLine(*this, tracePath, folder.GetStatusText());
    if (bDebug) WriteLog(folder.GetStatusText());
    return TRUE;
  }
  TraceLine(*this, tracePath, "Total messages in this folder: " + Number(nCount));
  if (bDebug) WriteLog("Total messages in this folder: " + Number(nCount));
  if (progress) progress->SetSecondaryRange(nCount, 1);
  CRuleFolderWalker walker(*this, rule, bCheck, tracePath, progress, bDebug, nCount);
  AddSenderColumns(walker.m_Columns);
  if (!walker.Walk(folder)) {
    TraceLine(*this, tracePath, folder.GetStatusText());
    return TRUE;
  }
  if (progress) progress->FillSecondary();
  TraceLine(*this, tracePath, "Done");
  return !(walker.m_bCancelled || (progress && progress->IsCancelled()));
}

BOOL CConfigZB::CheckMessageAgainstRules(CMapiFolder& folder, CMapiMessage& message, CKLVRule* rule,
                                         const CString& tracePath, BOOL bDebug) {
  CString report, details;
  CString key = message.m_EntryID.ToHex();
  CString examinedSubject;
  BOOL bExamined = m_RuleExamineList.Lookup(key, examinedSubject);
  BOOL bMoved = FALSE;
  do {
    if (bDebug) WriteLog("Reading message properties...");
    if (!message.ReadProperties(TRUE, NULL)) {
      report += message.GetStatusText();
      if (bDebug) WriteLog(message.GetStatusText());
      break;
    }
    if (bExamined)
      report = "Subject: " + message.m_strSubject + "\nReceived: " + FormatDateTime(message.m_DeliveryTime) + "\n\n";
    if (bDebug) WriteLog("Checking if message was sent...");
    BOOL bSent = FALSE;
    if (!IsSentByMe(message, &bSent, TRUE)) {
      report += m_Status.GetText();
      break;
    }
    int nUnit = m_General.nDefaultOldType;
    int nAmount = m_General.nDefaultOldAmount;
    CStringArray& own = m_General.EmailAddresses;
    CKLVRule* found = rule;
    BOOL bPassed = FALSE;
    if (rule) {
      rule->SetTraceText(bExamined ? &details : NULL);
      bPassed = rule->Test(&m_Session, &message, bSent, &own, &nUnit, &nAmount, FALSE, NULL);
      rule->ClearTraceText();
    } else {
      if (bDebug) WriteLog("Checking message against rules...");
      CString steps;
      m_RuleList.SetTraceText(bExamined ? &details : NULL);
      bPassed = m_RuleList.FindMatchingRule(&m_Session, &message, bSent, &own, &nUnit, &nAmount, &found, FALSE,
                                            bExamined ? &details : NULL, bDebug ? &steps : NULL);
      m_RuleList.ClearTraceText();
      if (bDebug && !steps.IsEmpty()) WriteLog(steps);
    }
    if (bExamined)
      report += CString("Zorbel Management Rules have examined this message.") +
                (bPassed ? "\nResult: This message passed one of your Management Rules."
                         : "\nResult: This message failed all of your Management Rules.") +
                "\n\n";
    if (!bPassed) {
      if (bDebug) WriteLog("Message did not pass");
      break;
    }
    if (bDebug) WriteLog("Message passed");
    if (!found) {
      report += "\nWarning!: The rule information returned from the rules processor is invalid.";
      if (bDebug) WriteLog(report);
      break;
    }
    folder.ReleaseMessage(&message);
    BOOL bSubfolders = m_General.bCreateSentReceived;
    if (found->m_TargetFolder.m_EntryID.IsEqual(m_DeletedItemsFolder.m_EntryID) ||
        found->m_TargetFolder.m_EntryID.IsEqual(m_Spam.SpamLocation.m_EntryID))
      bSubfolders = FALSE;
    CString moveTrace;
    if (m_General.bDebugRulesProcess || bExamined) report += "Processing message:\n";
    if (bDebug) WriteLog("Processing message...");
    bMoved = found->Execute(&m_Session, &folder, &message, bSent, bSubfolders, &m_General.strReceivedName,
                            &m_General.strSentName, &moveTrace);
    if (bDebug) WriteLog(bMoved ? "Message processed" : "Message was not processed");
    if (bExamined) {
      moveTrace += bMoved ? "Zorbel has processed this message.\n\n" : "Zorbel could not process this message.\n\n";
      report += moveTrace;
    } else if (m_General.bDebugRulesProcess) {
      moveTrace.Replace("\n", "; ");
      report = (bMoved ? "PASSED: " : "FAILED: ") + moveTrace;
    }
  } while (FALSE);
  folder.ReleaseMessage(&message);

  if (!bExamined) {
    if (!tracePath.IsEmpty()) m_FileSystem.WriteLine(tracePath, report, FALSE);
    if (m_General.bDebugRulesProcess) WriteLog(report);
    return bMoved;
  }
  report += "\n\nDetails of how your Management Rules examined this message:\n\n" + details;
  m_RuleExamineList.RemoveKey(key);
  if (!WriteTestExamine()) LogStatusText("");
  if (m_pfnShowMessageHook) {
    BeginIdle();
    m_pfnShowMessageHook(examinedSubject);
    EndIdle();
  }
  ShowReport(report);
  return bMoved;
}

BOOL CConfigZB::CheckSingleMessage(CMapiFolder& folder, CMapiMessage& message) {
  return CheckMessageAgainstRules(folder, message, NULL, m_General.bDebugRulesCheck ? GetLogFileName() : CString(),
                                  FALSE);
}

BOOL CConfigZB::IsSentByMe(CMapiMessage& message, BOOL* pbSent, BOOL bAllRead) {
  *pbSent = FALSE;
  if (!bAllRead && (message.m_SenderEntryID.IsEmpty() || message.m_strSenderAddress.IsEmpty())) {
    CPropArray props;
    CDWordArray tags;
    tags.Add(0x0C1A001E);
    tags.Add(0x0C1F001E);
    tags.Add(0x0C1E001E);
    tags.Add(0x0C190102);
    if (!message.m_pMessage || !props.ReadProps(message.m_pMessage, &tags)) {
      m_Status.SetText(props.GetStatusText());
      message.GetStatus().SetText("Could not locate the sender e-mail address for this message.");
      message.GetStatus().AddLine(m_Status.GetText(), FALSE);
      LogOnceForMessage(message, message.GetStatusText());
      return FALSE;
    }
    message.FillMembers(&props);
  }
  CString address = message.m_strSenderAddress;
  address.MakeUpper();
  if (m_OwnAddressMap.IsEmpty()) BuildOwnAddressMap();
  CString same;
  *pbSent = m_OwnAddressMap.Lookup(address, same);
  return TRUE;
}

BOOL CConfigZB::IsSenderInRules(CMapiMessage& message) { return m_RuleList.IsSenderInAnyRule(&m_Session, &message); }

BOOL CConfigZB::ShowReport(const CString& report, LPCTSTR pszName, LPCTSTR pszExtension) {
  char temp[MAX_PATH + 1] = {0};
  if (!::GetTempPathA(MAX_PATH, temp)) {
    m_Status.SetText("Could not find the temporary folder for the report.");
    ShowStatusError();
    return FALSE;
  }
  CString text = report;
  text.Replace("\r\n", "\n");
  text.Replace("\n", "\r\n");
  // A name of its own, created only when nobody holds it, so no other file is ever written.
  for (int attempt = 0; attempt < 20; ++attempt) {
    CString path = CString(temp) + pszName + " " + CCodeGenerator().MakeRandomString(8) + pszExtension;
    HANDLE hFile = ::CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      break;
    }
    DWORD dwWritten = 0;
    BOOL bWritten = ::WriteFile(hFile, (LPCSTR)text, DWORD(text.GetLength()), &dwWritten, NULL);
    ::CloseHandle(hFile);
    if (!bWritten) break;
    // A file system object of its own: the engine's serves the log on another thread.
    CFileSystem files;
    if (!files.RunProgram("", "Notepad.exe", path, NORMAL_PRIORITY_CLASS, TRUE)) {
      m_Status.SetText(files.GetStatusText());
      ShowStatusError();
      return FALSE;
    }
    return TRUE;
  }
  m_Status.SetText("Could not write the report in the temporary folder.");
  ShowStatusError();
  return FALSE;
}

void CConfigZB::ShowStatusError() {
  // A copy is shown: while the worker waits in the box it counts as parked, and a command may
  // use the configuration's own status meanwhile.
  CStatusMessage shown(m_Status);
  BeginIdle();
  shown.ShowError();
  EndIdle();
}
