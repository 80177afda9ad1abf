// Tests of the rich-edit pieces: RTF streamed from a stream into a control, replacing or after
// its text, a stream that fails part-way, embedded objects left out, the holder's Clear, and the
// image list's creation and bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/framework/CBitmapImageList.h"
#include "dialogs/framework/CKLVRichEditCtrl.h"
#include "dialogs/framework/CRichEditStreamer.h"
#include "platform/mfc/CRichEditCtrl.h"
#include "platform/mfc/CWinApp.h"
#include "tests/support/TestResources.h"
#include "tests/support/TestRoot.h"

namespace {

// A stream over fixed bytes that fails with a read fault after failAfter reads (0: never).
class BytesStream : public IStream {
 public:
  BytesStream(std::string bytes, int failAfter) : m_bytes(std::move(bytes)), m_failAfter(failAfter) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (m_failAfter && ++m_reads > m_failAfter) return STG_E_READFAULT;
    size_t n = std::min({size_t(cb), size_t(5), m_bytes.size() - m_at});
    std::memcpy(pv, m_bytes.data() + m_at, n);
    m_at += n;
    if (pcbRead) *pcbRead = ULONG(n);
    return S_OK;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

 private:
  std::string m_bytes;
  size_t m_at = 0;
  int m_failAfter;
  int m_reads = 0;
  ULONG m_refs = 1;
};

std::string TextOf(CWnd& edit) {
  CString text;
  edit.GetWindowText(text);
  return std::string(text);
}

TEST(CRichEditStreamerTest, StreamsRtfInPlaceOrAfterAndReportsAStreamCutShort) {
  zbtest::ScopedTestRoot root;
  ASSERT_TRUE(AfxInitRichEdit());
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, "STATIC", "Message", WS_POPUP, 0, 0, 300, 200, NULL, NULL));
  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, RECT{0, 0, 300, 200}, &parent, 1300));
  edit.SetWindowText("old text");

  CRichEditStreamer streamer;
  CStream first;
  first.Attach(new BytesStream("{\\rtf1 First body\\par}", 0));
  EXPECT_FALSE(streamer.StreamInFromStream(&first, FALSE));  // no window yet

  streamer.m_pWindow = &edit;
  CStream again;
  again.Attach(new BytesStream("{\\rtf1 First body\\par}", 0));
  EXPECT_TRUE(streamer.StreamInFromStream(&again, FALSE));
  EXPECT_EQ("First body\r\n", TextOf(edit));

  CStream second;
  second.Attach(new BytesStream("{\\rtf1 Second}", 0));
  EXPECT_TRUE(streamer.StreamInFromStream(&second, TRUE));
  EXPECT_EQ("First body\r\nSecond", TextOf(edit));

  // Cut short after two reads: FALSE with the stream's message; what came stays.
  CStream failing;
  failing.Attach(new BytesStream("{\\rtf1 Third body}", 2));
  EXPECT_FALSE(streamer.StreamInFromStream(&failing, TRUE));
  EXPECT_NE(-1, streamer.m_Status.GetText().Find("Could not read"));
  EXPECT_EQ(0, TextOf(edit).find("First body\r\nSecond"));

  CKLVRichEditCtrl holder;
  holder.Clear();  // no window: nothing
  holder.m_pWindow = &edit;
  holder.Clear();
  EXPECT_EQ("", TextOf(edit));
  parent.DestroyWindow();
}

TEST(CRichEditStreamerTest, EmbeddedObjectsGiveWayToTheirStandIns) {
  const struct {
    const char* rtf;
    const char* kept;
  } cases[] = {
      {"{\\rtf1 a{\\object\\objemb{\\*\\objclass Package}{\\*\\objdata 01{}05}{\\result{\\pict 0a}shown}}b}",
       "{\\rtf1 a{\\result{\\pict 0a}shown}b}"},
      {"{\\rtf1 x{\\object{\\*\\objdata \\bin3 }{}}}y}", "{\\rtf1 xy}"},  // braces inside \bin data
      {"{\\rtf1 \\{\\object\\} {\\objectx keep}}", "{\\rtf1 \\{\\object\\} {\\objectx keep}}"},
      {"{\\rtf1 cut{\\object{\\*\\objdata 00", "{\\rtf1 cut"},  // never closes
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(CRichEditStreamer::RemoveEmbeddedObjects(c.rtf)), c.kept) << c.rtf;

  zbtest::ScopedTestRoot root;
  ASSERT_TRUE(AfxInitRichEdit());
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, "STATIC", "Message", WS_POPUP, 0, 0, 300, 200, NULL, NULL));
  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, RECT{0, 0, 300, 200}, &parent, 1300));
  CRichEditStreamer streamer;
  streamer.m_pWindow = &edit;
  streamer.m_bWithoutObjects = TRUE;
  CStream body;
  body.Attach(new BytesStream(cases[0].rtf, 0));
  EXPECT_TRUE(streamer.StreamInFromStream(&body, FALSE));
  EXPECT_EQ(platform::RichEditStreamedRtf(edit.GetSafeHwnd()), std::vector<std::string>{cases[0].kept});
  EXPECT_EQ("ashownb", TextOf(edit));
  parent.DestroyWindow();
}

TEST(CBitmapImageListTest, CreatedOnceAndFilledFromTheResources) {
  zbtest::ScopedTestRoot root;
  zbtest::AddTestResources("BITMAP 10201 16 16\nBITMAP 10202 16 16\n");
  CBitmapImageList images;
  int nIndex = -1;
  EXPECT_TRUE(images.Create(16, 16));
  HIMAGELIST hFirst = images.GetSafeHandle();
  EXPECT_TRUE(images.Create(16, 16));
  EXPECT_EQ(hFirst, images.GetSafeHandle());
  EXPECT_TRUE(images.AddBitmap(10201, &nIndex));
  EXPECT_EQ(0, nIndex);
  EXPECT_TRUE(images.AddBitmap(10202, &nIndex));
  EXPECT_EQ(1, nIndex);
  EXPECT_FALSE(images.AddBitmap(10299, &nIndex));
  EXPECT_EQ(0, images.m_Status.GetText().Find("Could not load a bitmap from the resources.\n"));
  EXPECT_EQ(1, nIndex);
}

}  // namespace
