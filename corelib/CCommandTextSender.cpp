#include "corelib/CCommandTextSender.h"

#include <algorithm>
#include <atomic>

#include "corelib/CFileLock.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinThreads.h"
#include "platform/win/WinTime.h"
#include "platform/win/WinWindows.h"

namespace {

const char kLockName[] = "ZB - Commands.lck";
// How often the title is looked at while the last text waits to be read.
const DWORD kPollMillis = 5;
// The least a bounded write of the title is given, so that a tray program that is not busy
// takes it even when the turn came at the end of the time.
const DWORD kLeastWriteMillis = 250;

// Whether this process has logged that the lock file cannot be made, since a lock was last made.
std::atomic<bool> g_bToldNoLock{false};

CString TitleOf(HWND hWnd) {
  CString title;
  int nLength = ::GetWindowTextLengthA(hWnd);
  if (nLength > 0) {
    ::GetWindowTextA(hWnd, title.GetBuffer(nLength + 1), nLength + 1);
    title.ReleaseBuffer();
  }
  return title;
}

// One log line from a status text of several lines.
CString OneLine(CString text) {
  text.Replace("\r\n", "\n");
  text.Trim();
  text.Replace("\n", " ");
  while (text.Replace("  ", " ")) {
  }
  return text;
}

}  // namespace

CCommandTextSender::Result CCommandTextSender::Send(HWND hWnd, const CString& strPlainTitle, const CString& strText,
                                                    const CString& strInstallFolder, DWORD dwMillis, DWORD dwFlags,
                                                    CString* pstrToLog) {
  const DWORD dwStart = ::GetTickCount();
  CFileLock turn;
  if (!strInstallFolder.IsEmpty()) {
    if (turn.Lock(strInstallFolder + kLockName, dwMillis)) {
      g_bToldNoLock = false;
    } else if (turn.IsHeldElsewhere()) {
      return kBusy;
    } else {
      // Without the lock file (a folder the user may not write, a folder of its name) no text
      // would ever go: they take turns by the title alone, as before there was a lock.
      if (pstrToLog && !g_bToldNoLock.exchange(true))
        *pstrToLog = OneLine(turn.m_Status.GetText()) + " Commands are sent without it.";
    }
  }
  for (;;) {
    if (!::IsWindow(hWnd)) return kWindowGone;
    if (TitleOf(hWnd) == strPlainTitle) break;
    if (::GetTickCount() - dwStart >= dwMillis) {
      // A text whose sender ended between writing and posting would keep every later sender
      // out: one more WM_USER has it read, or finds the plain title and does nothing.
      ::PostMessageA(hWnd, WM_USER, 0, 0);
      return kBusy;
    }
    ::Sleep(kPollMillis);
  }
  if (dwFlags & kWithinTime) {
    // SetWindowText and SendMessage would wait as long as the tray program's thread is busy.
    auto timeLeft = [&] {
      const DWORD dwElapsed = ::GetTickCount() - dwStart;
      return std::max(dwElapsed >= dwMillis ? 0 : dwMillis - dwElapsed, kLeastWriteMillis);
    };
    DWORD_PTR nResult = 0;
    if (!::SendMessageTimeoutA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(strText)),
                               SMTO_NORMAL, timeLeft(), &nResult)) {
      if (::GetLastError() != ERROR_TIMEOUT) return kWindowGone;
      // Not taken in time, the text was withdrawn; had the thread just taken it, this has it read.
      ::PostMessageA(hWnd, WM_USER, 0, 0);
      return kBusy;
    }
    if (!nResult) return kWindowGone;
    if (dwFlags & kSendUserMessage) {
      // A WM_USER withdrawn would leave the text unread in the title: a posted one reads it.
      if (!::SendMessageTimeoutA(hWnd, WM_USER, 0, 0, SMTO_NORMAL, timeLeft(), &nResult))
        ::PostMessageA(hWnd, WM_USER, 0, 0);
      return kPosted;
    }
  } else {
    if (!::SetWindowTextA(hWnd, strText)) return kWindowGone;
    if (dwFlags & kSendUserMessage) {
      ::SendMessageA(hWnd, WM_USER, 0, 0);
      return kPosted;
    }
  }
  return ::PostMessageA(hWnd, WM_USER, 0, 0) ? kPosted : kWindowGone;
}

HANDLE CCommandTextSender::OpenNothingWaitingEvent() {
  // Event names reach the whole session: the process's own number keeps this one its own.
  CString strName;
  strName.Format("ZB Command Texts Sent %lu", (unsigned long)::GetCurrentProcessId());
  return ::CreateEventA(NULL, TRUE, TRUE, strName);
}
