// The junk e-mail pass: the Spam Rules' working lists, the decision for each Inbox message with
// its report text, the move of junk into the junk folder, old junk moved to Deleted Items, the
// list changes of the Spam Rules windows and the own-address map.
#include "corelib/StringUtils.h"
#include "dialogs/framework/CKLVProgressDlg.h"
#include "engine/CConfigZB.h"
#include "engine/CFolderWalker.h"
#include "rules/CKLVRule.h"

namespace {

const ULONG kSenderAddressTag = 0x0C1F001E;
const ULONG kSenderTypeTag = 0x0C1E001E;
const ULONG kSenderEntryIDTag = 0x0C190102;
const ULONG kSubjectTag = 0x0037001E;
const ULONG kMessageFlagsTag = 0x0E070003;
const ULONG kTypeFromPeople = 0;
const ULONG kTypeSubjectOrBodyWords = 6;

CString Number(int n) {
  CString text;
  text.Format("%d", n);
  return text;
}

// "@*.d" is that domain and its sub-domains; every other entry is a plain suffix.
void AddSuffixes(const CStringArray& entries, CStringArray& suffixes) {
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
    CString entry = entries[i];
    entry.MakeUpper();
    if (entry.Left(3) == "@*.") {
      suffixes.Add("@" + entry.Mid(3));
      suffixes.Add("." + entry.Mid(3));
    } else {
      suffixes.Add(entry);
    }
  }
}

// The first suffix the upper-case address ends with, or empty.
CString MatchSuffix(const CString& upperAddress, const CStringArray& suffixes) {
  for (INT_PTR i = 0; i < suffixes.GetSize(); ++i) {
    const CString& suffix = suffixes[i];
    if (!suffix.IsEmpty() && upperAddress.GetLength() >= suffix.GetLength() && upperAddress.Right(suffix.GetLength()) == suffix)
      return suffix;
  }
  return CString();
}

CString Describe(const CStringArray& entries) {
  if (entries.GetSize() == 0) return "NONE";
  CStringArray quoted;
  for (INT_PTR i = 0; i < entries.GetSize(); ++i) quoted.Add("\"" + entries[i] + "\"");
  return JoinStrings(quoted, "; ");
}

void MakeSendersRule(CKLVRule& rule, const CStringArray& senders) {
  rule.InitConditions();
  CKLVRuleCondition* from = rule.FindCondition(kTypeFromPeople);
  if (!from) return;
  from->m_bInUse = TRUE;
  for (INT_PTR i = 0; i < senders.GetSize(); ++i) from->m_People.AddUser()->m_strEmailAddress = senders[i];
}

void MakeContentRule(CKLVRule& rule, const CStringArray& words) {
  rule.InitConditions();
  CKLVRuleCondition* content = rule.FindCondition(kTypeSubjectOrBodyWords);
  if (!content) return;
  content->m_bInUse = TRUE;
  content->m_bExactMatch = FALSE;
  content->m_bMatchCase = FALSE;
  for (INT_PTR i = 0; i < words.GetSize(); ++i) {
    if (i == 0)
      content->m_strWords = words[i];
    else
      content->m_FurtherWords.Add(words[i]);
  }
}

}  // namespace

// The Spam Rules as the pass applies them, built once per run.
struct CJunkLists {
  CStringArray RejectSuffixes;
  CStringArray AcceptSuffixes;
  CStringArray MyDomains;
  CKLVRule RejectSenders;
  CKLVRule AcceptSenders;
  CKLVRule Content;
  CString strRejectDomains, strRejectSenders, strRejectContent, strAcceptDomains, strAcceptSenders;
};

namespace {

// The Inbox, batch by batch, each message decided and junk moved.
class CJunkWalker : public CFolderWalker {
 public:
  CJunkWalker(CConfigZB& config, CJunkLists& lists, CKLVProgressDlg* progress, int nCount)
      : CFolderWalker(config), m_nMoved(0), m_Lists(lists), m_pProgress(progress), m_nCount(nCount) {}

  int m_nMoved;

 protected:
  BOOL BeforeBatch() override {
    Log("JM: Wait check...");
    if (!m_pProgress && !m_Config.CheckContinue()) return FALSE;
    Log("JM: Retrieving next set of messages...");
    return TRUE;
  }
  BOOL BeforeMessage() override {
    if (m_pProgress) return TRUE;
    Log("JM: --- Checking wait...");
    return m_Config.CheckContinue();
  }
  BOOL OnMessage(CMapiFolder& working, CMapiMessage& message) override {
    if (m_pProgress) {
      m_Config.AddProgressCount("TOTAL");
      m_pProgress->SetText("Processing messages (" + Number(m_nSeen) + " of " + Number(m_nCount) + ")...");
      if (!m_pProgress->Step(1)) return FALSE;
    }
    BOOL bMoved = FALSE;
    m_Config.CheckJunkMessage(working, message, m_Lists, NULL, &bMoved);
    if (bMoved) {
      ++m_nMoved;
      if (m_pProgress) m_Config.AddProgressCount("MOVED");
    }
    return TRUE;
  }

 private:
  void Log(const CString& line) {
    if (m_Config.m_General.bDebugGeneral) m_Config.WriteLog(line);
  }
  CJunkLists& m_Lists;
  CKLVProgressDlg* m_pProgress;
  int m_nCount;
};

// The junk folder: what is old enough goes to Deleted Items.
class COldJunkWalker : public CFolderWalker {
 public:
  using CFolderWalker::CFolderWalker;
  CKLVRule m_AgeRule;

 protected:
  BOOL BeforeBatch() override { return TRUE; }
  BOOL OnMessage(CMapiFolder& working, CMapiMessage& message) override {
    if (!m_AgeRule.TestAge(&message, NULL, NULL)) return TRUE;
    if (!working.MoveMessage(&message, &m_Config.m_DeletedItemsFolder, 0, TRUE, FALSE, FALSE))
      m_Config.LogOnceForFolder(m_Config.m_Spam.SpamLocation, "Delete Junk E-mail: " + working.GetStatusText());
    return TRUE;
  }
};

}  // namespace

void CConfigZB::JunkLog(const CString& line) {
  if (m_General.bDebugGeneral) WriteLog(line);
}

BOOL CConfigZB::ProcessJunkMail(CMapiFolder* folder, CMapiMessage* message, int* junkFound, CString* report,
                                CKLVProgressDlg* progress) {
  if (junkFound) *junkFound = 0;
  JunkLog("JM: Starting");
  SpamSettings& s = m_Spam;
  auto fail = [&](const CString& text, const CMapiFolder& logged) {
    JunkLog("JM: " + text);
    LogOnceForFolder(logged, text);
    if (report) *report = text;
    return FALSE;
  };
  if (!s.SpamLocation.IsOpen()) return fail("Junk E-mail: Folder is not open.", s.SpamLocation);
  if (s.RejectContent.GetSize() == 0 && s.RejectSenders.GetSize() == 0 && s.RejectDomains.GetSize() == 0 &&
      !s.bSpamAllIncoming) {
    CString text =
        "You do not have any Reject Content, Reject Domains or Reject Senders and you are not using the 'Treat All "
        "Incoming As Spam' feature.";
    if (report) *report = text;
    JunkLog("JM: " + text);
    return TRUE;
  }
  if (!folder && !m_InboxFolder.IsOpen()) return fail("Junk E-mail: Inbox is not open.", m_InboxFolder);

  CJunkLists lists;
  JunkLog("JM: Initializing spam reject domains...");
  AddSuffixes(s.RejectDomains, lists.RejectSuffixes);
  lists.strRejectDomains = Describe(s.RejectDomains);
  JunkLog("JM: Initializing spam accept domains...");
  AddSuffixes(s.AcceptDomains, lists.AcceptSuffixes);
  lists.strAcceptDomains = Describe(s.AcceptDomains);
  GetMyDomains(lists.MyDomains);
  JunkLog("JM: Initializing spam reject content...");
  MakeContentRule(lists.Content, s.RejectContent);
  lists.strRejectContent = Describe(s.RejectContent);
  JunkLog("JM: Initializing spam reject senders...");
  MakeSendersRule(lists.RejectSenders, s.RejectSenders);
  lists.strRejectSenders = Describe(s.RejectSenders);
  JunkLog("JM: Initializing spam accept senders...");
  MakeSendersRule(lists.AcceptSenders, s.AcceptSenders);
  lists.strAcceptSenders = Describe(s.AcceptSenders);

  int nMoved = 0;
  if (folder && message) {
    JunkLog("JM: --- Processing set of messages...");
    BOOL bMoved = FALSE;
    if (!CheckJunkMessage(*folder, *message, lists, report, &bMoved)) return FALSE;
    JunkLog("JM: --- Finished");
    nMoved = bMoved ? 1 : 0;
  } else {
    int nCount = 0;
    if (progress) {
      if (!m_InboxFolder.GetContentsCount(&nCount))
        return fail("Junk E-mail: " + m_InboxFolder.GetStatusText(), m_InboxFolder);
      progress->SetRange(nCount, 1);
    }
    // The rows give the messages to open; their sender and subject are read from them opened.
    CJunkWalker walker(*this, lists, progress, nCount);
    walker.m_bOnlyColumns = TRUE;
    BOOL bRead = walker.Walk(m_InboxFolder);
    nMoved = walker.m_nMoved;
    if (!bRead) {
      AddJunkProcessed(nMoved);
      return fail("Junk E-mail: " + m_InboxFolder.GetStatusText(), m_InboxFolder);
    }
  }
  if (junkFound && nMoved > 0) *junkFound = 1;
  JunkLog("JM: Finished");
  AddJunkProcessed(nMoved);
  return TRUE;
}

BOOL CConfigZB::CheckJunkMessage(CMapiFolder& folder, CMapiMessage& message, CJunkLists& lists, CString* report,
                                 BOOL* pbMoved) {
  *pbMoved = FALSE;
  CString text;
  JunkLog("JM: --- Opening message...");
  if (!folder.OpenMessage(&message)) {
    text = "Junk E-mail: " + folder.GetStatusText();
    JunkLog("JM: --- " + text);
    LogOnceForMessage(message, text);
    if (report) *report = text;
    return FALSE;
  }
  JunkLog("JM: --- Reading message info...");
  CDWordArray tags;
  tags.Add(kSenderAddressTag);
  tags.Add(kSenderTypeTag);
  tags.Add(kSenderEntryIDTag);
  tags.Add(kSubjectTag);
  CPropArray props;
  BOOL bInfo = props.ReadProps(message.m_pMessage, &tags);
  CString address, type;
  if (bInfo) {
    props.GetString(kSenderAddressTag, address);
    props.GetString(kSenderTypeTag, type);
    message.FillMembers(&props);
  }
  // The report is written only when one is asked for: the pass over the Inbox asks for none.
  auto note = [&](const auto&... parts) {
    if (report != NULL) ((text += parts), ...);
  };
  note("Sender E-mail Address: ", address, "\nSender Address Type: ", type, "\n");
  CString upper = address;
  upper.MakeUpper();
  const SpamSettings& s = m_Spam;
  // The conditions' steps, each with the time of day, only for a report that is shown.
  CString* pSteps = report != NULL ? &text : NULL;

  BOOL bCandidate = FALSE;
  if (type != "SMTP") {
    note("\nThe sender is not an SMTP e-mail address type.");
  } else if (s.bSpamAllIncoming) {
    note("\nThe 'Treat all incoming as spam' feature is being used.");
    bCandidate = TRUE;
  } else {
    JunkLog("JM: --- Checking rejected domains...");
    note("\nREJECT DOMAINS:");
    CString suffix = address.IsEmpty() ? CString() : MatchSuffix(upper, lists.RejectSuffixes);
    if (!suffix.IsEmpty()) {
      note("\n The senders e-mail address matched the rejected domain \"", suffix, "\"");
      bCandidate = TRUE;
    } else {
      note("\nThe senders e-mail address did not match any of the rejected domains:\n", lists.strRejectDomains, "\n");
    }
    CStringArray noAddresses;
    if (!bCandidate) {
      JunkLog("JM: --- Checking rejected senders...");
      note("\n\nREJECT SENDERS:");
      if (s.RejectSenders.GetSize() > 0 &&
          lists.RejectSenders.TestConditions(&m_Session, &message, FALSE, &noAddresses, FALSE, pSteps)) {
        bCandidate = TRUE;
      } else {
        note("\nThe senders e-mail address did not match any of the rejected senders:\n", lists.strRejectSenders, "\n");
      }
    }
    if (!bCandidate) {
      JunkLog("JM: --- Checking rejected content...");
      note("\n\nREJECT CONTENT:");
      if (s.RejectContent.GetSize() > 0 &&
          lists.Content.TestConditions(&m_Session, &message, FALSE, &noAddresses, FALSE, pSteps)) {
        bCandidate = TRUE;
      } else {
        note("\nThe subject/body of this message did not match any of the rejected content:\n", lists.strRejectContent,
             "\n\n");
      }
    }
    if (!bCandidate) {
      JunkLog("JM: --- Checking sender address...");
      // An address that could be read counts, even an empty one.
      if (bInfo && s.bSpamIfEmpty && address.Find('@') < 0) {
        note("\nThe senders e-mail address is not a valid SMTP address.");
        bCandidate = TRUE;
      } else {
        JunkLog("JM: --- Message is not spam...");
      }
    }
  }

  BOOL bJunk = bCandidate;
  if (bJunk) {
    JunkLog("JM: --- Checking accept domains...");
    note("\n\nACCEPT DOMAINS:");
    CString suffix = MatchSuffix(upper, lists.AcceptSuffixes);
    if (!suffix.IsEmpty()) {
      note("\n The senders e-mail address matched the accepted domain \"", suffix, "\"");
      bJunk = FALSE;
    } else {
      note("\nThe senders e-mail address did not match any of the accepted domains:\n", lists.strAcceptDomains, "\n");
    }
  }
  if (bJunk) {
    JunkLog("JM: --- Checking accept senders...");
    note("\n\nACCEPT SENDERS:");
    CStringArray noAddresses;
    if (s.AcceptSenders.GetSize() > 0 &&
        lists.AcceptSenders.TestConditions(&m_Session, &message, FALSE, &noAddresses, FALSE, pSteps)) {
      bJunk = FALSE;
    } else {
      note("\nThe senders e-mail address did not match any of the accepted senders:\n", lists.strAcceptSenders, "\n\n");
    }
  }
  if (bJunk) {
    JunkLog("JM: --- Checking my domains...");
    CString mine;
    for (INT_PTR i = 0; i < lists.MyDomains.GetSize() && mine.IsEmpty(); ++i) {
      const CString& domain = lists.MyDomains[i];
      if (upper.GetLength() > domain.GetLength() && upper.Right(domain.GetLength()) == domain) mine = domain;
    }
    if (!mine.IsEmpty()) {
      note("\nThe senders e-mail address belongs to the same domain as your e-mail address: ", mine);
      bJunk = FALSE;
    } else {
      note("\nThe senders e-mail address does not belong to any of the same domains as your e-mail addresses.");
    }
  }
  if (bJunk) {
    JunkLog("JM: --- Checking if sender is in rules...");
    if (IsSenderInRules(message)) {
      note("\nThe senders e-mail address is listed in one of your Management Rules.");
      bJunk = FALSE;
    } else {
      note("\nThe senders e-mail address is not listed in any of your Management Rules.");
    }
  }
  folder.ReleaseMessage(&message);
  if (report) *report = text;
  if (!bJunk) return TRUE;

  JunkLog("JM: --- Moving spam message...");
  if (!folder.MoveMessage(&message, &m_Spam.SpamLocation, 0, TRUE, FALSE, FALSE)) {
    CString failure = "Junk E-mail: " + folder.GetStatusText();
    JunkLog("JM: --- " + failure);
    LogOnceForMessage(message, failure);
    if (report) *report += failure;
    return FALSE;
  }
  *pbMoved = TRUE;
  return TRUE;
}

BOOL CConfigZB::DeleteOldJunkMail() {
  if (!m_DeletedItemsFolder.IsOpen()) {
    LogOnceForFolder(m_DeletedItemsFolder, "Deleted Items folder not open.");
    return FALSE;
  }
  CMapiFolder& junk = m_Spam.SpamLocation;
  if (!junk.IsOpen()) {
    LogOnceForFolder(junk, "Junk E-mail folder not open.");
    return FALSE;
  }
  COldJunkWalker walker(*this);
  walker.m_AgeRule.m_bOwnAge = TRUE;
  walker.m_AgeRule.m_nAgeUnit = m_Spam.nSpamType;
  walker.m_AgeRule.m_nAmount = m_Spam.nSpamAmount;
  if (!walker.Walk(junk)) {
    m_Status.SetText(junk.GetStatusText());
    LogOnceForFolder(junk, junk.GetStatusText());
  }
  return TRUE;
}

void CConfigZB::GetMyDomains(CStringArray& domains) {
  domains.RemoveAll();
  for (INT_PTR i = 0; i < m_General.EmailAddresses.GetSize(); ++i) {
    CString address = m_General.EmailAddresses[i];
    int at = address.Find('@');
    if (at < 0) continue;
    CString domain = address.Mid(at + 1);
    domain.MakeUpper();
    domains.Add(domain);
  }
}

BOOL CConfigZB::AddSpamEntry(const CString& entry, CStringArray& list, CStringArray& opposite, LPCTSTR pszQuestion) {
  CString upper = entry;
  upper.MakeUpper();
  for (INT_PTR i = 0; i < opposite.GetSize(); ++i) {
    CString other = opposite[i];
    other.MakeUpper();
    if (other != upper) continue;
    m_Status.SetText("The entry '" + entry + pszQuestion);
    if (m_Status.AskYesNo() != IDYES) return FALSE;
    opposite.RemoveAt(i);
    break;
  }
  list.Add(entry);
  return TRUE;
}

BOOL CConfigZB::AddRejectDomain(const CString& entry) {
  return AddSpamEntry(entry, m_Spam.RejectDomains, m_Spam.AcceptDomains,
                      "' is already in your list of accepted domains.\n\nDo you want to remove it from your accepted "
                      "domains list and add it to your rejected domains list?");
}

BOOL CConfigZB::AddRejectSender(const CString& entry) {
  return AddSpamEntry(entry, m_Spam.RejectSenders, m_Spam.AcceptSenders,
                      "' is already in your list of accepted senders.\n\nDo you want to remove it from your accepted "
                      "senders list and add it to your rejected senders list?");
}

BOOL CConfigZB::AddAcceptDomain(const CString& entry) {
  return AddSpamEntry(entry, m_Spam.AcceptDomains, m_Spam.RejectDomains,
                      "' is already in your list of rejected domains.\n\nDo you want to remove it from your rejected "
                      "domains list and add it to your accepted domains list?");
}

BOOL CConfigZB::AddAcceptSender(const CString& entry) {
  return AddSpamEntry(entry, m_Spam.AcceptSenders, m_Spam.RejectSenders,
                      "' is already in your list of rejected senders.\n\nDo you want to remove it from your rejected "
                      "senders list and add it to your accepted senders list?");
}

BOOL CConfigZB::MergeAdminSpamLists(CStringArray& rejectContent, CStringArray& rejectDomains,
                                    CStringArray& rejectSenders, CStringArray& acceptDomains,
                                    CStringArray& acceptSenders) {
  struct {
    CStringArray* pAdmin;
    CStringArray* pUser;
    CMapStringToString* pAdminMap;
    CMapStringToString* pRemoved;
    BOOL bDomains;
  } lists[] = {
      {&rejectContent, &m_Spam.RejectContent, &m_Spam.AdminRejectContent, &m_Spam.RemovedRejectContent, FALSE},
      {&rejectDomains, &m_Spam.RejectDomains, &m_Spam.AdminRejectDomains, &m_Spam.RemovedRejectDomains, TRUE},
      {&rejectSenders, &m_Spam.RejectSenders, &m_Spam.AdminRejectSenders, &m_Spam.RemovedRejectSenders, FALSE},
      {&acceptDomains, &m_Spam.AcceptDomains, &m_Spam.AdminAcceptDomains, &m_Spam.RemovedAcceptDomains, TRUE},
      {&acceptSenders, &m_Spam.AcceptSenders, &m_Spam.AdminAcceptSenders, &m_Spam.RemovedAcceptSenders, FALSE},
  };
  for (auto& l : lists) {
    CMapStringToString current;
    for (INT_PTR i = 0; i < l.pUser->GetSize(); ++i) {
      CString upper = (*l.pUser)[i];
      upper.MakeUpper();
      current.SetAt(upper, "");
    }
    for (INT_PTR i = 0; i < l.pAdmin->GetSize(); ++i) {
      CString& entry = l.pAdmin->ElementAt(i);
      if (l.bDomains && entry.Left(1) != "@") entry = "@" + entry;
      CString key = entry, seen;
      key.MakeUpper();
      if (!current.Lookup(key, seen) && !l.pRemoved->Lookup(key, seen)) {
        l.pUser->Add(entry);
        current.SetAt(key, "");
      }
      l.pAdminMap->SetAt(key, "");
    }
  }
  return WriteSpamRules("");
}

BOOL CConfigZB::ReadJunkContents(CDWordArray* columns) {
  CMapiFolder& junk = m_Spam.SpamLocation;
  if (!junk.IsOpen()) {
    m_Status.SetText("The 'Junk E-mail' folder used by Zorbel is either invalid or could not be opened.");
    return FALSE;
  }
  if (!junk.UpdateMessages(columns)) {
    m_Status.SetText(junk.GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CConfigZB::EmptyJunkFolder() {
  CMapiFolder& junk = m_Spam.SpamLocation;
  if (!ReadJunkContents(NULL)) return FALSE;
  if (junk.GetMessageCount() == 0) return TRUE;
  CMapiMessagePtrArray all;
  for (int i = 0; i < junk.GetMessageCount(); ++i) all.Add(junk.GetMessage(i));
  if (!junk.CopyMoveMessages(all, &m_DeletedItemsFolder, 0, TRUE, FALSE, TRUE)) {
    m_Status.SetText(junk.GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CConfigZB::MarkJunkFolderRead() {
  CMapiFolder& junk = m_Spam.SpamLocation;
  CDWordArray columns;
  columns.Add(kMessageFlagsTag);
  if (!ReadJunkContents(&columns)) return FALSE;
  for (int i = 0; i < junk.GetMessageCount(); ++i) {
    CMapiMessage* message = junk.GetMessage(i);
    if (message->m_nFlags & 0x1) continue;
    const CPropArray* failed = NULL;
    if (!junk.OpenMessage(message))
      failed = &junk;
    else if (!message->SetReadFlag(0) || !message->SaveChanges(FALSE))
      failed = message;
    junk.ReleaseMessage(message);
    if (failed) {
      m_Status.SetText(failed->GetStatusText());
      m_Status.AddLine("Message Subject: " + message->m_strSubject, FALSE);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CConfigZB::BuildOwnAddressMap() {
  m_OwnAddressMap.RemoveAll();
  for (INT_PTR i = 0; i < m_General.EmailAddresses.GetSize(); ++i) {
    CString upper = m_General.EmailAddresses[i];
    if (upper.IsEmpty()) continue;
    upper.MakeUpper();
    m_OwnAddressMap.SetAt(upper, upper);
  }
  CMailUser me;
  if (!m_Session.GetCurrentUserID(me.m_EntryID)) {
    m_Status.SetText(m_Session.GetStatusText());
    return FALSE;
  }
  me.LoadAllAddresses(&m_Session);
  POSITION pos = me.m_Addresses.GetStartPosition();
  while (pos) {
    CString address, type;
    me.m_Addresses.GetNextAssoc(pos, address, type);
    address.MakeUpper();
    if (!address.IsEmpty() && address.Left(7) != "UNKNOWN") m_OwnAddressMap.SetAt(address, address);
  }
  return TRUE;
}
