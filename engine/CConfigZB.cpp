// Construction of the profile configuration and the general operations log.
#include "engine/CConfigZB.h"

#include "corelib/CDateTimeFormat.h"
#include "corelib/CRegistryKey.h"
#include "rules/CCodeGenerator.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"

IMPLEMENT_DYNCREATE(CConfigZB, CObject)

namespace {

const char kLogFileName[] = "ZB - General Operations.log";
const DWORD kLogLimit = 102400;
const DWORD kDebugLogLimit = 307200;

// Appends the text at the end of the file, creating it; other writers may append meanwhile.
BOOL AppendToFile(const CString& path, const CString& text) {
  HANDLE file = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  ::SetFilePointer(file, 0, NULL, FILE_END);
  DWORD written = 0;
  BOOL ok = ::WriteFile(file, (LPCTSTR)text, DWORD(text.GetLength()), &written, NULL);
  ::CloseHandle(file);
  return ok && written == DWORD(text.GetLength());
}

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
    path = GetLogFileName();
    CFileFind find;
    if (find.FindFile(path) ) {
      find.FindNextFile();
      CTime written;
      DWORD limit = IsAnyDebugOn() ? kDebugLogLimit : kLogLimit;
      if (find.GetLength() > limit) {
        ::DeleteFileA(path);
      } else if (find.GetLastWriteTime(written) && written.GetDay() != CTime::GetCurrentTime().GetDay()) {
        ::DeleteFileA(path);
      }
      find.Close();
    }
  }

  CString line = FormatDateTime(CTime::GetCurrentTime()) + ": ";
  if (m_General.bDebugGeneral) line += m_strInstanceTag + " : " + m_strProfileName + " : ";
  line += text + "\r\n";
  AppendToFile(path, line);
}

void CConfigZB::LogStatusText(const CString& prefix) {
  CString text = m_Status.GetText();
  WriteLog(prefix.IsEmpty() ? text : prefix + ": " + text);
}
