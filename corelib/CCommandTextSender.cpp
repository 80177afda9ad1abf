#include "corelib/CCommandTextSender.h"

#include "corelib/CFileLock.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinThreads.h"
#include "platform/win/WinTime.h"
#include "platform/win/WinWindows.h"

namespace {

const char kLockName[] = "ZB - Commands.lck";
// How often the title is looked at while the last text waits to be read.
const DWORD kPollMillis = 5;

CString TitleOf(HWND hWnd) {
  CString title;
  int nLength = ::GetWindowTextLengthA(hWnd);
  if (nLength > 0) {
    ::GetWindowTextA(hWnd, title.GetBuffer(nLength + 1), nLength + 1);
    title.ReleaseBuffer();
  }
  return title;
}

}  // namespace

CCommandTextSender::Result CCommandTextSender::Send(HWND hWnd, const CString& strPlainTitle, const CString& strText,
                                                    const CString& strInstallFolder, DWORD dwMillis,
                                                    BOOL bSynchronous) {
  const DWORD dwStart = ::GetTickCount();
  CFileLock turn;
  if (!strInstallFolder.IsEmpty() && !turn.Lock(strInstallFolder + kLockName, dwMillis)) return kBusy;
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
  if (!::SetWindowTextA(hWnd, strText)) return kWindowGone;
  if (bSynchronous) {
    ::SendMessageA(hWnd, WM_USER, 0, 0);
    return kPosted;
  }
  return ::PostMessageA(hWnd, WM_USER, 0, 0) ? kPosted : kWindowGone;
}

HANDLE CCommandTextSender::OpenNothingWaitingEvent() {
  // Event names reach the whole session: the process's own number keeps this one its own.
  CString strName;
  strName.Format("ZB Command Texts Sent %lu", (unsigned long)::GetCurrentProcessId());
  return ::CreateEventA(NULL, TRUE, TRUE, strName);
}
