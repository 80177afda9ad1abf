// The Interactive Clerk pass: in the Inbox and Sent Items it counts, per correspondent, the old
// messages that no Management Rule takes, and once a correspondent reaches the configured count
// asks the application to prompt the user or to make the rule and folder at once. It also
// reports on the messages the user marked for the clerk's examination.
#include "corelib/CFileLock.h"
#include "corelib/StringUtils.h"
#include "dialogs/framework/CKLVProgressDlg.h"
#include "engine/CClerkFolderMessages.h"
#include "engine/CConfigZB.h"
#include "rules/CKLVRule.h"

namespace {

const int kClerkBatch = 10;
const char kPromptCountFile[] = "ZB - Clerk Prompt.dat";
// The lock file beside it, and how long a writer waits for another (that holds it for one
// read and write).
const char kPromptLockSuffix[] = ".lck";
const DWORD kPromptLockMillis = 5000;

CString Number(INT_PTR n) {
  CString text;
  text.Format("%d", int(n));
  return text;
}

// The values in force: the run's own, or the configuration's as they stand now.
CClerkRunSettings Effective(const CConfigZB& config, const CClerkRunSettings* pRun) {
  return pRun ? *pRun : config.GetClerkRunSettings();
}

// An address found while a folder is examined, with the direction it was found in.
struct CExaminedAddress {
  CString strAddress;
  BOOL bSent;
};

// Logs once each message that did not open when its correspondent's messages were opened.
void LogClerkFailures(CConfigZB& config, CClerkFolderMessages& messages) {
  CMapiMessagePtrArray& failed = messages.GetFailed();
  for (INT_PTR i = 0; i < failed.GetSize(); ++i)
    config.LogOnceForMessage(*failed[i], "Clerk Totals Folder: " + failed[i]->GetStatusText());
}

}  // namespace

CClerkRunSettings CConfigZB::GetClerkRunSettings() const {
  CClerkRunSettings run;
  run.nPromptType = m_Clerk.nPromptType;
  run.nPromptAmount = m_Clerk.nPromptAmount;
  run.nAutoReverseType = m_Clerk.nAutoReverseType;
  run.bAutoRemoveBrackets = m_Clerk.bAutoRemoveBrackets;
  return run;
}

CString CConfigZB::GetClerkPromptFileName() const { return m_strDataFolder + kPromptCountFile; }

BOOL CConfigZB::WriteClerkPromptCount(int nCount, CFileSystem& files) {
  CStringArray lines;
  lines.Add(Number(nCount));
  return WriteDataFile(GetClerkPromptFileName(), lines, files);
}

void CConfigZB::ResetClerkPromptCount() {
  CFileSystem files;
  // Not between another program's read and write of the count; the reset is made all the same
  // when that one holds on too long.
  CFileLock lock;
  lock.Lock(GetClerkPromptFileName() + kPromptLockSuffix, kPromptLockMillis);
  if (!WriteClerkPromptCount(0, files)) WriteLog(files.GetStatusText());
}

BOOL CConfigZB::CheckClerkPromptLimit(BOOL bCount, const CClerkRunSettings* pRun) {
  if (Effective(*this, pRun).nPromptType != 1 || !m_Clerk.bPromptLimit) return FALSE;
  // Its own file object: the engine and a "Run Now" may both be here while another thread logs.
  CFileSystem files;
  // Read, raised and written back by one writer at a time, in any program, so no count is lost.
  CFileLock lock;
  if (bCount && !lock.Lock(GetClerkPromptFileName() + kPromptLockSuffix, kPromptLockMillis)) return TRUE;
  CStringArray lines;
  BOOL bFound = FALSE;
  // An unreadable or missing count stops the prompts until Outlook opens again.
  if (!ReadDataFile(GetClerkPromptFileName(), lines, bFound, files) || !bFound) return TRUE;
  // The first line alone: its line end would read as more digits.
  int nCount = lines.GetSize() ? TextToNumber(lines[0]) : 0;
  if (bCount) {
    ++nCount;
    if (!WriteClerkPromptCount(nCount, files)) return TRUE;
  }
  return nCount > m_Clerk.nPromptLimitAmount;
}

BOOL CConfigZB::ProcessClerk(CKLVProgressDlg* progress, const CClerkRunSettings* pRun) {
  BOOL bDebug = m_General.bDebugClerk;
  if (!progress && Effective(*this, pRun).nPromptType == 0) return TRUE;
  if (progress) progress->SetRange(4, 1);
  CMapiFolder* folders[] = {&m_InboxFolder, &m_SentItemsFolder};
  for (CMapiFolder* folder : folders) {
    if (progress) {
      progress->SetText("Processing '" + folder->m_strName + "'...");
    } else {
      if (Effective(*this, pRun).nPromptType == 0) return TRUE;
      if (!CheckContinue()) {
        if (bDebug) WriteLog("   Stopped...");
        return TRUE;
      }
      if (CheckClerkPromptLimit(FALSE, pRun)) {
        if (bDebug) WriteLog("   Reached clerk prompt limit");
        return TRUE;
      }
    }
    if (bDebug) WriteLog("   Processing " + folder->m_strName + "...");
    BOOL bExamined = ExamineClerkFolder(*folder, progress, pRun);
    if (!progress) continue;
    if (!bExamined) return FALSE;
    if (!progress->Step(1)) {
      if (bDebug) WriteLog("   User cancelled operation");
      break;
    }
  }
  if (bDebug) WriteLog("   Done");
  return TRUE;
}

BOOL CConfigZB::ExamineClerkFolder(CMapiFolder& folder, CKLVProgressDlg* progress, const CClerkRunSettings* pRun) {
  if (!progress && Effective(*this, pRun).nPromptType == 0) return TRUE;
  if (!folder.IsOpen()) {
    m_Status.SetText("The mail folder '" + folder.m_strName + "' has not yet been opened.");
    LogOnceForFolder(folder, "Clerk Totals Folder: Folder is not open.");
    return FALSE;
  }
  BOOL bDebug = m_General.bDebugClerk;
  // Without a window the engine's own reasons to stop apply between batches and messages.
  auto stopped = [&]() { return !progress && (!CheckContinue() || Effective(*this, pRun).nPromptType == 0); };

  // A reference of its own to the folder's interface: the clerk's window may let the
  // configuration open its folders anew meanwhile.
  CMapiFolder working;
  working.ShareOpenFolder(folder);
  CString report;
  BOOL bAnyExamined = FALSE;
  do {
    int nCount = 0;
    if (!working.GetContentsCount(&nCount)) {
      m_Status.SetText(working.GetStatusText());
      LogOnceForFolder(folder, "Clerk Totals Folder: " + working.GetStatusText());
      break;
    }

    // Reading: of each message only what brings the pass back to it.
    if (progress) {
      progress->SetSecondaryPos(0);
      progress->SetSecondaryRange(nCount, 1);
      progress->SetSecondaryText("Enumerating messages...");
    }
    if (bDebug) WriteLog("   Enumerating messages...");
    CClerkFolderMessages messages;
    CMapiTable table;
    BOOL bStop = FALSE;
    while (messages.GetCount() < nCount) {
      int nBefore = messages.GetCount();
      if (!messages.ReadBatch(working, table, kClerkBatch)) {
        LogOnceForFolder(folder, "Clerk Totals Folder: " + working.GetStatusText());
        break;
      }
      if (messages.GetCount() == nBefore) break;
      if (progress ? !progress->StepSecondary(kClerkBatch) : stopped()) {
        bStop = TRUE;
        break;
      }
    }
    table.Close();
    if (bStop) break;
    int nLoaded = messages.GetCount();
    if (bDebug) WriteLog("   Total messages: " + Number(nLoaded));
    if (progress) {
      if (!progress->Step(1)) break;
      progress->SetSecondaryPos(0);
      progress->SetSecondaryRange(nLoaded, 1);
      progress->SetSecondaryText("Examining messages...");
    }

    // Counting and acting.
    CIndexedArray<CExaminedAddress> examinedAddresses;
    CKLVRule ageRule;
    BOOL bSummary = TRUE;
    for (int i = 0; i < nLoaded; ++i) {
      if (progress) {
        AddProgressCount("TOTAL");
        progress->SetSecondaryText("Examining messages (" + Number(i + 1) + " of " + Number(nCount) + ")...");
        if (!progress->StepSecondary(1)) {
          bSummary = FALSE;
          break;
        }
      } else if (stopped()) {
        bSummary = FALSE;
        break;
      }

      CMapiMessage message;
      messages.Prepare(i, message);
      CString key;
      CString examinedSubject;
      BOOL bExamined = !m_ClerkExamineList.IsEmpty() &&
                       m_ClerkExamineList.Lookup(key = message.m_EntryID.ToHex(), examinedSubject);
      if (bExamined) {
        bAnyExamined = TRUE;
        report += "\nInteractive Clerk is examining the message:\n" + examinedSubject + "\n\n";
        m_ClerkExamineList.RemoveKey(key);
      }

      CString ageTrace;
      ageRule.SetTraceText(bExamined ? &ageTrace : NULL);
      BOOL bOld = ageRule.TestAge(&message, &m_General.nDefaultOldType, &m_General.nDefaultOldAmount);
      ageRule.ClearTraceText();
      if (bExamined) report += ageTrace + "\n";
      if (!bOld) continue;

      // With no rule to test and no report to write, a received message needs no more than its
      // sender from the contents table; it is opened once its correspondent's count matters.
      BOOL bSent = FALSE;
      CString address;
      BOOL bOpened = bExamined || m_RuleList.GetCount() > 0;
      if (!bOpened) {
        message.m_strSenderAddress = messages.GetSenderAddress(i);
        IsSentByMe(message, &bSent, TRUE);
        bOpened = bSent;
        if (!bSent) address = message.m_strSenderAddress;
      }
      if (bOpened) {
        CString failure;
        if (!working.OpenMessage(&message))
          failure = working.GetStatusText();
        else if (!message.ReadProperties(TRUE, NULL) || !IsSentByMe(message, &bSent, TRUE) ||
                 (bSent && !message.ReadRecipients(NULL)))
          failure = message.GetStatusText();
        if (!failure.IsEmpty()) {
          LogOnceForMessage(message, "Clerk Totals Folder: " + failure);
          if (bExamined) report += failure + "\n";
          continue;
        }

        CKLVRule* pCovering = NULL;
        for (int r = 0; r < m_RuleList.GetCount() && !pCovering; ++r) {
          CKLVRule* rule = m_RuleList.GetRule(r);
          if (rule->TestCriteria(&m_Session, &message, bSent, &m_General.EmailAddresses, FALSE, NULL)) pCovering = rule;
        }
        if (pCovering) {
          if (bExamined)
            report += "This message will not be included because it passed the conditions and/or exceptions of "
                      "your Management Rule:\nRule: " + pCovering->GetDescriptionText() + "\n";
          continue;
        }

        if (bSent) {
          INT_PTR nRecipients = message.m_Recipients.GetSize();
          if (nRecipients > 1 && bExamined)
            report += "This message was sent by you to " + Number(nRecipients) +
                      " recipients.  Interactive Clerk only processes messages sent to one recipient.";
          if (nRecipients == 1) address = message.m_Recipients[0].m_strEmailAddress;
        } else {
          address = message.m_strSenderAddress;
          if (address.IsEmpty() && bExamined)
            report += "Could not locate the senders e-mail address for this message.\n";
        }
        working.ReleaseMessage(&message);
      }
      if (address.IsEmpty()) continue;
      address.MakeUpper();

      if (bExamined) {
        BOOL bKnown = FALSE;
        for (INT_PTR a = 0; a < examinedAddresses.GetSize() && !bKnown; ++a)
          bKnown = examinedAddresses[a].strAddress == address && examinedAddresses[a].bSent == bSent;
        if (!bKnown) examinedAddresses.Add(CExaminedAddress{address, bSent});
        report += (bSent ? "This message was sent to: " : "This message was received from: ") + address + "\n";
      }

      INT_PTR nCounted = messages.Count(address, bSent, i, bOpened);
      const CClerkRunSettings run = Effective(*this, pRun);
      if (nCounted < run.nPromptAmount) continue;
      CString same;
      BOOL bHandled = run.nPromptType == 1 && m_ClerkAddressesHandled.Lookup(address, same);
      // Asked about already: there is nothing to log, report or do, and so no count to make exact.
      if (bHandled && !bDebug && !bExamined) continue;
      if (messages.HasUnread(address, bSent)) {
        // The count matters now: the messages counted unopened, or before the last prompt, are
        // opened, those that do not open leave it; when the action will follow, they are opened
        // for it at once.
        BOOL bKept = messages.Verify(address, bSent, i, working, m_pfnClerkHook && !bHandled);
        LogClerkFailures(*this, messages);
        nCounted = messages.CountFor(address, bSent);
        if (!bKept || nCounted < run.nPromptAmount) continue;
      }
      CString found = "   Found " + Number(nCounted) + " messages " + (bSent ? "to" : "from") + " " + address;
      if (bDebug) WriteLog(found);
      if (bExamined) report += found + "\n";
      BOOL bCreated = FALSE;
      if (!ActOnClerkAddress(address, messages, working, bSent, &bCreated, pRun)) {
        bSummary = FALSE;
        break;
      }
      if (bCreated && progress) AddProgressCount("CREATED");
    }

    if (bSummary && bAnyExamined && (progress || Effective(*this, pRun).nPromptType != 0)) {
      for (INT_PTR a = 0; a < examinedAddresses.GetSize(); ++a) {
        const CExaminedAddress& entry = examinedAddresses[a];
        messages.Verify(entry.strAddress, entry.bSent, -1, working, FALSE);
        LogClerkFailures(*this, messages);
        report += CString(entry.bSent ? "\n\nNumber of old messages found sent to "
                                      : "\n\nNumber of old messages found received from ") +
                  "\"" + entry.strAddress + "\": " + Number(messages.CountFor(entry.strAddress, entry.bSent));
      }
      report += "\nInteractive Clerk setting: " + Number(Effective(*this, pRun).nPromptAmount);
    }
  } while (FALSE);

  if (bAnyExamined) {
    if (!WriteTestExamine()) LogStatusText("");
    if (m_pfnShowMessageHook) {
      BeginIdle();
      m_pfnShowMessageHook(CString());
      EndIdle();
    }
    ShowReport(report);
  }
  working.Close();
  return TRUE;
}

BOOL CConfigZB::ActOnClerkAddress(const CString& address, CClerkFolderMessages& messages, CMapiFolder& folder,
                                  BOOL bSentByMe, BOOL* pbCreated, const CClerkRunSettings* pRun) {
  *pbCreated = FALSE;
  BOOL bDebug = m_General.bDebugClerk;
  const CClerkRunSettings run = Effective(*this, pRun);
  BOOL bPrompt = run.nPromptType == 1;
  if (bPrompt) {
    CString same;
    if (m_ClerkAddressesHandled.Lookup(address, same)) return TRUE;
    m_ClerkAddressesHandled.SetAt(address, address);
    if (CheckClerkPromptLimit(TRUE, pRun)) return FALSE;
  }
  if (!m_pfnClerkHook) return TRUE;
  if (bDebug) WriteLog(bPrompt ? "   Prompting..." : "   Creating rule...");
  CMapiMessagePtrArray& list = messages.Open(address, bSentByMe, folder);
  LogClerkFailures(*this, messages);
  // All gone since they were counted: nothing to show or to make a rule from.
  BOOL bCalled = list.GetSize() > 0;
  // The hook counts as parked only inside the window it shows: the automatic clerk makes a folder
  // and a rule on the worker, as any pass changes the configuration.
  if (bCalled) *pbCreated = m_pfnClerkHook(this, &folder, &list, bSentByMe, bPrompt, run);
  if (IsConfigChanged()) {
    // The window was open beside a settings window: what the pass borrowed may be gone, and it
    // starts afresh on the new settings.
    messages.Release(address, bSentByMe, FALSE);
    return FALSE;
  }
  // Without a rule the automatic clerk acts again at each further message of the correspondent,
  // and what it opened now serves then.
  messages.Release(address, bSentByMe, !bPrompt && !*pbCreated);
  // While the prompt was open the user could move or delete any mail, with it or in the mail
  // client: what was counted before, opened at its turn or not, is looked at again. (The automatic
  // clerk makes a folder and a rule and moves nothing; what it took out of its list has left.)
  if (bCalled && bPrompt) messages.Prompted();
  // A stop closes the engine's prompt unanswered: the correspondent is asked again next time.
  if (bPrompt && !*pbCreated && IsWorkerThread() && ReadFlag(m_bStopRequested)) m_ClerkAddressesHandled.RemoveKey(address);
  if (bDebug) WriteLog("      Done");
  return TRUE;
}

CString CConfigZB::RemoveBracketedText(const CString& name) {
  CString text = name;
  const char pairs[][2] = {{'(', ')'}, {'[', ']'}};
  for (const auto& pair : pairs) {
    int open = text.Find(pair[0]);
    if (open < 0) continue;
    int close = text.Find(pair[1], open + 1);
    if (close < 0) continue;
    CString before = text.Left(open);
    CString after = text.Mid(close + 1);
    if (!before.IsEmpty() && before[before.GetLength() - 1] == ' ' && !after.IsEmpty() && after[0] == ' ')
      before = before.Left(before.GetLength() - 1);
    text = before + after;
  }
  text.Trim(" ");
  return text;
}

CString CConfigZB::MakeClerkFolderName(CMapiMessagePtrArray& messages, BOOL bSentByMe, BOOL bRemoveBrackets) {
  // Counted in the order met, so that among equal counts the first name stays.
  CStringArray names;
  CIndexedArray<int> counts;
  for (INT_PTR i = 0; i < messages.GetSize(); ++i) {
    CMapiMessage* message = messages[i];
    CString name;
    if (!bSentByMe)
      name = message->m_strSenderName;
    else if (message->m_Recipients.GetSize() > 0)
      name = message->m_Recipients[0].m_strDisplayName;
    INT_PTR at = 0;
    while (at < names.GetSize() && names[at] != name) ++at;
    if (at == names.GetSize()) {
      names.Add(name);
      counts.Add(0);
    }
    ++counts[at];
  }
  CString best;
  int nBest = 0;
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    if (counts[i] > nBest) {
      best = names[i];
      nBest = counts[i];
    }
  }
  if (bRemoveBrackets) best = RemoveBracketedText(best);
  best.Trim(" ");
  return best;
}
