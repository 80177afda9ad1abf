// The tray program's application object: the edition, the install folder, the hidden command
// window, the configuration object of the current profile, the state of the Outlook session
// and the notification icon. It routes the command texts that Outlook's side sends.
#pragma once

#include <atomic>

#include "corelib/CFileSystem.h"
#include "corelib/CServerManifest.h"
#include "corelib/CStatusMessage.h"
#include "engine/tray/CCommandWindow.h"
#include "engine/CommandMap.h"
#include "engine/CConfigZB.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/CCriticalSection.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win/WinDesktop.h"

// Contexts and events of the command protocol.
#define CMD_CONTEXT_MENU 0
#define CMD_CONTEXT_VIEWER 2
#define CMD_CONTEXT_READ_MESSAGE 7
#define CMD_CONTEXT_DIRECT 12345
#define CMD_EVENT_COMMAND 2
#define CMD_EVENT_OPEN 3
#define CMD_EVENT_CLOSE 6
#define CMD_EVENT_QUIT 25

class CKLVDialog;
class CKLVRule;

// The dialog framework's hooks, bound to the one application object: a command window that
// opens is tracked, one that closes is forgotten.
void DialogOpenedCallback(CKLVDialog* pDialog);
void DialogClosedCallback(CKLVDialog* pDialog);
// The configuration object's hooks, bound to the one application object. Both may be called
// on other threads; they only ask the user-interface thread to end or refresh the session.
void RefreshCallback();
void OutlookGoneCallback(BOOL bStop);
// The configuration object's per-cycle hook, bound to the one application object: the server
// check, once it is due.
void EngineCycleCallback();
// The clerk pass found a correspondent: HandleClerkAddress of the application object.
BOOL ClerkPromptCallback(CConfigZB* pConfig, CMapiFolder* pFolder, CMapiMessagePtrArray* pMessages, BOOL bSentByMe,
                         BOOL bPrompt, const CClerkRunSettings& run);
// Every move by a Management Rule: the rule counts as used, the counter grows, the history
// gets the line.
void RuleMovedCallback(CKLVRule* pRule, CMapiMessage* pMessage, CString* pHistoryLine);
// The report of an examination command: written to a new file of its own in the user's
// temporary folder and opened in Notepad; a failure is shown in an error box.
void ShowTextInNotepad(const CString& text);
// The configuration object's show-message hook: the engine has examined marked messages and
// will show its report. An empty text stands for several messages, else it is the subject of
// the one examined.
void ShowExamineNotice(const CString& text);

class CProcessorApp : public CWinApp {
 public:
  CProcessorApp();
  ~CProcessorApp() override;

  // Start-up up to and including the message loop; always FALSE, so that the class library's
  // shutdown follows the loop.
  BOOL InitInstance() override;
  // Ends the session and quits when Outlook has gone; never asks for more idle time.
  BOOL OnIdle(LONG lCount) override;
  // Watches Outlook's exit every half second for the first minute after it opened. When
  // Outlook has gone it wakes the user-interface thread, whose idle check ends the session, so
  // that the session is never ended on two threads at once.
  static UINT OutlookWatchThread(LPVOID pParam);
  // Starts the watcher unless one is still watching. FALSE when no thread could be made.
  BOOL StartOutlookWatchThread();

  // Parses one command text and hands it to the session handling, the dispatcher or the
  // read-message handler by its context and event.
  void RouteCommandText(const CString& text);

  // Session handling, the dispatcher and the read-message handler. Virtual so that a test can
  // see which one the routing chose.
  virtual BOOL OnOutlookOpen();
  virtual void EndSession(BOOL bQuit, BOOL bStop);
  virtual void DispatchCommand(CommandMap& map, int nContext);
  virtual void CloseTrackedDialogs();
  virtual void OnMessageRead(CommandMap& map);
  // TRUE when Outlook's window has died or no Outlook process runs; FALSE in the
  // administrator edition and when the process list cannot be read.
  BOOL IsOutlookGone();
  // TRUE while the configuration object holds a MAPI logon of its own.
  BOOL IsSessionOpen() const;
  // Ends the session and builds a new configuration object on a new one; the new refresh count.
  int Refresh();
  // The start-up wizard, when the profile has no rules file yet or asked for it again.
  void ShowStartupWizard();

  // The settings commands: each shows its window owned by Outlook's window on the profile's
  // configuration object, with the engine paused (stopped for the tools) around it.
  void ShowGlobalSettings();
  void ShowClerkSettings();
  void ShowManagementRules();
  void ShowManagementTools();
  void ShowSpamRules();
  // Stops the engine and waits for it, remembering that the user asked; the icon shows it.
  void StopProcessing();
  // Starts the engine again only when the user had stopped it.
  void StartProcessing();
  // The message commands on Outlook's selection. Virtual so that a test can see which one the
  // dispatcher chose.
  virtual void AddToSpamRules(CommandMap& map);
  // The Add to SPAM Rules window on the selected message: the reject form for the Inbox, the
  // accept form for the junk folder and Deleted Items.
  void AddSenderToSpamRules(CommandMap& map);
  void AcceptSenderFromSpam(CommandMap& map);
  void RunAddToSpamWindow(CommandMap& map, BOOL bAccept);
  virtual BOOL CreateManagementRule(CommandMap& map, BOOL bDirect);
  virtual void AccelerateRule(CommandMap& map);
  virtual void MoveToDefault(CommandMap& map);
  // The examination commands: why the open message is or is not processed, shown in Notepad,
  // and the marking of a message for the engine to report on.
  virtual void ExamineAgainstRules(CommandMap& map);
  virtual void ExamineAgainstSpamRules(CommandMap& map);
  virtual void MarkForExamination(CommandMap& map);

  // The server update. Each logs its failures to the operations log and shows nothing. Files of
  // the server folder are used only when its signed file list vouches for them.
  // Records the time and runs the check at once: redirect, copy, administrator defaults.
  void CheckServerLocation();
  // The check, once 3 whole hours have passed since the last one began.
  void CheckServerLocationDue();
  // Follows the folder's redirect file; the folder becomes the new one when that succeeds.
  void FollowServerRedirect(CString& strServerFolder);
  // Installs the folder's newer files, a program in use as its pending copy.
  void CopyServerFiles(const CString& strServerFolder);
  // The administrator's forced settings and spam lists, from the "ZB%Default" pseudo-profile.
  void ApplyAdminDefaults();
  void ApplyAdminSpamRules();
  // Puts a waiting copy of the Outlook extension in place.
  void SwapPendingExtension();

  // The clerk's action for one correspondent, on the thread of the clerk pass: with bPrompt the
  // messages window (modal), else a folder named after the correspondent under the old-mail
  // location and a rule into it, made at once. TRUE when a rule was created.
  BOOL HandleClerkAddress(CConfigZB* pConfig, CMapiFolder* pFolder, CMapiMessagePtrArray* pMessages, BOOL bSentByMe,
                          BOOL bPrompt, const CClerkRunSettings& run);

  CConfigZB* GetConfig() const { return m_pConfig; }
  BOOL IsAdminEdition() const { return m_bAdminEdition; }
  const CString& GetWindowTitle() const { return m_strWindowTitle; }
  // The command window's own title: "Kelvanta Zorbel", with " Admin" in that edition.
  CString GetCommandWindowTitle() const;
  HWND GetOutlookWindow() const { return m_hOutlookWnd; }
  const CString& GetMainID() const { return m_strMainID; }
  void SetProfileName(const CString& name) { m_strProfileName = name; }

 protected:
  friend void DialogOpenedCallback(CKLVDialog* pDialog);
  friend void DialogClosedCallback(CKLVDialog* pDialog);
  friend void RefreshCallback();
  friend void OutlookGoneCallback(BOOL bStop);

  // Copies a listed file of the server folder into the install folder's Temp folder and checks
  // the copy, so that what is used afterwards is what was checked. FALSE, logged and with
  // nothing left behind, when it cannot be copied or does not match.
  BOOL StageServerFile(CServerManifest& manifest, const CString& strFolder, const CString& strName,
                       CString& strStagedPath);
  // TRUE when the name is listed; otherwise the refusal is logged.
  BOOL CheckServerFileListed(CServerManifest& manifest, const CString& strName);
  // TRUE when the folder's file list is signed with the machine's key and every file it lists
  // matches; otherwise the reason is logged.
  BOOL CheckServerFolder(const CString& strFolder);

  // The single-instance decision: the process list as before, settled by an exclusive lock of
  // this edition in the Windows temporary folder, held until the program ends.
  BOOL TakeInstanceLock(const CString& strExeFile);
  void WriteLog(const CString& message);
  // The engine's worker. StopEngine answers FALSE while a worker that was told to stop has not
  // yet left.
  void StartEngine();
  BOOL StopEngine();
  // Asks the engine to leave without waiting for it; a window open on its worker closes
  // unanswered.
  void RequestEngineStop();
  // Pausing the engine around a window (FALSE, after saying so, when the worker did not park in
  // time and the window is not to open), letting it go on, asking it to begin its next cycle at
  // once, and the pass that cycle begins with.
  BOOL PauseEngine();
  void ContinueEngine();
  void RequestEngineRestart();
  void SetEngineStartPass(int nPass);
  // A command that uses the configuration's objects holds the engine's worker (at its next check
  // between messages) while it runs; FALSE, after saying so, when the worker did not get there
  // in time and the command is not to run.
  BOOL HoldEngine(CConfigZB* pConfig);
  void ReleaseEngine(CConfigZB* pConfig);
  // The "still busy" box of a command or window the worker did not make room for in time.
  void ShowEngineBusy();
  // The refresh that waited for the last hold or pause to end, once none is left.
  void PostDeferredRefresh();
  // TRUE, after bringing it forward and saying so, while a command window is still open.
  BOOL RefuseWhileCommandWindowOpen();
  // The hooks every configuration object the application makes gets.
  static void InstallConfigHooks(CConfigZB* pConfig);
  // An error box owned by Outlook's window: with the command's caption, or (none given) with
  // the window's title as its caption.
  void ShowCommandError(const CString& text, LPCTSTR pszCaption = NULL);
  // Whether the selection's folder is the role folder: the same folder in the same store.
  static BOOL IsRoleFolder(const CBinaryValue& entryID, const CBinaryValue& storeEntryID, const CMapiFolder& role);
  // The Management Rule that processes the one selected message, run at once over its folder
  // for every message no newer than it; FALSE, with the reason shown, when it could not run.
  BOOL AccelerateFoundRule(CKLVRule* pRule, CMapiFolder& folder, CMapiMessage& message);
  // The one-message clerk prompt on the message, owned by Outlook's window; with bDirect its
  // rule creation runs without the prompt. TRUE when a rule was created.
  BOOL PromptForRule(CMapiMessage& message, CMsgStore& store, BOOL bSentByMe, LPCTSTR pszHelpFile, BOOL bDirect);

  CStatusMessage m_Status;
  BOOL m_bAdminEdition;
  CFileSystem m_FileSystem;
  // The server update's own, since its check may run on the engine's worker while a window
  // uses the one above.
  CFileSystem m_ServerFiles;
  CString m_strInstallFolder;
  CString m_strWindowTitle;
  CString m_strMainID;
  CString m_strProfileName;
  // The last command window and the open ones: the engine's worker opens the clerk's prompt,
  // so both are kept under the lock.
  CCriticalSection m_DialogsLock;
  HWND m_hLastCommandWnd;
  // Read by the Outlook watcher thread and by windows the engine's worker opens.
  std::atomic<HWND> m_hOutlookWnd;
  CCommandWindow m_CommandWindow;
  CConfigZB* m_pConfig;
  CMapPtrToPtr m_OpenDialogs;
  CTime m_LastServerCheck;
  int m_nRefreshCount;
  // A refresh that came while a command held the engine; it runs once the command is done.
  BOOL m_bRefreshDeferred;
  NOTIFYICONDATA m_IconData;
  HANDLE m_hInstanceLock;
  // The watcher, kept so that the application can stop it and wait for it before it goes.
  CWinThread* m_pWatchThread;
  HANDLE m_hWatchStop;
};
