// The rich edit control ("RichEdit20A", also under the older name "RICHEDIT") of the headless
// desktop. It keeps its plain text as the window text and, beside it, every piece of RTF that
// was streamed into it, so that tests can read what a program put in. RTF is read for its text:
// paragraphs, tabs, escaped and hex characters; formatting and the font, colour and style
// tables are skipped. Streaming RTF out gives the one piece streamed in as it was (while the
// text is unchanged since), else the text as plain RTF.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "platform/win/WinWindows.h"

#define RICHEDIT_CLASSA "RichEdit20A"
#define RICHEDIT_CLASS10A "RICHEDIT"
#define RICHEDIT_CLASS RICHEDIT_CLASSA

#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define EM_GETTEXTRANGE (WM_USER + 75)

#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SFF_SELECTION 0x8000

typedef struct _charrange {
  LONG cpMin;
  LONG cpMax;
} CHARRANGE;

// Called to give (EM_STREAMIN) or take (EM_STREAMOUT) up to cb bytes; *pcb receives the count.
// A non-zero result stops the stream and is kept in dwError.
typedef DWORD(CALLBACK* EDITSTREAMCALLBACK)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);
typedef struct _editstream {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
} EDITSTREAM;

// Messages: WM_SETTEXT/WM_GETTEXT/WM_GETTEXTLENGTH, EM_SETSEL/EM_GETSEL and EM_EXSETSEL/
// EM_EXGETSEL (character positions; -1 as the end means the end of the text, a start of -1
// puts the caret at the end), EM_REPLACESEL, EM_SETREADONLY, EM_STREAMIN with SF_TEXT or SF_RTF
// (with SFF_SELECTION in place of the selection, else of the whole text; answers the number
// of characters read, the caret ends after them) and EM_STREAMOUT (answers the bytes given).

namespace platform {

// Registers the classes (what loading the rich edit library does); more calls do nothing.
void EnsureRichEditClasses();
// The RTF pieces streamed into a rich edit control of this process since its text was last
// set by other means, oldest first.
std::vector<std::string> RichEditStreamedRtf(HWND hwnd);
// The text of an RTF document as the control shows it.
std::string RtfToText(const std::string& rtf);

}  // namespace platform
