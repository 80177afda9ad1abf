// The rich edit control: RTF streamed in shows its text and is kept as it came; streams that
// stop with an error; text and RTF streamed out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/CRichEditCtrl.h"
#include "platform/mfc/CWinApp.h"
#include "support/TestRoot.h"

namespace {

struct Source {
  std::string bytes;
  size_t at = 0;
  size_t chunk = 7;  // small reads, so that a document arrives in several calls
  DWORD failAfter = 0;
  DWORD calls = 0;
};

DWORD CALLBACK ReadSource(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
  auto* s = reinterpret_cast<Source*>(cookie);
  if (s->failAfter && ++s->calls > s->failAfter) return 0x80004005;
  size_t n = std::min({s->chunk, size_t(cb), s->bytes.size() - s->at});
  std::memcpy(buffer, s->bytes.data() + s->at, n);
  s->at += n;
  *pcb = LONG(n);
  return 0;
}

DWORD CALLBACK WriteSink(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<char*>(buffer), size_t(cb));
  *pcb = cb;
  return 0;
}

long StreamIn(CRichEditCtrl& edit, int format, Source& source, DWORD* error = nullptr) {
  EDITSTREAM es{DWORD_PTR(&source), 0, ReadSource};
  long n = edit.StreamIn(format, es);
  if (error) *error = es.dwError;
  return n;
}

std::string StreamOut(CRichEditCtrl& edit, int format) {
  std::string out;
  EDITSTREAM es{DWORD_PTR(&out), 0, WriteSink};
  edit.StreamOut(format, es);
  return out;
}

const char kBody[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}"
    "{\\*\\generator Mailer;}\\f0\\fs20 Dear Ann,\\par\r\n\\cf1 caf\\'e9 \\{open\\}\\tab done\\par}";

TEST(CRichEditCtrlTest, StreamedRtfShowsItsTextAndIsKeptAsItCame) {
  zbtest::ScopedTestRoot root;
  ASSERT_TRUE(AfxInitRichEdit());
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, "STATIC", "Message", WS_POPUP, 0, 0, 300, 200, NULL, NULL));
  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, RECT{0, 0, 300, 200}, &parent, 1300));

  Source body{kBody};
  const std::string text = "Dear Ann,\r\ncaf\xe9 {open}\tdone\r\n";
  EXPECT_EQ(StreamIn(edit, SF_RTF, body), long(text.size()));
  CString shown;
  edit.GetWindowText(shown);
  EXPECT_EQ(std::string(shown), text);
  EXPECT_EQ(StreamOut(edit, SF_RTF), kBody);
  EXPECT_EQ(StreamOut(edit, SF_TEXT), text);

  // Into the selection at the end, as a second message body is added.
  edit.SetSel(-1, -1);
  Source more{"{\\rtf1 P.S.}"};
  StreamIn(edit, SF_RTF | SFF_SELECTION, more);
  EXPECT_EQ(edit.GetTextLength(), long(text.size() + 4));
  long start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, edit.GetTextLength());
  EXPECT_EQ(platform::RichEditStreamedRtf(edit.m_hWnd), (std::vector<std::string>{kBody, "{\\rtf1 P.S.}"}));
  EXPECT_EQ(StreamOut(edit, SF_RTF).substr(0, 12), "{\\rtf1\\ansi ");

  // A source that fails stops the stream with its error; setting the text forgets the RTF.
  Source failing{"{\\rtf1 Dear Ann,\\par second}"};
  failing.failAfter = 2;  // two reads of 7 bytes: "{\\rtf1 Dear An"
  DWORD error = 0;
  edit.SetSel(0, -1);
  EXPECT_EQ(StreamIn(edit, SF_RTF | SFF_SELECTION, failing, &error), 7);
  EXPECT_EQ(error, DWORD(0x80004005));
  edit.SetWindowText("plain");
  EXPECT_TRUE(platform::RichEditStreamedRtf(edit.m_hWnd).empty());
  EXPECT_EQ(StreamOut(edit, SF_RTF), "{\\rtf1\\ansi plain}");
  parent.DestroyWindow();
}

}  // namespace
