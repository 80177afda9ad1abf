// The profile configuration: construction, the settings with their keys and defaults, the
// key dispatch of settings lines, and the general operations log with the log-once memory.
#include "engine/CConfigZB.h"

#include <cstdio>

#include "corelib/CPendingSwap.h"
#include "corelib/CDateTimeFormat.h"
#include "corelib/CFileLock.h"
#include "corelib/CRegistryKey.h"
#include "corelib/CSystemInfo.h"
#include "platform/mfc/CWinThread.h"
#include "platform/win/WinProcesses.h"
#include "corelib/StringUtils.h"
#include "rules/CCodeGenerator.h"

IMPLEMENT_DYNCREATE(CConfigZB, CKLVConfig)

namespace {

const char kLogFileName[] = "ZB - General Operations.log";
const DWORD kLogLimit = 102400;
const DWORD kDebugLogLimit = 307200;

// Value forms of the settings lines.
enum { kBool, kInt, kText, kDate, kFolder, kFolderList, kList, kMap };

CTime NoDate() { return CTime(1980, 1, 1, 1, 1, 1); }

const int kHistoryLines = 50;

// Key lines of each settings file, in the order they are written.
const char* const kSettingsKeys[] = {
    "GLOBAL LAST MODIFIED BY", "GLOBAL LAST MODIFIED AT", "DEFAULT OLD AMOUNT", "DEFAULT OLD TYPE",
    "DEFAULT LOC FOLDER", "CREATE MONTHLY", "CREATE MONTHLY AMOUNT", "HAS MONTHLY FOLDERS", "PROCESS FOLDERS",
    "CREATE SENT RECEIVED", "RECEIVED NAME", "SENT NAME", "PROMPT REVERSAL", "MAIN LOOP WAIT TYPE",
    "CPU USAGE TYPE", "EXPIRE RULES", "EXPIRE RULES AMOUNT", "SYSTEM TRAY", "ALWAYS ON TOP", "DEBUG RULES CHECK",
    "DEBUG RULES PROCESS", "DEBUG CLERK", "DEBUG MONTHLY", "DEBUG GENERAL", NULL};
const char* const kSpamRulesKeys[] = {
    "REJECT CONTENT", "REJECT SENDERS", "REJECT DOMAINS", "ACCEPT SENDERS", "ACCEPT DOMAINS",
    "ADMIN REJECT CONTENT", "ADMIN REJECT SENDERS", "ADMIN REJECT DOMAINS", "ADMIN ACCEPT SENDERS",
    "ADMIN ACCEPT DOMAINS", "REMOVED REJECT CONTENT", "REMOVED REJECT SENDERS", "REMOVED REJECT DOMAINS",
    "REMOVED ACCEPT SENDERS", "REMOVED ACCEPT DOMAINS", "LAST ADD ACTION", "LAST ADD ACTION ACCEPT", "SPAM AMOUNT",
    "SPAM TYPE", "SPAM LOCATION", "SPAM IF EMPTY", "SPAM ALL INCOMING", "SPAM LAST MODIFIED AT",
    "SPAM LAST MODIFIED BY", "ADMIN FORCE SPAM", "ADMIN FORCE SPAM DELETE", NULL};
const char* const kInteractiveClerkKeys[] = {
    "CLERK LAST MODIFIED BY", "CLERK LAST MODIFIED AT", "CLERK PROMPT READ", "CLERK PROMPT AMOUNT",
    "CLERK PROMPT TYPE", "CLERK PROMPT LIMIT", "CLERK PROMPT LIMIT AMOUNT", "CLERK AUTO REMOVE BRACKETS",
    "CLERK AUTO REVERSE TYPE", NULL};
const char* const kAdminKeys[] = {"ADMIN FORCE ARCHIVE", "ADMIN FORCE OLD MAIL DAYS",
                                  "ADMIN FORCE SENT RECEIVED NAMES", NULL};
const char* const kRulesFileKeys[] = {
    "RULES LAST MODIFIED BY", "RULES LAST MODIFIED AT", "ORGANIZE", "DEFAULT INBOX", "DEFAULT SENT",
    "DEFAULT INBOX AMOUNT", "DEFAULT SENT AMOUNT", "DEFAULT INBOX READ", "DEFAULT INBOX TYPE", "DEFAULT SENT TYPE",
    "DEFAULT INBOX LOCATION", "DEFAULT SENT LOCATION", "ARCHIVE CREATE PATH", "ARCHIVE CREATE AMOUNT",
    "ARCHIVE MOVE AMOUNT", "ARCHIVE TYPE", "ARCHIVE MOVE LOCATION", "ARCHIVE CREATE LOCATIONS", NULL};

// One examination list as its file line: items of entry ID, "$$$" and subject joined by
// "###". Subjects lose both separators, so that the line reads back as it was written.
CString ExamineListLine(const CMapStringToString& list) {
  CStringArray items;
  POSITION pos = list.GetStartPosition();
  while (pos != NULL) {
    CString id, subject;
    list.GetNextAssoc(pos, id, subject);
    subject.Replace("###", " ");
    subject.Replace("$$$", " ");
    items.Add(id + "$$$" + subject);
  }
  return JoinStrings(items, "###");
}

// Every entry gets the "@" of a domain in front when it has none.
void MarkAsDomains(CStringArray& domains) {
  for (INT_PTR i = 0; i < domains.GetSize(); ++i)
    if (domains[i].Left(1) != "@") domains[i] = "@" + domains[i];
}

}  // namespace

CConfigZB::CConfigZB()
    : m_bStoresLogged(0),
      m_NewMailSink(this),
      m_bStopRequested(0),
      m_bExited(1),
      m_bUserStopped(0),
      m_nPauses(0),
      m_bWaiting(0),
      m_nHolds(0),
      m_bParked(0),
      m_nGeneration(0),
      m_nGenerationSeen(0),
      m_nIdleDepth(0),
      m_nWorkerHolds(0),
      m_bRestartRequested(0),
      m_nStartPass(0),
      m_pWorkerThread(NULL),
      m_pfnRefreshHook(NULL),
      m_pfnShowMessageHook(NULL),
      m_pfnCycleHook(NULL),
      m_pfnOutlookGoneHook(NULL),
      m_pfnClerkHook(NULL) {
  m_CreationTime = CTime::GetCurrentTime();
  m_strInstanceTag = CCodeGenerator().MakeRandomString(4);
  m_strDataFolder = CRegistryKey::GetAppPath("Kelvanta");
  // Neither has a default of its own; until the clerk file or window sets them, no bracket
  // removal and the first choice of the mirror rule.
  m_Clerk.bAutoRemoveBrackets = FALSE;
  m_Clerk.nAutoReverseType = 0;
  SetDefaults();
}

// A worker still running keeps the object alive until it has left; the dates of the rules used
// since the last cycle are kept; the stores go last of all, taking the new-mail sink's
// registration with them.
CConfigZB::~CConfigZB() {
  if (!ReadFlag(m_bExited) || m_pWorkerThread) StopMainLoop();
  if (!m_strProfileName.IsEmpty()) {
    CMapStringToString dates;
    UpdateRuleExpireInfo(dates);
  }
  ReleaseArchiveStores();
  m_Session.CloseStores();
}

void CConfigZB::SetDefaults() {
  m_Admin.bForceArchive = FALSE;
  m_Admin.bForceOldMailDays = FALSE;
  m_Admin.bForceSentReceivedNames = FALSE;

  GeneralSettings& g = m_General;
  g.strLastModifiedBy.Empty();
  g.LastModifiedAt = NoDate();
  g.nMainLoopWaitType = 0;
  g.nCpuUsageType = 2;
  g.nDefaultOldAmount = 7;
  g.nDefaultOldType = 1;
  g.bCreateMonthly = FALSE;
  g.nCreateMonthlyAmount = 600;
  g.EmailAddresses.RemoveAll();
  g.DefaultLocFolder.CloseTree();
  g.DefaultLocFolder.Close();
  g.DefaultLocFolder.m_EntryID.Clear();
  g.ProcessFolders.RemoveAll();
  g.bCreateSentReceived = TRUE;
  g.strReceivedName.Empty();
  g.strSentName = "Sent To";
  g.bPromptReversal = TRUE;
  g.bExpireRules = FALSE;
  g.nExpireRulesAmount = 30;
  g.bSystemTray = FALSE;
  g.bAlwaysOnTop = FALSE;
  g.bDebugGeneral = FALSE;
  g.bDebugRulesProcess = FALSE;
  g.bDebugRulesCheck = FALSE;
  g.bDebugMonthly = FALSE;
  g.bDebugClerk = FALSE;

  SpamSettings& s = m_Spam;
  s.strLastModifiedBy.Empty();
  s.LastModifiedAt = NoDate();
  s.bAdminForceSpam = FALSE;
  s.bAdminForceSpamDelete = FALSE;
  s.RejectContent.RemoveAll();
  s.RejectSenders.RemoveAll();
  s.RejectDomains.RemoveAll();
  s.AcceptSenders.RemoveAll();
  s.AcceptDomains.RemoveAll();
  s.nSpamAmount = 7;
  s.nSpamType = 1;
  s.bSpamIfEmpty = TRUE;
  s.bSpamAllIncoming = FALSE;
  s.nLastAddAction = 2;
  s.nLastAddActionAccept = 5;

  ClerkSettings& c = m_Clerk;
  c.strLastModifiedBy.Empty();
  c.LastModifiedAt = NoDate();
  c.bPromptRead = TRUE;
  c.nPromptAmount = 10;
  c.nPromptType = 1;
  c.bPromptLimit = TRUE;
  c.nPromptLimitAmount = 3;

  RulesSettings& r = m_Rules;
  r.strLastModifiedBy.Empty();
  r.LastModifiedAt = NoDate();
  r.nOrganize = 0;
  r.bDefaultInbox = FALSE;
  r.nDefaultInboxRead = 0;
  r.nDefaultInboxAmount = 120;
  r.nDefaultInboxType = 1;
  r.bDefaultSent = FALSE;
  r.nDefaultSentAmount = 120;
  r.nDefaultSentType = 1;
  r.nArchiveType = 0;
  r.nArchiveMoveAmount = 182;
  r.nArchiveCreateAmount = 182;
}

BOOL CConfigZB::FindSetting(const CString& key, SettingRef& ref) {
  struct Entry {
    const char* key;
    int form;
    void* member;
  };
  GeneralSettings& g = m_General;
  SpamSettings& s = m_Spam;
  ClerkSettings& c = m_Clerk;
  RulesSettings& r = m_Rules;
  const Entry entries[] = {
      {"ADMIN FORCE ARCHIVE", kBool, &m_Admin.bForceArchive},
      {"ADMIN FORCE OLD MAIL DAYS", kBool, &m_Admin.bForceOldMailDays},
      {"ADMIN FORCE SENT RECEIVED NAMES", kBool, &m_Admin.bForceSentReceivedNames},

      {"GLOBAL LAST MODIFIED BY", kText, &g.strLastModifiedBy},
      {"GLOBAL LAST MODIFIED AT", kDate, &g.LastModifiedAt},
      {"MAIN LOOP WAIT TYPE", kInt, &g.nMainLoopWaitType},
      {"CPU USAGE TYPE", kInt, &g.nCpuUsageType},
      {"DEFAULT OLD AMOUNT", kInt, &g.nDefaultOldAmount},
      {"DEFAULT OLD TYPE", kInt, &g.nDefaultOldType},
      {"CREATE MONTHLY", kBool, &g.bCreateMonthly},
      {"CREATE MONTHLY AMOUNT", kInt, &g.nCreateMonthlyAmount},
      {"EMAIL ADDRESSES", kList, &g.EmailAddresses},
      {"DEFAULT LOC FOLDER", kFolder, &g.DefaultLocFolder},
      {"PROCESS FOLDERS", kFolderList, &g.ProcessFolders},
      {"CREATE SENT RECEIVED", kBool, &g.bCreateSentReceived},
      {"RECEIVED NAME", kText, &g.strReceivedName},
      {"SENT NAME", kText, &g.strSentName},
      {"PROMPT REVERSAL", kBool, &g.bPromptReversal},
      {"HAS MONTHLY FOLDERS", kFolderList, &g.HasMonthlyFolders},
      {"EXPIRE RULES", kBool, &g.bExpireRules},
      {"EXPIRE RULES AMOUNT", kInt, &g.nExpireRulesAmount},
      {"SYSTEM TRAY", kBool, &g.bSystemTray},
      {"ALWAYS ON TOP", kBool, &g.bAlwaysOnTop},
      {"DEBUG GENERAL", kBool, &g.bDebugGeneral},
      {"DEBUG RULES PROCESS", kBool, &g.bDebugRulesProcess},
      {"DEBUG RULES CHECK", kBool, &g.bDebugRulesCheck},
      {"DEBUG MONTHLY", kBool, &g.bDebugMonthly},
      {"DEBUG CLERK", kBool, &g.bDebugClerk},

      {"SPAM LAST MODIFIED BY", kText, &s.strLastModifiedBy},
      {"SPAM LAST MODIFIED AT", kDate, &s.LastModifiedAt},
      {"ADMIN FORCE SPAM", kBool, &s.bAdminForceSpam},
      {"ADMIN FORCE SPAM DELETE", kBool, &s.bAdminForceSpamDelete},
      {"REJECT CONTENT", kList, &s.RejectContent},
      {"REJECT SENDERS", kList, &s.RejectSenders},
      {"REJECT DOMAINS", kList, &s.RejectDomains},
      {"ACCEPT SENDERS", kList, &s.AcceptSenders},
      {"ACCEPT DOMAINS", kList, &s.AcceptDomains},
      {"ADMIN REJECT CONTENT", kMap, &s.AdminRejectContent},
      {"ADMIN REJECT SENDERS", kMap, &s.AdminRejectSenders},
      {"ADMIN REJECT DOMAINS", kMap, &s.AdminRejectDomains},
      {"ADMIN ACCEPT SENDERS", kMap, &s.AdminAcceptSenders},
      {"ADMIN ACCEPT DOMAINS", kMap, &s.AdminAcceptDomains},
      {"REMOVED REJECT CONTENT", kMap, &s.RemovedRejectContent},
      {"REMOVED REJECT SENDERS", kMap, &s.RemovedRejectSenders},
      {"REMOVED REJECT DOMAINS", kMap, &s.RemovedRejectDomains},
      {"REMOVED ACCEPT SENDERS", kMap, &s.RemovedAcceptSenders},
      {"REMOVED ACCEPT DOMAINS", kMap, &s.RemovedAcceptDomains},
      {"SPAM AMOUNT", kInt, &s.nSpamAmount},
      {"SPAM TYPE", kInt, &s.nSpamType},
      {"SPAM LOCATION", kFolder, &s.SpamLocation},
      {"SPAM IF EMPTY", kBool, &s.bSpamIfEmpty},
      {"SPAM ALL INCOMING", kBool, &s.bSpamAllIncoming},
      {"LAST ADD ACTION", kInt, &s.nLastAddAction},
      {"LAST ADD ACTION ACCEPT", kInt, &s.nLastAddActionAccept},
      // Keys of older versions.
      {"SPAM CONDITIONS", kList, &s.RejectContent},
      {"SPAM DOMAINS", kList, &s.RejectDomains},
      {"SPAM EXCEPTIONS", kList, &s.AcceptSenders},

      {"CLERK LAST MODIFIED BY", kText, &c.strLastModifiedBy},
      {"CLERK LAST MODIFIED AT", kDate, &c.LastModifiedAt},
      {"CLERK PROMPT READ", kBool, &c.bPromptRead},
      {"CLERK PROMPT AMOUNT", kInt, &c.nPromptAmount},
      {"CLERK PROMPT TYPE", kInt, &c.nPromptType},
      {"CLERK PROMPT LIMIT", kBool, &c.bPromptLimit},
      {"CLERK PROMPT LIMIT AMOUNT", kInt, &c.nPromptLimitAmount},
      {"CLERK AUTO REMOVE BRACKETS", kBool, &c.bAutoRemoveBrackets},
      {"CLERK AUTO REVERSE TYPE", kInt, &c.nAutoReverseType},

      {"RULES LAST MODIFIED BY", kText, &r.strLastModifiedBy},
      {"RULES LAST MODIFIED AT", kDate, &r.LastModifiedAt},
      {"ORGANIZE", kInt, &r.nOrganize},
      {"DEFAULT INBOX", kBool, &r.bDefaultInbox},
      {"DEFAULT INBOX READ", kInt, &r.nDefaultInboxRead},
      {"DEFAULT INBOX AMOUNT", kInt, &r.nDefaultInboxAmount},
      {"DEFAULT INBOX TYPE", kInt, &r.nDefaultInboxType},
      {"DEFAULT INBOX LOCATION", kFolder, &r.DefaultInboxLocation},
      {"DEFAULT SENT", kBool, &r.bDefaultSent},
      {"DEFAULT SENT AMOUNT", kInt, &r.nDefaultSentAmount},
      {"DEFAULT SENT TYPE", kInt, &r.nDefaultSentType},
      {"DEFAULT SENT LOCATION", kFolder, &r.DefaultSentLocation},
      {"ARCHIVE TYPE", kInt, &r.nArchiveType},
      {"ARCHIVE MOVE AMOUNT", kInt, &r.nArchiveMoveAmount},
      {"ARCHIVE CREATE AMOUNT", kInt, &r.nArchiveCreateAmount},
      {"ARCHIVE CREATE PATH", kText, &r.strArchiveCreatePath},
      {"ARCHIVE MOVE LOCATION", kFolder, &r.ArchiveMoveLocation},
      {"ARCHIVE CREATE LOCATIONS", kMap, &r.ArchiveCreateLocations},
  };
  for (const Entry& entry : entries) {
    if (key == entry.key) {
      ref.nForm = entry.form;
      ref.pMember = entry.member;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CConfigZB::SetKeyValue(CString key, CString value) {
  SettingRef ref;
  if (!FindSetting(key, ref)) return FALSE;
  switch (ref.nForm) {
    case kBool: ReadBool(static_cast<BOOL*>(ref.pMember), value); break;
    case kInt: ReadInt(static_cast<int*>(ref.pMember), value); break;
    case kText: *static_cast<CString*>(ref.pMember) = value; break;
    case kDate: ReadDate(static_cast<CTime*>(ref.pMember), value); break;
    case kFolder: ReadFolder(static_cast<CMapiFolder*>(ref.pMember), value); break;
    case kFolderList: ReadFolderList(static_cast<CMapiFolderArray*>(ref.pMember), value); break;
    case kList: ReadStringList(static_cast<CStringArray*>(ref.pMember), value); break;
    default: ReadStringMap(static_cast<CMapStringToString*>(ref.pMember), value); break;
  }
  return TRUE;
}

void CConfigZB::AddSettingLines(const char* const* keys, CStringArray& lines) {
  for (; *keys != NULL; ++keys) {
    SettingRef ref;
    if (!FindSetting(*keys, ref)) continue;
    switch (ref.nForm) {
      case kBool: WriteBool(*keys, *static_cast<BOOL*>(ref.pMember), &lines); break;
      case kInt: WriteInt(*keys, *static_cast<int*>(ref.pMember), &lines); break;
      case kText: WriteString(*keys, *static_cast<CString*>(ref.pMember), &lines); break;
      case kDate: WriteDate(*keys, *static_cast<CTime*>(ref.pMember), &lines); break;
      case kFolder: WriteFolder(*keys, static_cast<CMapiFolder*>(ref.pMember), &lines); break;
      case kFolderList: WriteFolderList(*keys, static_cast<CMapiFolderArray*>(ref.pMember), &lines); break;
      case kList: WriteStringList(*keys, static_cast<CStringArray*>(ref.pMember), &lines); break;
      default: WriteStringMap(*keys, static_cast<CMapStringToString*>(ref.pMember), &lines); break;
    }
  }
}

BOOL CConfigZB::ParseSettingsLines(const CStringArray& lines) {
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CStringArray pieces;
    SplitString(lines[i], "%$%", pieces);
    if (pieces.GetSize() == 2) SetKeyValue(pieces[0], pieces[1]);
  }
  return TRUE;
}

void CConfigZB::WriteRulesFileKeys(CStringArray& lines) { AddSettingLines(kRulesFileKeys, lines); }

// ---- Operations log ------------------------------------------------------------------------

CString CConfigZB::GetLogFileName() const { return m_strDataFolder + kLogFileName; }

BOOL CConfigZB::IsAnyDebugOn() const {
  return m_General.bDebugGeneral || m_General.bDebugRulesProcess || m_General.bDebugRulesCheck ||
         m_General.bDebugMonthly || m_General.bDebugClerk;
}

void CConfigZB::WriteLog(const CString& message, LPCTSTR pszFile) {
  CString text = message;
  text.Replace("\n", "; ");

  CSingleLock lock(&m_Lock, TRUE);
  CString line = FormatDateTime(CTime::GetCurrentTime()) + ": ";
  if (m_General.bDebugGeneral) line += m_strInstanceTag + " : " + m_strProfileName + " : ";
  line += text;
  if (!pszFile) {
    // Started afresh when too large or last written on another day of the month, as the
    // extension and the add-in start the same log.
    m_FileSystem.AppendLogLine(GetLogFileName(), line, IsAnyDebugOn() ? kDebugLogLimit : kLogLimit);
    return;
  }
  CStringArray lines;
  lines.Add(line);
  m_FileSystem.WriteLines(pszFile, lines, FALSE);
}

void CConfigZB::LogStatusText(const CString& prefix) {
  CString text = m_Status.GetText();
  WriteLog(prefix.IsEmpty() ? text : prefix + ": " + text);
}

void CConfigZB::LogSessionStatusText(const CString& prefix) {
  CString text = m_Session.GetStatusText();
  WriteLog(prefix.IsEmpty() ? text : prefix + ": " + text);
}

BOOL CConfigZB::LogOnce(CMapStringToString& logged, const CBinaryValue& entryID, const CString& text,
                        LPCTSTR pszFile) {
  if (pszFile == NULL) {
    CString key = entryID.ToHex();
    key.MakeLower();
    CSingleLock lock(&m_Lock, TRUE);
    CString found;
    if (logged.Lookup(key, found)) return FALSE;
    logged[key] = "";
  }
  WriteLog(text, pszFile);
  return TRUE;
}

void CConfigZB::LogOnceForMessage(const CMapiMessage& message, const CString& text, LPCTSTR pszFile) {
  LogOnce(m_LoggedMessages, message.m_EntryID, text, pszFile);
}

void CConfigZB::LogOnceForFolder(const CMapiFolder& folder, const CString& text, LPCTSTR pszFile) {
  LogOnce(m_LoggedFolders, folder.m_EntryID, text, pszFile);
}

void CConfigZB::LogOnceForStore(const CMsgStore& store, const CString& text, LPCTSTR pszFile) {
  // A store's own entry ID is that of its folder part's store.
  LogOnce(m_LoggedStores, store.m_StoreEntryID, text, pszFile);
}

void CConfigZB::AddHistory(const CString& historyLine) {
  // Read and rewritten under the lock, so that two moves never lose each other's line. A
  // history that cannot be read is left as it is rather than replaced by one line.
  CSingleLock lock(&m_Lock, TRUE);
  CString path = GetHistoryFileName();
  CStringArray lines;
  BOOL found = FALSE;
  if (!ReadDataFile(path, lines, found, m_FileSystem)) return;
  while (lines.GetSize() > kHistoryLines - 1) lines.RemoveAt(0);
  lines.Add(historyLine);
  WriteDataFile(path, lines, m_FileSystem);
}

// ---- Data file names -------------------------------------------------------------------------

CString CConfigZB::GetBaseFileName(const CString& prefix) const {
  CSystemInfo system;
  CString user;
  if (!system.GetLogonUserName(user)) user.Empty();
  CFileSystem::MakeSafeFileName(user, " ");
  CString base = m_strDataFolder + prefix;
  if (!user.IsEmpty()) base += " - " + user;
  CString profile = m_strProfileName;
  CFileSystem::MakeSafeFileName(profile, " ");
  return base + " - " + profile;
}

CString CConfigZB::GetOldBaseFileName(const CString& prefix) const {
  CString profile = m_strProfileName;
  CFileSystem::MakeSafeFileName(profile, " ");
  return m_strDataFolder + prefix + " - " + profile;
}

CString CConfigZB::GetDataFileName(LPCTSTR prefix, LPCTSTR suffix, BOOL bOld) const {
  return (bOld ? GetOldBaseFileName(prefix) : GetBaseFileName(prefix)) + suffix;
}

CString CConfigZB::GetSettingsFileName(BOOL bOld) const { return GetDataFileName("ZB", " - Settings.dat", bOld); }
CString CConfigZB::GetManagementRulesFileName(BOOL bOld) const {
  return GetDataFileName("ZB", " - Management Rules.dat", bOld);
}
CString CConfigZB::GetSpamRulesFileName(BOOL bOld) const { return GetDataFileName("ZB", " - Spam Rules.dat", bOld); }
CString CConfigZB::GetInteractiveClerkFileName() const {
  return GetDataFileName("ZB", " - Interactive Clerk.dat", FALSE);
}
CString CConfigZB::GetAddressesFileName(BOOL bOld) const { return GetDataFileName("PX", " - Addresses.dat", bOld); }
CString CConfigZB::GetAdminFileName() const { return GetDataFileName("ZB", " - Admin.dat", FALSE); }
CString CConfigZB::GetTestExamineFileName() const { return GetDataFileName("ZB", " - Test Examine.dat", FALSE); }
CString CConfigZB::GetHistoryFileName(BOOL bOld) const { return GetDataFileName("ZB", " - History.dat", bOld); }
CString CConfigZB::GetRuleExpireInfoFileName(BOOL bOld) const {
  return GetDataFileName("ZB", " - Rule Expire Info.dat", bOld);
}

// ---- Whole-file reads and writes ---------------------------------------------------------------

namespace {

// Beside a data file that has a pending copy: held while the pending copy is taken in, removed,
// marked or replaced, so that no program moves an older copy over a write meanwhile.
const char kPendingLockSuffix[] = ".lck";
const DWORD kPendingLockMillis = 5000;
// A pending copy that a later write superseded while a reader held it: never taken in or read,
// only removed once it is free.
const DWORD kSupersededCopy = FILE_ATTRIBUTE_TEMPORARY;
// How long a read or a write waits for a file that others hold for a moment: a copy moved over
// it or away, readers holding both the file and its pending copy.
const DWORD kInUseMillis = 2000;

CString GetPendingLockName(const CString& path) { return CFileSystem::GetPendingCopyName(path) + kPendingLockSuffix; }

BOOL IsFile(DWORD dwAttributes) {
  return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether a read of source (the file at path or its pending copy) that failed is made again: the
// pending copy went meanwhile, or the file is held against reading, as a move over it or away
// holds it for a moment.
BOOL ReadAgain(const CString& path, const CString& source, DWORD dwStart) {
  if (GetTickCount() - dwStart >= kInUseMillis) return FALSE;
  HANDLE hFile = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
  if (hFile != INVALID_HANDLE_VALUE) {
    CloseHandle(hFile);
    return TRUE;
  }
  if (GetLastError() == ERROR_SHARING_VIOLATION) {
    Sleep(1);
    return TRUE;
  }
  return source != path && !IsFile(GetFileAttributesA(source));
}

}  // namespace

CString CConfigZB::TakeInPendingCopy(const CString& path) {
  CString pending = CFileSystem::GetPendingCopyName(path);
  if (!IsFile(GetFileAttributesA(pending))) return path;
  // A writer or reader holding the lock is moving the copy right now: what it leaves is read.
  CFileLock lock;
  lock.Lock(GetPendingLockName(path), 0);
  DWORD dwAttributes = GetFileAttributesA(pending);
  if (!IsFile(dwAttributes)) return path;
  if (dwAttributes & kSupersededCopy) {
    if (lock.IsLocked()) DeleteFileA(pending);
    return path;
  }
  if (lock.IsLocked() && MoveFileExA(pending, path, MOVEFILE_REPLACE_EXISTING)) return path;
  // The file is still in use: its newest content is the pending copy.
  return pending;
}

BOOL CConfigZB::ReadDataFile(const CString& path, CStringArray& lines, BOOL& bFound, CFileSystem& files) {
  const DWORD dwStart = GetTickCount();
  for (;;) {
    CString source = TakeInPendingCopy(path);
    bFound = FALSE;
    BOOL bTested = files.FileExists(source, bFound);
    if (bTested && bFound && files.ReadLines(source, lines, FALSE, 0)) return TRUE;
    if (bTested && !bFound && source == path) return TRUE;
    if (!ReadAgain(path, source, dwStart)) {
      if (bTested && !bFound) files.m_Status.SetText("Could not locate or read the file '" + path + "'");
      return FALSE;
    }
  }
}

CString CConfigZB::GetTempDataFileName(const CString& path) {
  // One name per writing thread, so that two writers of one file (the engine and a window, or
  // two programs) never write into, or move away, each other's copy.
  CString temp;
  temp.Format("%s.%lu-%lu.tmp", LPCTSTR(path), (unsigned long)GetCurrentProcessId(),
              (unsigned long)GetCurrentThreadId());
  return temp;
}

void CConfigZB::RemoveLeftoverTempFiles(const CString& path) {
  // Copies named as GetTempDataFileName names them, by writers that are gone (a crash, a kill);
  // they have the form of the program swaps' copies, whose test of the writer serves here too.
  const int nSlash = path.ReverseFind('\\');
  const CString folder = path.Left(nSlash + 1), name = path.Mid(nSlash + 1);
  CFileSystem files;
  CStringArray names;
  if (folder.IsEmpty() || !files.FindFolderEntries(folder, names, TRUE, name + ".*-*.tmp")) return;
  for (INT_PTR i = 0; i < names.GetSize(); ++i)
    if (CPendingSwap::IsLeftoverName(name, names[i])) DeleteFileA(folder + names[i]);
}

BOOL CConfigZB::WriteDataFile(const CString& path, const CStringArray& lines, CFileSystem& files) {
  // Written beside first, so that a crash or a full disk never leaves half a file.
  CString temp = GetTempDataFileName(path);
  if (!files.WriteLines(temp, lines, TRUE, FALSE)) {
    CString text = files.GetStatusText();
    text.Replace(temp, path);
    files.RemoveFile(temp);
    files.m_Status.SetText(text);
    return FALSE;
  }
  return ReplaceDataFile(temp, path, files);
}

BOOL CConfigZB::ReplaceDataFile(const CString& tempPath, const CString& path, CFileSystem& files) {
  RemoveLeftoverTempFiles(path);
  CString pending = CFileSystem::GetPendingCopyName(path);
  // Without a pending copy the file is replaced unlocked: one that another writer makes
  // meanwhile holds a write no older than this one.
  CFileLock lock;
  DWORD dwError = ERROR_SUCCESS;
  const DWORD dwStart = GetTickCount();
  if (IsFile(GetFileAttributesA(pending)) && !lock.Lock(GetPendingLockName(path), kPendingLockMillis)) {
    dwError = GetLastError();
  } else {
    for (;;) {
      if (MoveFileExA(tempPath, path, MOVEFILE_REPLACE_EXISTING)) {
        if (!lock.IsLocked()) return TRUE;
        // The older pending copy must never be taken in over what was just written: removed,
        // or while a reader holds it, marked as superseded.
        DWORD dwAttributes = GetFileAttributesA(pending);
        if (!IsFile(dwAttributes) || DeleteFileA(pending) ||
            SetFileAttributesA(pending, dwAttributes | kSupersededCopy) || !IsFile(GetFileAttributesA(pending)))
          return TRUE;
        // Written, but a read would take the older copy in.
        dwError = GetLastError();
        files.m_Status.SetText("Could not write to the file '" + path + "'");
        files.m_Status.AddWin32Error(dwError);
        return FALSE;
      }
      dwError = GetLastError();
      if (dwError != ERROR_SHARING_VIOLATION) break;
      // The file is in use: the content goes to its pending copy, which a later read takes in.
      if (!lock.IsLocked() && !lock.Lock(GetPendingLockName(path), kPendingLockMillis)) {
        dwError = GetLastError();
        break;
      }
      if (MoveFileExA(tempPath, pending, MOVEFILE_REPLACE_EXISTING)) return TRUE;
      // Readers hold both for the moment.
      dwError = GetLastError();
      if (dwError != ERROR_SHARING_VIOLATION || GetTickCount() - dwStart >= kInUseMillis) break;
      Sleep(1);
    }
  }
  files.RemoveFile(tempPath);
  files.m_Status.SetText("Could not write to the file '" + path + "'");
  files.m_Status.AddWin32Error(dwError);
  return FALSE;
}

// ---- Readers -----------------------------------------------------------------------------------

BOOL CConfigZB::ReadSettingsFile(const CString& path) {
  CFileSystem files;
  CStringArray lines;
  BOOL found = FALSE;
  if (!ReadDataFile(path, lines, found, files)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  ParseSettingsLines(lines);
  return TRUE;
}

BOOL CConfigZB::ReadSettings(const CString& path) {
  return ReadSettingsFile(path.IsEmpty() ? GetSettingsFileName() : path);
}

BOOL CConfigZB::ReadInteractiveClerk(const CString& path) {
  return ReadSettingsFile(path.IsEmpty() ? GetInteractiveClerkFileName() : path);
}

BOOL CConfigZB::ReadAdmin(const CString& path) {
  return ReadSettingsFile(path.IsEmpty() ? GetAdminFileName() : path);
}

BOOL CConfigZB::ReadSpamRules(const CString& path) {
  if (!ReadSettingsFile(path.IsEmpty() ? GetSpamRulesFileName() : path)) return FALSE;
  NormaliseSpamLists();
  return TRUE;
}

void CConfigZB::NormaliseSpamLists() {
  SpamSettings& s = m_Spam;
  // Domains among the accepted senders belong to the accepted domains.
  for (INT_PTR i = s.AcceptSenders.GetSize() - 1; i >= 0; --i) {
    if (s.AcceptSenders[i].Left(1) == "@") {
      s.AcceptDomains.Add(s.AcceptSenders[i]);
      s.AcceptSenders.RemoveAt(i);
    }
  }
  MarkAsDomains(s.RejectDomains);
  MarkAsDomains(s.AcceptDomains);
  RemoveDuplicateStrings(s.AcceptDomains);
  RemoveDuplicateStrings(s.AcceptSenders);
  RemoveDuplicateStrings(s.RejectContent);
  RemoveDuplicateStrings(s.RejectSenders);
  RemoveDuplicateStrings(s.RejectDomains);
}

BOOL CConfigZB::ReadManagementRules(const CString& path) {
  const CString file = path.IsEmpty() ? GetManagementRulesFileName() : path;
  const DWORD dwStart = GetTickCount();
  for (;;) {
    CString source = TakeInPendingCopy(file);
    BOOL bLoaded = m_RuleList.Load(source, &m_Session, this);
    // A pending copy gone meanwhile reads as no rules at all.
    if (bLoaded && (source == file || IsFile(GetFileAttributesA(source)))) return TRUE;
    if (!ReadAgain(file, source, dwStart)) {
      m_Status.SetText(m_RuleList.m_Status.GetText());
      return FALSE;
    }
  }
}

BOOL CConfigZB::ReadAddresses(const CString& path) {
  CFileSystem files;
  CStringArray lines;
  BOOL found = FALSE;
  if (!ReadDataFile(path.IsEmpty() ? GetAddressesFileName() : path, lines, found, files)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  if (found) {
    m_General.EmailAddresses.RemoveAll();
    m_General.EmailAddresses.Append(lines);
  }
  return TRUE;
}

BOOL CConfigZB::ReadTestExamine() {
  CFileSystem files;
  CStringArray lines;
  BOOL found = FALSE;
  if (!ReadDataFile(GetTestExamineFileName(), lines, found, files)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  m_RuleExamineList.RemoveAll();
  m_ClerkExamineList.RemoveAll();
  if (lines.GetSize() > 0 && lines[0] != "6") {
    // The older form: one item a line, all of them for the Management Rules.
    KeyValueLinesToMap(lines, m_RuleExamineList, "$$$");
    return TRUE;
  }
  CStringArray items;
  if (lines.GetSize() >= 2) {
    SplitString(lines[1], "###", items);
    KeyValueLinesToMap(items, m_RuleExamineList, "$$$");
  }
  if (lines.GetSize() >= 3) {
    items.RemoveAll();
    SplitString(lines[2], "###", items);
    KeyValueLinesToMap(items, m_ClerkExamineList, "$$$");
  }
  return TRUE;
}

BOOL CConfigZB::ReadAll() {
  WriteLog("Reading configuration");
  WriteLog("Reading Rules...");
  CString errors;
  if (!ReadManagementRules("")) errors += "\n" + m_Status.GetText();
  WriteLog("Reading Rest...");
  if (!ReadSpamRules("")) errors += "\n" + m_Status.GetText();
  if (!ReadSettings("")) errors += "\n" + m_Status.GetText();
  if (!ReadInteractiveClerk("")) errors += "\n" + m_Status.GetText();
  WriteLog("Init Folders...");
  InitFolders();
  WriteLog("Reading Extra...");
  if (!ReadAddresses("")) errors += "\n" + m_Status.GetText();
  if (!ReadAdmin("")) errors += "\n" + m_Status.GetText();
  if (!ReadTestExamine()) errors += "\n" + m_Status.GetText();
  if (!errors.IsEmpty()) {
    m_Status.SetText(errors);
    return FALSE;
  }
  WriteLog("Read complete");
  return TRUE;
}

// ---- Writers -----------------------------------------------------------------------------------

BOOL CConfigZB::WriteSettingsFile(const CString& path, const char* const* keys) {
  CStringArray lines;
  AddSettingLines(keys, lines);
  CFileSystem files;
  if (!WriteDataFile(path, lines, files)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CConfigZB::WriteSettings(const CString& path) {
  return WriteSettingsFile(path.IsEmpty() ? GetSettingsFileName() : path, kSettingsKeys);
}

BOOL CConfigZB::WriteSpamRules(const CString& path) {
  return WriteSettingsFile(path.IsEmpty() ? GetSpamRulesFileName() : path, kSpamRulesKeys);
}

BOOL CConfigZB::WriteInteractiveClerk(const CString& path) {
  return WriteSettingsFile(path.IsEmpty() ? GetInteractiveClerkFileName() : path, kInteractiveClerkKeys);
}

BOOL CConfigZB::WriteAdmin(const CString& path) {
  return WriteSettingsFile(path.IsEmpty() ? GetAdminFileName() : path, kAdminKeys);
}

BOOL CConfigZB::WriteManagementRules(const CString& path) {
  CString file = path.IsEmpty() ? GetManagementRulesFileName() : path;
  CString temp = GetTempDataFileName(file);
  CFileSystem files;
  if (!m_RuleList.Save(temp, this)) {
    CString text = m_RuleList.m_Status.GetText();
    text.Replace(temp, file);
    files.RemoveFile(temp);
    m_Status.SetText(text);
    return FALSE;
  }
  if (!ReplaceDataFile(temp, file, files)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CConfigZB::WriteAddresses() {
  CFileSystem files;
  if (!WriteDataFile(GetAddressesFileName(), m_General.EmailAddresses, files)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CConfigZB::WriteTestExamine() {
  CStringArray lines;
  lines.Add("6");
  lines.Add(ExamineListLine(m_RuleExamineList));
  lines.Add(ExamineListLine(m_ClerkExamineList));
  CFileSystem files;
  if (!WriteDataFile(GetTestExamineFileName(), lines, files)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CConfigZB::WriteAll() {
  CString errors;
  if (!WriteManagementRules("")) errors += m_Status.GetText();
  if (!WriteSpamRules("")) errors += m_Status.GetText();
  if (!WriteSettings("")) errors += m_Status.GetText();
  if (!WriteInteractiveClerk("")) errors += m_Status.GetText();
  if (!WriteAddresses()) errors += m_Status.GetText();
  if (!errors.IsEmpty()) {
    m_Status.SetText(errors);
    return FALSE;
  }
  return TRUE;
}

// ---- Older file names ------------------------------------------------------------------------

void CConfigZB::MigrateDataFiles() {
  const CString names[][2] = {
      {GetAddressesFileName(TRUE), GetAddressesFileName()},
      {GetManagementRulesFileName(TRUE), GetManagementRulesFileName()},
      {GetSettingsFileName(TRUE), GetSettingsFileName()},
      {GetSpamRulesFileName(TRUE), GetSpamRulesFileName()},
      {GetRuleExpireInfoFileName(TRUE), GetRuleExpireInfoFileName()},
      {GetHistoryFileName(TRUE), GetHistoryFileName()},
  };
  CFileSystem files;
  for (const CString* pair : names) {
    const CString& older = pair[0];
    const CString& current = pair[1];
    BOOL found = FALSE;
    if (older == current || !files.FileExists(older, found) || !found) continue;
    CStringArray lines;
    if (!files.ReadLines(older, lines, FALSE, 0)) continue;
    // Put aside before its lines are appended, so that a failed rename can never append
    // them a second time at the next start; a failed append puts the older file back.
    CString kept = older.Left(older.GetLength() - 4) + ".old";
    if (!MoveFileExA(older, kept, MOVEFILE_REPLACE_EXISTING)) continue;
    if (!files.WriteLines(current, lines, FALSE, FALSE)) MoveFileExA(kept, older, 0);
  }
}
