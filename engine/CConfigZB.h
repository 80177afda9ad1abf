// The configuration and engine object of one mail profile: its settings, its data folder, the
// engine's control flags, the hooks into the application, and the general operations log
// that every part of the tray program writes through it.
#pragma once

#include "corelib/CFileSystem.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"

// Hooks through which the engine calls back into the application.
typedef void (*CONFIG_CYCLE_HOOK)();
typedef void (*CONFIG_SHOW_MESSAGE_HOOK)(const CString& text);

class CConfigZB : public CObject {
  DECLARE_DYNCREATE(CConfigZB)

 public:
  CConfigZB();
  ~CConfigZB() override;

  // Appends one line (date and time, ": ", the message with every line break as "; ") to the
  // general operations log, or to pszFile when given. The log is started afresh when it has
  // grown past its limit or was last written on another day of the month. Never fails its
  // caller: a line that cannot be written is lost.
  void WriteLog(const CString& message, LPCTSTR pszFile = NULL);
  // WriteLog of prefix + ": " + the status text, or of the status text alone.
  void LogStatusText(const CString& prefix);

  CString GetLogFileName() const;
  // Whether any DEBUG setting is on; the log may then grow to its larger limit.
  BOOL IsAnyDebugOn() const;

  CStatusMessage m_Status;
  CTime m_CreationTime;
  CString m_strProfileName;
  CString m_strInstanceTag;
  // Ends in "\" unless empty.
  CString m_strDataFolder;
  // Every data-file and log operation goes through it.
  CFileSystem m_FileSystem;

  // Engine control flags: single 32-bit values, each written by one thread, polled by another.
  volatile LONG m_bStopRequested;
  volatile LONG m_bExited;
  volatile LONG m_bUserStopped;
  volatile LONG m_bPauseRequested;
  volatile LONG m_bWaiting;

  CONFIG_CYCLE_HOOK m_pfnCycleHook;
  CONFIG_SHOW_MESSAGE_HOOK m_pfnShowMessageHook;

  struct GeneralSettings {
    BOOL bDebugGeneral;
    BOOL bDebugRulesProcess;
    BOOL bDebugRulesCheck;
    BOOL bDebugMonthly;
    BOOL bDebugClerk;
  } m_General;

  void SetDefaults();

 private:
  // Serialises the log's size check and append between the threads of the program.
  CCriticalSection m_LogLock;
};
