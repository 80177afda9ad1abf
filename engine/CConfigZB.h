// The configuration and engine object of one mail profile: its settings in five records, each
// setting named by its file key, the per-profile data files that hold them, the general
// operations log and the history of the last moves that every part of the tray program writes.
#pragma once

#include "corelib/CFileSystem.h"
#include "corelib/CMapiFolder.h"
#include "corelib/CMapiFolderArray.h"
#include "corelib/CMapiMessage.h"
#include "corelib/CMapiMessageArray.h"
#include "corelib/CMapiMessagePtrArray.h"
#include "corelib/CMapiSession.h"
#include "corelib/CMsgStore.h"
#include "corelib/CRegistryKey.h"
#include "engine/CNewMailSink.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/CMapPtrToWord.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CStringArray.h"
#include "rules/CKLVConfig.h"
#include "rules/CRuleList.h"
#include "rules/CRulesFileOwner.h"

// Hooks through which the engine calls back into the application.
typedef void (*CONFIG_CYCLE_HOOK)();
typedef void (*CONFIG_SHOW_MESSAGE_HOOK)(const CString& text);
typedef void (*CONFIG_REFRESH_HOOK)();
typedef void (*CONFIG_OUTLOOK_GONE_HOOK)(BOOL bStop);

class CConfigZB;

// The values the Interactive Clerk works with in one run. The engine's cycle uses the
// configuration's own; a "Run Now" passes values of its own, which never reach the configuration
// and so never its files.
struct CClerkRunSettings {
  int nPromptType;  // 0: no pass in the cycle; 1: prompt; other: create without asking
  int nPromptAmount;
  int nAutoReverseType;
  BOOL bAutoRemoveBrackets;
};

// The clerk's action for one correspondent: the messages (their properties read) of the folder
// found for one address, sent by the user or received; with bPrompt the user is asked, without
// it the rule and its folder are made at once. TRUE when a rule was created.
typedef BOOL (*CONFIG_CLERK_HOOK)(CConfigZB* pConfig, CMapiFolder* pFolder, CMapiMessagePtrArray* pMessages,
                                  BOOL bSentByMe, BOOL bPrompt, const CClerkRunSettings& run);

class CClerkFolderMessages;
class CommandMap;
class CKLVProgressDlg;
class CKLVRule;
class CWinThread;
struct CJunkLists;

class CConfigZB : public CKLVConfig, public CRulesFileOwner {
  DECLARE_DYNCREATE(CConfigZB)

 public:
  CConfigZB();
  CConfigZB(const CConfigZB&) = delete;
  CConfigZB& operator=(const CConfigZB&) = delete;
  ~CConfigZB() override;

  // ---- Settings ------------------------------------------------------------------------
  // Every setting takes its default; the administrator and removal lists, the target
  // folders, the archive paths and what is not a setting keep their values.
  void SetDefaults();
  // Applies one key (exact, case-sensitive) and its value text; FALSE when the key is unknown.
  BOOL SetKeyValue(CString key, CString value) override;
  // Applies every line of exactly one key, "%$%" and value; other lines are skipped.
  BOOL ParseSettingsLines(const CStringArray& lines);
  // The key lines that the Management Rules file carries before the rule list's own.
  void WriteRulesFileKeys(CStringArray& lines) override;

  // ---- Per-profile data files ----------------------------------------------------------
  // Data folder + prefix, " - " + user name (when there is one), " - " + profile name, both
  // names with the characters Windows forbids in file names as blanks. The older form has
  // no user name.
  CString GetBaseFileName(const CString& prefix) const;
  CString GetOldBaseFileName(const CString& prefix) const;
  CString GetSettingsFileName(BOOL bOld = FALSE) const;
  CString GetManagementRulesFileName(BOOL bOld = FALSE) const;
  CString GetSpamRulesFileName(BOOL bOld = FALSE) const;
  CString GetInteractiveClerkFileName() const;
  CString GetAddressesFileName(BOOL bOld = FALSE) const;
  CString GetAdminFileName() const;
  CString GetTestExamineFileName() const;
  CString GetHistoryFileName(BOOL bOld = FALSE) const;
  CString GetRuleExpireInfoFileName(BOOL bOld = FALSE) const;

  // Readers: an empty path is the profile's own file; a missing file is no failure and
  // changes nothing. A failed read changes no setting.
  virtual BOOL ReadAll();
  BOOL ReadManagementRules(const CString& path);
  BOOL ReadSpamRules(const CString& path);
  BOOL ReadSettings(const CString& path);
  BOOL ReadInteractiveClerk(const CString& path);
  BOOL ReadAdmin(const CString& path);
  BOOL ReadAddresses(const CString& path);
  BOOL ReadTestExamine();
  // Writers: each file is replaced whole or left as it was, whatever step fails or wherever the
  // program ends (written beside, then renamed over it); nothing is flushed, so a power loss
  // may still lose the last write. A file in use gets its pending copy beside it, which the
  // next read takes in.
  virtual BOOL WriteAll();
  BOOL WriteManagementRules(const CString& path);
  BOOL WriteSpamRules(const CString& path);
  BOOL WriteSettings(const CString& path);
  BOOL WriteInteractiveClerk(const CString& path);
  BOOL WriteAdmin(const CString& path);
  BOOL WriteAddresses();
  BOOL WriteTestExamine();
  // Appends the files of the older naming to the current ones and keeps them as ".old".
  void MigrateDataFiles();

  // ---- Operations log and history ------------------------------------------------------
  // Appends one line (date and time, ": ", the message with every line break as "; ") to the
  // general operations log, or to pszFile when given. The log is started afresh when it has
  // grown past its limit or was last written on another day of the month. Never fails its
  // caller: a line that cannot be written is lost.
  void WriteLog(const CString& message, LPCTSTR pszFile = NULL) override;
  // WriteLog of prefix + ": " + the status text, or of the status text alone.
  void LogStatusText(const CString& prefix);
  void LogSessionStatusText(const CString& prefix);
  // With a file: always written there. Otherwise written once per entry ID for the life of
  // this object.
  void LogOnceForMessage(const CMapiMessage& message, const CString& text, LPCTSTR pszFile = NULL);
  void LogOnceForFolder(const CMapiFolder& folder, const CString& text, LPCTSTR pszFile = NULL);
  void LogOnceForStore(const CMsgStore& store, const CString& text, LPCTSTR pszFile = NULL);
  // Appends one history line to the profile's history file, keeping the last 50.
  void AddHistory(const CString& historyLine);

  // ---- Folder roles and own addresses ---------------------------------------------------
  // Opens the role folders from their stored IDs, creates or renames the junk and old mail
  // folders and closes role folders found in a Deleted Items folder. Always TRUE: a folder
  // that cannot be opened stays closed and is logged once.
  BOOL InitFolders();
  // Folder object -> role of "DEFAULT LOC FOLDER", "PROCESS FOLDERS", "SPAM LOCATION" and the
  // two Default Rule targets.
  void BuildFolderRoleMap(CMapPtrToWord& roles);
  // Gives the Inbox, Deleted Items and Sent Items members the default store's IDs and enters
  // them in the map; FALSE when the default store or its default folders cannot be found.
  BOOL SetupDefaultFolders(CMapPtrToWord& roles);
  // TRUE at once when the folder is open or has no entry ID. Unless bSkipDeletedCheck, a
  // folder that turns out to lie in a Deleted Items folder is closed again at once.
  BOOL OpenFolder(CMapiFolder* folder, BOOL bSkipDeletedCheck, int nRole);
  BOOL CreateJunkFolder();
  BOOL CreateOldMailFolder();
  // Closes every open role folder (and pExtra) that now lies in a Deleted Items folder of any
  // store; its IDs stay, so that it is tested again at the next opening.
  void CloseDeletedRoleFolders(CMapiFolder* pExtra = NULL);
  // Releases every role folder, the rule list's folders and the stores, and logs the session
  // off. The stored IDs stay.
  void ReleaseFolders();
  // Adds the logged-on mailbox's own addresses to "EMAIL ADDRESSES" (in memory only).
  void CompleteOwnAddresses();

  // ---- Outlook's selection ----------------------------------------------------------------
  // The folder, store and messages a command text names ("Folder ID", "Store ID", "Total
  // Messages", "Message n Class", "Message n ID"), opened. Each answers FALSE with the reason
  // below a general line in the status text; none shows anything.
  BOOL OpenSelectedFolder(const CommandMap& map, CMapiFolder& folder);
  BOOL OpenSelectedStore(const CommandMap& map, CMsgStore& store);
  // The one open e-mail message, opened in its store with all its properties.
  BOOL OpenSelectedMessage(const CommandMap& map, CMsgStore& store, CMapiMessage& message);
  // Every selected e-mail message, in selection order; other items are passed over. One
  // failing message fails the whole selection and leaves the array empty. Without
  // bRequireMessages a selection of no e-mail message is TRUE with an empty array.
  BOOL OpenSelectedMessages(const CommandMap& map, CMapiFolder& folder, CMapiMessageArray& messages,
                            BOOL bRequireMessages);
  // Called by the new-mail sink on MAPI's notification thread.
  void QueueNewMail(const CBinaryValue& entryID);
  // The log text of a role: " (Inbox) " and so on; "" for no role.
  static CString GetRoleText(int nRole);

  // ---- Engine main loop ---------------------------------------------------------------------
  // Starts the worker unless the user stopped processing or a worker still runs.
  void StartMainLoop();
  // Asks the worker to leave without waiting. A window that a hook keeps open on the worker
  // (the clerk's prompt, a message box) closes unanswered, as the thread's quit message ends
  // every modal loop on it.
  void RequestStop();
  // Asks the worker to leave and waits for it (at most 45.5 seconds); FALSE while it still runs.
  BOOL StopMainLoop();
  // A window of the user's thread that reads or writes the configuration pauses the worker:
  // pauses count like holds (a command beside the window never lifts its pause), and
  // PauseMainLoop waits until the worker has parked, so that the window comes after the
  // worker's last use of the configuration. FALSE (and no pause) when it did not park within
  // nWaitMillis. Each pause that ended may have changed the configuration: the worker then leaves
  // what it borrowed from it and starts its pass afresh. On the worker itself it only counts.
  BOOL PauseMainLoop(DWORD nWaitMillis = kHoldWaitMillis);
  void ContinueMainLoop();
  // Ends the wait between cycles early, only while the worker waits and the wait type is 0.
  void RequestRestart();
  // Whether the worker may go on: stop and session checks, new mail, the pause and the throttle.
  // It is also where the worker parks while it is held.
  // FALSE too once a pause has ended on the worker since its pass began (IsConfigChanged).
  BOOL CheckContinue();
  void WaitWhilePaused();
  // On the worker: a pause has ended since the worker last took up the configuration, so what
  // it borrowed from it (folders, rules) may be gone. FALSE on every other thread.
  BOOL IsConfigChanged() const;
  // A command of another thread that uses the configuration's objects (its rules, folders,
  // session, status and counters) holds the worker for as long as it uses them: HoldMainLoop
  // waits until the worker has parked at its next check, which comes once it has finished the
  // message it is working on. Holds nest and count; each HoldMainLoop that returned TRUE is
  // matched by one ReleaseMainLoop. FALSE (and no hold) when the worker did not park within
  // nWaitMillis; TRUE at once when no worker runs. On the worker itself, inside a window it
  // shows (where it counts as parked), a hold leaves the parked state and waits for the other
  // threads' holds and pauses to end; FALSE when a stop came meanwhile.
  BOOL HoldMainLoop(DWORD nWaitMillis = kHoldWaitMillis);
  void ReleaseMainLoop();
  // Whether a command holds or a window pauses the worker.
  BOOL IsHeld();
  // Around what the worker waits on that is not the configuration (its sleeps, the modal loop
  // of a window it shows, where it waits for the user as a command does on its own thread): it
  // counts as parked meanwhile, so a command may hold it or a window pause it; afterwards it
  // waits for those to end before it goes on. They nest; on other threads they do nothing.
  void BeginIdle();
  void EndIdle();
  static const DWORD kHoldWaitMillis = 20000;
  void ProcessNewMailQueue();
  void ProcessNewMessage(CMapiFolder& inbox, const CString& entryIDHex);
  // TRUE on the engine's worker thread.
  BOOL IsWorkerThread() const;
  static UINT MainLoopThread(LPVOID pParam);
  static UINT RefreshThread(LPVOID pParam);
  void MainLoop();
  // Counters under the profile's registry key; missing values count from 0.
  void AddRulesProcessed(int nCount);
  void AddJunkProcessed(int nCount);

  // ---- Junk e-mail -------------------------------------------------------------------------
  // The whole Inbox (folder and message NULL) or one message of a folder.
  BOOL ProcessJunkMail(CMapiFolder* folder, CMapiMessage* message, int* junkFound, CString* report,
                       CKLVProgressDlg* progress);
  BOOL DeleteOldJunkMail();
  void GetMyDomains(CStringArray& domains);
  BOOL AddRejectDomain(const CString& entry);
  BOOL AddRejectSender(const CString& entry);
  BOOL AddAcceptDomain(const CString& entry);
  BOOL AddAcceptSender(const CString& entry);
  BOOL MergeAdminSpamLists(CStringArray& rejectContent, CStringArray& rejectDomains, CStringArray& rejectSenders,
                           CStringArray& acceptDomains, CStringArray& acceptSenders);
  BOOL EmptyJunkFolder();
  BOOL MarkJunkFolderRead();
  BOOL BuildOwnAddressMap();
  // One message: decided, and moved when it is junk. FALSE when it could not be opened or moved.
  BOOL CheckJunkMessage(CMapiFolder& folder, CMapiMessage& message, CJunkLists& lists, CString* report,
                        BOOL* pbMoved);

  // ---- Management Rules and Default Rules ----------------------------------------------------
  BOOL ProcessDefaultRules(CKLVProgressDlg* progress);
  BOOL ProcessDefaultFolder(CMapiFolder& source, CMapiFolder& target, BOOL* pbOn, int* pnUnit, int* pnAmount,
                            int* pnReadFilter, CKLVProgressDlg* progress);
  // Callable from another thread (a "Run Now" window) with a progress window, whose Cancel stops it.
  BOOL ProcessRules(CKLVProgressDlg* progress, BOOL bDebug);
  BOOL ProcessRuleFolder(CMapiFolder& folder, CKLVRule* rule, BOOL bCheck, const CString& tracePath,
                         CKLVProgressDlg* progress, BOOL bDebug);
  BOOL CheckMessageAgainstRules(CMapiFolder& folder, CMapiMessage& message, CKLVRule* rule, const CString& tracePath,
                                BOOL bDebug);
  BOOL CheckSingleMessage(CMapiFolder& folder, CMapiMessage& message);
  // bAllRead: every property of the message has just been read, so nothing missing is read again.
  BOOL IsSentByMe(CMapiMessage& message, BOOL* pbSent, BOOL bAllRead = FALSE);
  BOOL IsSenderInRules(CMapiMessage& message);
  // A new file of its own in the user's temporary folder (the name, a random part, the
  // extension), then shown in Notepad; FALSE, with the reason shown, when it cannot be written
  // or shown.
  BOOL ShowReport(const CString& report, LPCTSTR pszName = "ZB Examine", LPCTSTR pszExtension = ".txt");

  // ---- Mirror rules and rule lookup --------------------------------------------------------
  // None of these saves the rules file; the calling window does. Each grows the rule list by at
  // most one rule, after which pointers into the list (the rule given among them) no longer hold.
  // Offers the rule for the other direction of a new people rule (with PROMPT REVERSAL on): the
  // added mirror rule, or NULL when none was offered or the user declined.
  CKLVRule* PromptCreateReverseRule(CKLVRule* rule);
  // Appends a copy of the rule whose from and sent-to people (and their in-use flags) are
  // exchanged; it keeps the rule's ID, so the two share their use dates.
  CKLVRule* AddReverseRule(CKLVRule* rule);
  // Before a people rule is deleted: the first rule of the other direction with the same people
  // in the same order; when the user agrees to delete it as well, *ppMirror is that rule.
  void PromptDeleteReverseRule(CKLVRule* rule, CKLVRule** ppMirror);
  // The first rule whose conditions take the message and whose exceptions spare it, whether or
  // not it is enabled or expired; FALSE (with *ppRule NULL) when no rule takes it or its
  // properties cannot be read.
  BOOL FindRuleForMessage(CMapiMessage& message, BOOL bSentByMe, CKLVRule** ppRule);

  // ---- Interactive Clerk ----------------------------------------------------------------------
  // The pass over the Inbox, then Sent Items. pRun gives the values of this run only; NULL runs
  // with the configuration's own, read as they stand at each step. With a progress window (a
  // "Run Now") it runs whatever the prompt type, and counts "TOTAL" and "CREATED".
  BOOL ProcessClerk(CKLVProgressDlg* progress, const CClerkRunSettings* pRun = NULL);
  // Counts and acts in one folder; FALSE only when the folder is not open.
  BOOL ExamineClerkFolder(CMapiFolder& folder, CKLVProgressDlg* progress, const CClerkRunSettings* pRun = NULL);
  // Prompts for or creates a rule for one address, with the messages counted for it in the
  // folder; FALSE when the prompt limit is reached and the folder is to be left.
  BOOL ActOnClerkAddress(const CString& address, CClerkFolderMessages& messages, CMapiFolder& folder,
                         BOOL bSentByMe, BOOL* pbCreated, const CClerkRunSettings* pRun = NULL);
  // TRUE when no further prompt may be made; with bCount the prompt about to be made is counted.
  BOOL CheckClerkPromptLimit(BOOL bCount, const CClerkRunSettings* pRun = NULL);
  // Outlook opened: no prompt made yet.
  void ResetClerkPromptCount();
  CString GetClerkPromptFileName() const;
  // The configuration's own clerk values.
  CClerkRunSettings GetClerkRunSettings() const;
  // The automatic clerk's folder for the messages: the most frequent sender name (recipient
  // name for sent mail), with bRemoveBrackets the first "(...)" and "[...]" parts cut out;
  // empty when there is no name.
  static CString MakeClerkFolderName(CMapiMessagePtrArray& messages, BOOL bSentByMe, BOOL bRemoveBrackets);
  static CString RemoveBracketedText(const CString& name);

  // ---- Monthly folders ----------------------------------------------------------------------
  // The engine's two steps, each doing nothing while CREATE MONTHLY is off: record the rule
  // folders and default locations that have grown to CREATE MONTHLY AMOUNT messages (written at
  // once), then file every message of each recorded folder into the sub-folder of its delivery
  // month. FALSE when the continue check stopped them.
  BOOL CheckMonthlyFolders();
  // The rule's target folder and, with CREATE SENT RECEIVED, the received and sent sub-folders
  // that its conditions can fill.
  BOOL CheckRuleFolderForMonthly(CKLVRule* rule);
  BOOL CheckMonthlyCandidate(CMapiFolder& folder);
  BOOL ProcessMonthlyFolders();
  BOOL ProcessMonthlyFolder(CMapiFolder& folder);
  // Moves the message into folder's sub-folder "yyyy-mm" of its local delivery time, created when
  // missing; FALSE, with the failure logged, when it stays where it was.
  BOOL FileMessageByMonth(CMapiFolder& folder, CMapiMessage& message);

  // ---- Rule expiry -------------------------------------------------------------------------
  BOOL ReadRuleExpireInfo(CMapStringToString& map, const CString& path);
  BOOL WriteRuleExpireInfo(const CMapStringToString& map);
  BOOL UpdateRuleExpireInfo(CMapStringToString& map);
  void ProcessExpiredRules();
  // A rule moved a message: its date is renewed at the next update.
  void NoteRuleUsed(const CString& ruleID);

  // ---- Archive ---------------------------------------------------------------------------
  // Moves the default store's old mail into the archive move location's store (type 1) or into
  // the personal folders file of its year of delivery (type 2). FALSE, with the reason in the
  // status, without a default store or a usable type 1 store.
  BOOL ProcessArchive();
  // The folder's sub-folders first, then its own old mail; FALSE ends the whole pass.
  BOOL ArchiveFolderTree(CMsgStore& source, CMapiFolder& folder);
  // Type 2: the messages grouped by their year of delivery (local time), each group into the
  // folder of the same path in that year's file.
  void ArchiveByYear(CMapiMessagePtrArray& messages, CMsgStore& source, CMapiFolder& folder);
  void ArchiveToYearStore(const CString& year, CMapiMessagePtrArray& messages, CMsgStore& source,
                          CMapiFolder& folder);
  // Opens the store with that entry ID, loads its folder tree and keeps it under the key.
  BOOL InitArchiveStore(const CBinaryValue& storeEntryID, const CString& key);
  CMsgStore* FindArchiveStore(const CString& key) const;
  // Closes and forgets every kept archive store.
  void ReleaseArchiveStores();
  // ARCHIVE CREATE PATH, "\" when it lacks one, the year and ".pst".
  CString GetArchiveYearFileName(const CString& year) const;
  // The archive stores kept open between cycles: key ("" or the year) -> CMsgStore, owned.
  CMapStringToPtr m_ArchiveStores;

  // The counters of a progress window's "Run Now": "TOTAL" and "MOVED".
  int GetProgressCount(const CString& key) const;
  void AddProgressCount(const CString& key);

  CString GetLogFileName() const;
  // Whether any DEBUG setting is on; the log may then grow to its larger limit.
  BOOL IsAnyDebugOn() const;

  CTime m_CreationTime;
  CRuleList m_RuleList;
  CMapiSession m_Session;
  // The default folders of the default store (roles 1 to 3).
  CMapiFolder m_InboxFolder;
  CMapiFolder m_DeletedItemsFolder;
  CMapiFolder m_SentItemsFolder;
  // The store entry IDs have been written to the log once.
  LONG m_bStoresLogged;
  CNewMailSink m_NewMailSink;
  // Entry IDs (hex) of newly arrived Inbox messages, under m_QueueLock only.
  CMapStringToString m_NewMailQueue;
  CCriticalSection m_QueueLock;
  CString m_strProfileName;
  CString m_strInstanceTag;
  // Ends in "\" unless empty.
  CString m_strDataFolder;
  // The operations log and the history go through it, under the object's lock.
  CFileSystem m_FileSystem;

  // Engine control flags: 32-bit values written with InterlockedExchange and read with
  // ReadFlag, never plainly, since the writer and the reader are different threads.
  volatile LONG m_bStopRequested;   // written by the user-interface thread, polled by the engine
  volatile LONG m_bExited;          // written by the engine thread, read by the user-interface thread
  volatile LONG m_bUserStopped;     // written and read by the user-interface thread (the tray's stop)
  volatile LONG m_nPauses;          // counted up and down by the windows that pause the worker
  volatile LONG m_bWaiting;         // written by the engine thread while paused, read by the other
  volatile LONG m_nHolds;           // counted up and down by the threads that hold the worker
  volatile LONG m_bParked;          // written by the engine thread while it is parked in a check
  volatile LONG m_nGeneration;      // counted up by the end of each pause
  // The worker's own: the generation its configuration was taken up at, how deep it is in its
  // idle brackets, and its holds inside them.
  LONG m_nGenerationSeen;
  int m_nIdleDepth;
  int m_nWorkerHolds;
  // An interlocked read of one of the flags above.
  static LONG ReadFlag(volatile LONG& flag) { return InterlockedCompareExchange(&flag, 0, 0); }
  volatile LONG m_bRestartRequested;  // set by the user-interface thread, cleared by the engine
  volatile LONG m_nStartPass;         // set by the user-interface thread, consumed by the engine

  // The worker of the main loop, kept until it has been joined.
  CWinThread* m_pWorkerThread;
  CRegistryKey m_CountersKey;
  // Upper-case own address -> the same; built on demand for the sent-by-me test.
  CMapStringToString m_OwnAddressMap;
  // IDs of rules that moved a message since the last expiry update, under m_Lock.
  CMapStringToString m_RuleUseDates;
  // The "Run Now" counters of the last pass with a progress window.
  CMapStringToPtr m_ProgressCounts;

  // Messages marked for examination: entry ID as hex text -> subject.
  CMapStringToString m_RuleExamineList;
  CMapStringToString m_ClerkExamineList;
  // Upper-case addresses the clerk has prompted for during this object's life.
  CMapStringToString m_ClerkAddressesHandled;

  // Set by the application; owned by nobody.
  CONFIG_REFRESH_HOOK m_pfnRefreshHook;
  CONFIG_SHOW_MESSAGE_HOOK m_pfnShowMessageHook;
  CONFIG_CYCLE_HOOK m_pfnCycleHook;
  CONFIG_OUTLOOK_GONE_HOOK m_pfnOutlookGoneHook;
  CONFIG_CLERK_HOOK m_pfnClerkHook;

  // Forced by the administrator; the settings windows lock the matching controls.
  struct AdminSettings {
    BOOL bForceArchive;
    BOOL bForceOldMailDays;
    BOOL bForceSentReceivedNames;
  } m_Admin;

  struct GeneralSettings {
    CString strLastModifiedBy;
    CTime LastModifiedAt;
    int nMainLoopWaitType;
    int nCpuUsageType;
    int nDefaultOldAmount;
    int nDefaultOldType;
    BOOL bCreateMonthly;
    int nCreateMonthlyAmount;
    CStringArray EmailAddresses;
    CMapiFolder DefaultLocFolder;
    CMapiFolderArray ProcessFolders;
    BOOL bCreateSentReceived;
    CString strReceivedName;
    CString strSentName;
    BOOL bPromptReversal;
    CMapiFolderArray HasMonthlyFolders;
    BOOL bExpireRules;
    int nExpireRulesAmount;
    BOOL bSystemTray;
    BOOL bAlwaysOnTop;
    BOOL bDebugGeneral;
    BOOL bDebugRulesProcess;
    BOOL bDebugRulesCheck;
    BOOL bDebugMonthly;
    BOOL bDebugClerk;
  } m_General;

  struct SpamSettings {
    CString strLastModifiedBy;
    CTime LastModifiedAt;
    BOOL bAdminForceSpam;
    BOOL bAdminForceSpamDelete;
    CStringArray RejectContent;
    CStringArray RejectSenders;
    CStringArray RejectDomains;
    CStringArray AcceptSenders;
    CStringArray AcceptDomains;
    CMapStringToString AdminRejectContent;
    CMapStringToString AdminRejectSenders;
    CMapStringToString AdminRejectDomains;
    CMapStringToString AdminAcceptSenders;
    CMapStringToString AdminAcceptDomains;
    CMapStringToString RemovedRejectContent;
    CMapStringToString RemovedRejectSenders;
    CMapStringToString RemovedRejectDomains;
    CMapStringToString RemovedAcceptSenders;
    CMapStringToString RemovedAcceptDomains;
    int nSpamAmount;
    int nSpamType;
    CMapiFolder SpamLocation;
    BOOL bSpamIfEmpty;
    BOOL bSpamAllIncoming;
    int nLastAddAction;
    int nLastAddActionAccept;
  } m_Spam;

  struct ClerkSettings {
    CString strLastModifiedBy;
    CTime LastModifiedAt;
    BOOL bPromptRead;
    int nPromptAmount;
    int nPromptType;
    BOOL bPromptLimit;
    int nPromptLimitAmount;
    BOOL bAutoRemoveBrackets;
    int nAutoReverseType;
  } m_Clerk;

  struct RulesSettings {
    CString strLastModifiedBy;
    CTime LastModifiedAt;
    int nOrganize;
    BOOL bDefaultInbox;
    int nDefaultInboxRead;
    int nDefaultInboxAmount;
    int nDefaultInboxType;
    CMapiFolder DefaultInboxLocation;
    BOOL bDefaultSent;
    int nDefaultSentAmount;
    int nDefaultSentType;
    CMapiFolder DefaultSentLocation;
    int nArchiveType;
    int nArchiveMoveAmount;
    int nArchiveCreateAmount;
    CString strArchiveCreatePath;
    CMapiFolder ArchiveMoveLocation;
    CMapStringToString ArchiveCreateLocations;
  } m_Rules;

 private:
  // The setting a key names: its value form and where it lives.
  struct SettingRef {
    int nForm;
    void* pMember;
  };
  BOOL FindSetting(const CString& key, SettingRef& ref);
  // The key lines of the named keys, in that order.
  void AddSettingLines(const char* const* keys, CStringArray& lines);
  BOOL ReadSettingsFile(const CString& path);
  BOOL WriteSettingsFile(const CString& path, const char* const* keys);
  void NormaliseSpamLists();
  CString GetDataFileName(LPCTSTR prefix, LPCTSTR suffix, BOOL bOld) const;
  // Whole-file reads and writes of the data files; a failure leaves its text in files.
  // A pending copy left beside a file (written while the file was in use) is taken in
  // first; the path to read is the file's, or the pending copy's while the file is in use.
  // A pending copy that a later write superseded is removed instead, or passed over while it
  // is in use. A read of a pending copy that went meanwhile is made again.
  CString TakeInPendingCopy(const CString& path);
  BOOL ReadDataFile(const CString& path, CStringArray& lines, BOOL& bFound, CFileSystem& files);
  BOOL WriteDataFile(const CString& path, const CStringArray& lines, CFileSystem& files);
  static CString GetTempDataFileName(const CString& path);
  // Removes the temporary copies of the file that writers no longer running left.
  static void RemoveLeftoverTempFiles(const CString& path);
  BOOL WriteClerkPromptCount(int nCount, CFileSystem& files);
  // Puts a completely written temporary file in place of path, or beside it as its pending
  // copy while path is in use.
  BOOL ReplaceDataFile(const CString& tempPath, const CString& path, CFileSystem& files);
  // "Junk E-mail" or "Old E-mail" at the top of the default store, into the setting's folder.
  BOOL CreateRoleFolder(CMapiFolder& setting, const CString& name, const CString& logPrefix, const CString& failure);
  // Renames an open role folder still called by its older name; a failure is logged.
  void RenameOlderFolder(CMapiFolder& folder, const CString& olderName, const CString& name);
  // The whole junk folder's contents read; FALSE with the reason in the status.
  BOOL ReadJunkContents(CDWordArray* columns);
  // The junk pass's "JM: " lines, written only with DEBUG GENERAL on.
  void JunkLog(const CString& line);
  // Appends an entry after taking it, when the user agrees, out of the opposite list.
  BOOL AddSpamEntry(const CString& entry, CStringArray& list, CStringArray& opposite, LPCTSTR pszQuestion);
  BOOL LogOnce(CMapStringToString& logged, const CBinaryValue& entryID, const CString& text, LPCTSTR pszFile);

  // Entry IDs whose failure has been logged once.
  CMapStringToString m_LoggedMessages;
  CMapStringToString m_LoggedFolders;
  CMapStringToString m_LoggedStores;

  // Year -> the last failure logged for it.
  CMapStringToString m_LoggedArchiveYears;
  // The year's file found in the profile, or made from the template and added, then opened.
  BOOL OpenYearStore(const CString& year);
  void LogArchiveYearFailure(const CString& year, const CString& text);
  // The error box of the status text, shown where a command's hold need not wait for it.
  void ShowStatusError();
  // The worker's side of a hold or pause: parked until none is left or a stop is asked for.
  void ParkWhileHeld();
  // The holder's side: waits until the worker has parked or exited.
  BOOL WaitForPark(DWORD nWaitMillis);
  // Takes up the configuration afresh after a pause ended: addresses and folders.
  void RenewCycle(BOOL bAgain);
  void RunPass(int nPass);
  void AddToCounter(LPCTSTR pszName, int nCount);
  void Park();

  // Serialises the log's size check and append, the history's read and write and the
  // log-once sets between the threads of the program. Never held across a call that logs.
  CCriticalSection m_Lock;
};
