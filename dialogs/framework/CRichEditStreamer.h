// Shows a message body in a rich-edit control: the compressed RTF body decompressed and
// streamed in as RTF, or the plain body when the message has no RTF one.
#pragma once

#include "corelib/CStatusMessage.h"
#include "corelib/CStream.h"
#include "platform/mfc/CWnd.h"
#include "platform/win/WinRichEdit.h"

class CMapiMessage;

class CRichEditStreamer {
 public:
  CRichEditStreamer();

  // Shows the message's body, after the current text with bAppend (an RTF body only). The
  // open argument is handed to the opening of the RTF body.
  BOOL LoadMessageBody(CMapiMessage* pMessage, BOOL bAppend, BOOL bOpenArgument);
  // Streams RTF from the stream into the window, at its end with bAppend, else in place of
  // its text. FALSE when there is no window or the stream could not be read to its end (the
  // window keeps what came before the failure).
  BOOL StreamInFromStream(CStream* pStream, BOOL bAppend);
  // Puts the caret after the last character.
  void MoveToEnd();
  // The RTF without its embedded objects: each {\object ...} group gives way to the picture
  // or text that stands for it (its \result group), so nothing a sender embedded is created.
  static CString RemoveEmbeddedObjects(const CString& rtf);

  static DWORD CALLBACK StreamCallback(DWORD_PTR dwCookie, LPBYTE pbBuffer, LONG cb, LONG* pcb);

  CStatusMessage m_Status;
  CWnd* m_pWindow;
  int m_nSourceKind;
  CStream* m_pSource;
  CStream m_Stream;
  // Set by windows that preview mail from outside: RTF is read whole and streamed in without
  // its embedded objects.
  BOOL m_bWithoutObjects;

 private:
  // The RTF being streamed from memory, and how much of it was given.
  CString m_Buffer;
  int m_nBufferPos;
};
