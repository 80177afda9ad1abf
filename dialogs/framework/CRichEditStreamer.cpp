// Message bodies into a rich-edit control through EM_STREAMIN.
#include "dialogs/framework/CRichEditStreamer.h"

#include "corelib/CMapiMessage.h"

namespace {
const int kSourceNone = -1;
const int kSourceStream = 1;
}  // namespace

CRichEditStreamer::CRichEditStreamer() : m_pWindow(NULL), m_nSourceKind(kSourceNone), m_pSource(NULL) {}

BOOL CRichEditStreamer::LoadMessageBody(CMapiMessage* pMessage, BOOL bAppend, BOOL bOpenArgument) {
  if (!pMessage) return FALSE;
  CStream compressed;
  CStream rtf;
  BOOL bNotFound = FALSE;
  if (pMessage->OpenRtfStream(compressed, FALSE, &bNotFound, bOpenArgument)) {
    if (pMessage->WrapRtfStream(compressed, rtf, FALSE)) return StreamInFromStream(&rtf, bAppend);
  } else if (bNotFound) {
    // No RTF body: the plain text replaces the whole content, appending or not.
    CString body;
    if (pMessage->GetBodyText(body)) {
      if (m_pWindow && m_pWindow->m_hWnd) m_pWindow->SetWindowText(body);
      return TRUE;
    }
  }
  m_Status.SetText(pMessage->GetStatusText());
  return FALSE;
}

BOOL CRichEditStreamer::StreamInFromStream(CStream* pStream, BOOL bAppend) {
  if (!m_pWindow || !m_pWindow->m_hWnd || !pStream) return FALSE;
  WPARAM format = SF_RTF;
  if (bAppend) {
    MoveToEnd();
    format |= SFF_SELECTION;
  }
  m_nSourceKind = kSourceStream;
  m_pSource = pStream;
  m_Status.ClearText();
  EDITSTREAM es = {};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(this);
  es.dwError = 0;
  es.pfnCallback = StreamCallback;
  m_pWindow->SendMessage(EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
  m_nSourceKind = kSourceNone;
  m_pSource = NULL;
  // A body cut short by a failed read is not shown as if it were whole.
  return es.dwError == 0 && m_Status.GetText().IsEmpty();
}

void CRichEditStreamer::MoveToEnd() {
  if (!m_pWindow || !m_pWindow->m_hWnd) return;
  LPARAM nLength = m_pWindow->SendMessage(WM_GETTEXTLENGTH);
  m_pWindow->SendMessage(EM_SETSEL, WPARAM(nLength), nLength);
}

DWORD CALLBACK CRichEditStreamer::StreamCallback(DWORD_PTR dwCookie, LPBYTE pbBuffer, LONG cb, LONG* pcb) {
  CRichEditStreamer* pThis = reinterpret_cast<CRichEditStreamer*>(dwCookie);
  if (pcb) *pcb = 0;
  if (!pThis || pThis->m_nSourceKind != kSourceStream || !pThis->m_pSource) return 1;
  ULONG nRead = 0;
  if (!pThis->m_pSource->Read(pbBuffer, ULONG(cb), &nRead)) {
    pThis->m_Status.ClearText();
    pThis->m_Status.AddLine(pThis->m_pSource->GetStatusText(), TRUE);
    return 1;
  }
  if (pcb) *pcb = LONG(nRead);
  return 0;
}
