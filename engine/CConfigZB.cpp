// Construction of the profile configuration and the general operations log.
#include "engine/CConfigZB.h"

#include "corelib/CDateTimeFormat.h"
#include "corelib/CRegistryKey.h"
#include "rules/CCodeGenerator.h"

IMPLEMENT_DYNCREATE(CConfigZB, CObject)

namespace {

const char kLogFileName[] = "ZB - General Operations.log";
const DWORD kLogLimit = 102400;
const DWORD kDebugLogLimit = 307200;

}  // namespace

CConfigZB::CConfigZB()
    : m_bStopRequested(0),
      m_bExited(1),
      m_bUserStopped(0),
      m_bPauseRequested(0),
      m_bWaiting(0),
      m_pfnCycleHook(NULL),
      m_pfnShowMessageHook(NULL) {
  m_CreationTime = CTime::GetCurrentTime();
  m_strInstanceTag = CCodeGenerator().MakeRandomString(4);
  m_strDataFolder = CRegistryKey::GetAppPath("Kelvanta");
  SetDefaults();
}

CConfigZB::~CConfigZB() = default;

void CConfigZB::SetDefaults() {
  m_General.bDebugGeneral = FALSE;
  m_General.bDebugRulesProcess = FALSE;
  m_General.bDebugRulesCheck = FALSE;
  m_General.bDebugMonthly = FALSE;
  m_General.bDebugClerk = FALSE;
}

CString CConfigZB::GetLogFileName() const { return m_strDataFolder + kLogFileName; }

BOOL CConfigZB::IsAnyDebugOn() const {
  return m_General.bDebugGeneral || m_General.bDebugRulesProcess || m_General.bDebugRulesCheck ||
         m_General.bDebugMonthly || m_General.bDebugClerk;
}

void CConfigZB::WriteLog(const CString& message, LPCTSTR pszFile) {
  CString text = message;
  text.Replace("\n", "; ");

  CSingleLock lock(&m_LogLock, TRUE);
  CString path;
  if (pszFile) {
    path = pszFile;
  } else {
    // Started afresh when too large or last written on another day of the month; a missing
    // or unreadable log skips the checks.
    path = GetLogFileName();
    DWORD dwSize = 0;
    CTime written;
    if (m_FileSystem.QueryFileSize(path, dwSize) && dwSize > (IsAnyDebugOn() ? kDebugLogLimit : kLogLimit))
      m_FileSystem.RemoveFile(path);
    else if (m_FileSystem.QueryFileTime(path, written) && written.GetDay() != CTime::GetCurrentTime().GetDay())
      m_FileSystem.RemoveFile(path);
  }

  CString line = FormatDateTime(CTime::GetCurrentTime()) + ": ";
  if (m_General.bDebugGeneral) line += m_strInstanceTag + " : " + m_strProfileName + " : ";
  CStringArray lines;
  lines.Add(line + text);
  m_FileSystem.WriteLines(path, lines, FALSE);
}

void CConfigZB::LogStatusText(const CString& prefix) {
  CString text = m_Status.GetText();
  WriteLog(prefix.IsEmpty() ? text : prefix + ": " + text);
}
