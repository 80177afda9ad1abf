// The sending side of the tray program's command protocol: the command text is written into
// the title of the tray program's window, then WM_USER is posted, and the tray program reads
// its title and puts the plain title back. Senders take turns, so that no text is written over
// another before it was read: one at a time per tray program, in any program (a lock file in
// the install folder), and each only once the window's title is the plain title again.
#pragma once

#include "platform/mfc/Afx.h"

class CCommandTextSender {
 public:
  enum Result {
    kPosted,      // the text is in the title and WM_USER posted (or sent)
    kWindowGone,  // the window is no more, or the post failed
    kBusy         // the turn, the window's taking of the last text or of this one did not come in time
  };

  enum Flags {
    kSendUserMessage = 1,  // WM_USER is sent and waited for rather than posted
    // The whole of it, the writing of the title and a sent WM_USER too, within dwMillis: for a
    // thread the user waits on, whose wait must not last as long as the tray program is busy.
    kWithinTime = 2
  };

  // Waits at most dwMillis for the turn and for the title to be strPlainTitle (dwFlags: Flags).
  // When the lock file of the turns cannot be opened or made at all, the text goes without it,
  // taking turns by the title alone; the first time in the process (and again after a lock was
  // made), *pstrToLog gets a line that says so.
  static Result Send(HWND hWnd, const CString& strPlainTitle, const CString& strText, const CString& strInstallFolder,
                     DWORD dwMillis, DWORD dwFlags = 0, CString* pstrToLog = NULL);

  // The event of this process that is set while none of the client extension's texts waits
  // to be sent: the add-in sends after them. Made (set) when the extension has not yet made it.
  static HANDLE OpenNothingWaitingEvent();
};
