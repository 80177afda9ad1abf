// Message bodies into a rich-edit control through EM_STREAMIN.
#include "dialogs/framework/CRichEditStreamer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "corelib/CMapiMessage.h"

namespace {
const int kSourceNone = -1;
const int kSourceStream = 1;
const int kSourceBuffer = 2;

// The end of the group that opens at rtf[nOpen] ('{'): the index of its closing brace, or the
// text's length when it never closes. Escaped braces and \bin data do not count.
int FindGroupEnd(const CString& rtf, int nOpen) {
  const int nLength = rtf.GetLength();
  int nDepth = 0;
  for (int i = nOpen; i < nLength; ++i) {
    const char c = rtf[i];
    if (c == '\\') {
      if (i + 4 < nLength && rtf.Mid(i + 1, 3) == "bin" && isdigit(static_cast<unsigned char>(rtf[i + 4]))) {
        int nEnd = i + 4;
        long nBytes = 0;
        while (nEnd < nLength && isdigit(static_cast<unsigned char>(rtf[nEnd])) && nBytes < nLength)
          nBytes = nBytes * 10 + (rtf[nEnd++] - '0');
        if (nEnd < nLength && rtf[nEnd] == ' ') ++nEnd;
        i = nEnd + int(nBytes) - 1;
      } else {
        ++i;
      }
    } else if (c == '{') {
      ++nDepth;
    } else if (c == '}' && --nDepth == 0) {
      return i;
    }
  }
  return nLength;
}

// Whether the group opening at rtf[nOpen] starts with the control word (not a longer one).
BOOL GroupStartsWith(const CString& rtf, int nOpen, const char* pszWord) {
  const CString word = CString("\\") + pszWord;
  if (rtf.Mid(nOpen + 1, word.GetLength()) != word) return FALSE;
  const int nAfter = nOpen + 1 + word.GetLength();
  return nAfter >= rtf.GetLength() || !isalpha(static_cast<unsigned char>(rtf[nAfter]));
}

}  // namespace

CRichEditStreamer::CRichEditStreamer()
    : m_pWindow(NULL), m_nSourceKind(kSourceNone), m_pSource(NULL), m_bWithoutObjects(FALSE), m_nBufferPos(0) {}

CString CRichEditStreamer::RemoveEmbeddedObjects(const CString& rtf) {
  CString result;
  const int nLength = rtf.GetLength();
  int nCopied = 0;
  for (int i = 0; i < nLength; ++i) {
    if (rtf[i] == '\\') {
      ++i;  // an escaped brace or the first letter of a word
      continue;
    }
    if (rtf[i] != '{' || !GroupStartsWith(rtf, i, "object")) continue;
    result += rtf.Mid(nCopied, i - nCopied);
    const int nEnd = FindGroupEnd(rtf, i);
    // Only the object's stand-in picture or text is kept.
    for (int j = i + 1; j < nEnd; ++j) {
      if (rtf[j] == '\\') {
        ++j;
      } else if (rtf[j] == '{') {
        const int nInnerEnd = FindGroupEnd(rtf, j);
        if (GroupStartsWith(rtf, j, "result")) result += rtf.Mid(j, nInnerEnd + 1 - j);
        j = nInnerEnd;
      }
    }
    nCopied = nEnd + 1;
    i = nEnd;
  }
  if (nCopied < nLength) result += rtf.Mid(nCopied);
  return result;
}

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
  m_Status.ClearText();
  if (m_bWithoutObjects) {
    CString rtf;
    char chunk[4096];
    ULONG nRead = 0;
    do {
      if (!pStream->Read(chunk, sizeof(chunk), &nRead)) {
        m_Status.SetText(pStream->GetStatusText());
        return FALSE;
      }
      rtf += CString(chunk, int(nRead));
    } while (nRead > 0);
    m_Buffer = RemoveEmbeddedObjects(rtf);
    m_nBufferPos = 0;
    m_nSourceKind = kSourceBuffer;
  } else {
    m_nSourceKind = kSourceStream;
  }
  m_pSource = pStream;
  EDITSTREAM es = {};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(this);
  es.dwError = 0;
  es.pfnCallback = StreamCallback;
  m_pWindow->SendMessage(EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
  m_nSourceKind = kSourceNone;
  m_pSource = NULL;
  m_Buffer.Empty();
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
  if (pThis && pThis->m_nSourceKind == kSourceBuffer) {
    const int nGiven = std::min(int(cb), pThis->m_Buffer.GetLength() - pThis->m_nBufferPos);
    memcpy(pbBuffer, LPCTSTR(pThis->m_Buffer) + pThis->m_nBufferPos, size_t(nGiven));
    pThis->m_nBufferPos += nGiven;
    if (pcb) *pcb = LONG(nGiven);
    return 0;
  }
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
