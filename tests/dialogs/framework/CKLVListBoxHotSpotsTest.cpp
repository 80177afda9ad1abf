// Tests of the hot-spot list box: a rule-like description drawn with its links as the recorded
// drawing and a picture of the window show them, the hand cursor and selection over a line's
// recorded hot spot, and the click that calls the window back while it is busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/framework/CExtraStringArray.h"
#include "rules/CKLVRuleCondition.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"
#include "platform/win/ControlPaint.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/PictureCanvas.h"
#include "tests/support/TestPng.h"
#include "tests/support/TestResources.h"

namespace {

const char kTemplates[] = R"(
DIALOG 10220
  CAPTION "Rule"
  SIZE 0 0 300 200
  CONTROL 1401 LISTBOX "" 5 5 290 150 LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY
  CONTROL 1 BUTTON "OK" 180 180 50 14 BS_DEFPUSHBUTTON
  CONTROL 2 BUTTON "Cancel" 240 180 50 14
END
CURSOR 10170 12 5
)";

struct Click {
  int item;
  DWORD_PTR data;
  int busy;
};
std::vector<Click> g_clicks;
CKLVDialog* g_window = nullptr;

int RecordClick(int nItem, DWORD_PTR dwData) {
  g_clicks.push_back({nItem, dwData, g_window ? g_window->m_bBusy : -1});
  return 0;
}

class CKLVListBoxHotSpotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::AddTestResources(kTemplates);
    g_clicks.clear();
    m_window.reset(new CKLVDialog(10220, NULL));
    g_window = m_window.get();
    m_window->BindControl(BIND_HOTSPOTS, 1401, &m_pHotSpots);
    ASSERT_TRUE(m_window->CreateModeless());
    ASSERT_EQ(&m_window->m_HotSpots, m_pHotSpots);
    m_pHotSpots->m_pfnClick = RecordClick;
    m_hHand = ::LoadCursorA(NULL, MAKEINTRESOURCE(10170));
    m_pHotSpots->m_hHotCursor = m_hHand;
  }
  void TearDown() override {
    g_window = nullptr;
    if (m_window->m_hWnd) m_window->DestroyWindow();
  }

  void AddLine(CObject* pData) {
    int n = m_pHotSpots->AddString("line");
    m_pHotSpots->SetItemData(n, reinterpret_cast<DWORD_PTR>(pData));
  }
  // The drawing of item n, from the list box's draw log.
  std::vector<platform::DrawRecord> Drawn(int n) {
    int height = int(m_pHotSpots->SendMessage(LB_GETITEMHEIGHT, 0, 0));
    std::vector<platform::DrawRecord> out;
    for (const auto& r : platform::DrawLog(m_pHotSpots->m_hWnd))
      if (r.op == "DrawText" && r.rect.top == n * height) out.push_back(r);
    return out;
  }
  void Paint() {
    platform::ClearDrawLog(m_pHotSpots->m_hWnd);
    m_pHotSpots->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  LPARAM PointIn(int item, int x) {
    int height = int(m_pHotSpots->SendMessage(LB_GETITEMHEIGHT, 0, 0));
    return MAKELPARAM(x, item * height + height / 2);
  }
  void MoveTo(int item, int x) { m_pHotSpots->SendMessage(WM_MOUSEMOVE, 0, PointIn(item, x)); }
  void Press(int item, int x) { m_pHotSpots->SendMessage(WM_LBUTTONDOWN, 1, PointIn(item, x)); }

  zbtest::ScopedTestRoot m_root;
  std::unique_ptr<CKLVDialog> m_window;
  CKLVListBoxHotSpots* m_pHotSpots = nullptr;
  HCURSOR m_hHand = NULL;
};

std::string Texts(const std::vector<platform::DrawRecord>& records) {
  std::string out;
  for (const auto& r : records) out += "[" + r.text + (r.underline ? "_" : "") + "]";
  return out;
}

TEST_F(CKLVListBoxHotSpotsTest, ConditionLinesDrawTheirHotSpotsAsLinksWithTheirJoiningWords) {
  CKLVRuleCondition first, second, exception;
  for (CKLVRuleCondition* c : {&first, &second, &exception}) c->SetType(4, NULL, "");
  first.m_bFirstInList = TRUE;
  exception.m_bException = TRUE;
  CExtraStringArray extras;
  AddLine(&first);
  AddLine(&second);
  AddLine(&exception);
  AddLine(extras.AddString("where the message is $old$"));
  Paint();

  std::vector<platform::DrawRecord> line = Drawn(0);
  ASSERT_EQ(3u, line.size());
  EXPECT_EQ("[with ][specific words_][ in the subject]", Texts(line));
  EXPECT_EQ(RGB(0, 0, 0), line[0].textColor);
  EXPECT_EQ(RGB(255, 0, 0), line[1].textColor);  // the words are missing: red
  EXPECT_EQ(RGB(255, 255, 255), line[1].bkColor);
  EXPECT_LT(line[0].rect.left, line[1].rect.left);  // each segment starts where the one before ended
  EXPECT_EQ("[     and with ][specific words_][ in the subject]", Texts(Drawn(1)));
  EXPECT_EQ("[     or with ][specific words_][ in the subject]", Texts(Drawn(2)));
  EXPECT_EQ("[where the message is old]", Texts(Drawn(3)));

  first.m_strWords = "urgent";
  ASSERT_TRUE(first.IsComplete());
  Paint();
  EXPECT_EQ(RGB(0, 0, 255), Drawn(0)[1].textColor);
}

TEST_F(CKLVListBoxHotSpotsTest, APictureShowsTheWordsWithTheirLinksAndNoMarkers) {
  CExtraStringArray extras;
  AddLine(extras.AddString("move to %Archive% after %30 days%"));
  AddLine(extras.AddString("where the message is $old$"));
  const std::string path = (m_root.Path() / "rule.png").string();
  ASSERT_TRUE(platform::Desktop::SaveWindowPicture(m_window->m_hWnd, path));
  zbtest::Png png;
  ASSERT_TRUE(zbtest::ReadPng(path, &png));
  RECT dialog{}, list{};
  ::GetWindowRect(m_window->m_hWnd, &dialog);
  ::GetWindowRect(m_pHotSpots->m_hWnd, &list);
  const int x = 1 + list.left - dialog.left, y = 22 + list.top - dialog.top, w = list.right - list.left;
  const int row = int(m_pHotSpots->SendMessage(LB_GETITEMHEIGHT, 0, 0));
  platform::PictureCanvas measure(1, 1, 0);
  // The link starts right after the words before it, underlined in blue.
  int firstBlue = -1, longestBlue = 0;
  for (int xx = x; xx < x + w && firstBlue < 0; ++xx)
    if (png.Count(xx, y, 1, row, zbtest::IsBlue)) firstBlue = xx - x;
  for (int yy = y; yy < y + row; ++yy) longestBlue = std::max(longestBlue, png.Count(x, yy, w, 1, zbtest::IsBlue));
  EXPECT_NEAR(firstBlue, measure.TextWidth("move to "), 2);
  EXPECT_GE(longestBlue, measure.TextWidth("Archive") + measure.TextWidth("30 days") - 2);
  // A line without links is the plain words, as wide as they are without their "$" signs.
  int lastInk = -1;
  for (int xx = x; xx < x + w; ++xx)
    if (png.Ink(xx, y + row, 1, row, 0xFFFFFF, 0xFFFFFF)) lastInk = xx - x;
  EXPECT_NEAR(lastInk, measure.TextWidth("where the message is old"), 2);
  EXPECT_EQ(png.Count(x, y + row, w, row, zbtest::IsBlue), 0);
}

TEST_F(CKLVListBoxHotSpotsTest, OnlyTheLastHotSpotOfALineAnswersTheMouse) {
  CExtraStringArray extras;
  AddLine(extras.AddString("move to %Archive% after %30 days%"));
  AddLine(extras.AddString("no link on this line"));
  Paint();
  std::vector<platform::DrawRecord> line = Drawn(0);
  ASSERT_EQ(5u, line.size());  // the empty text after the last "%" too
  EXPECT_TRUE(line[1].underline);
  EXPECT_TRUE(line[3].underline);
  const int firstLink = line[1].rect.left + 2;
  const int lastLink = line[3].rect.left + 2;

  MoveTo(0, firstLink);
  EXPECT_NE(m_hHand, ::GetCursor());
  EXPECT_EQ(LB_ERR, m_pHotSpots->GetCurSel());
  Press(0, firstLink);  // a click beside the recorded hot spot does nothing
  EXPECT_TRUE(g_clicks.empty());
  EXPECT_EQ(LB_ERR, m_pHotSpots->GetCurSel());

  MoveTo(0, lastLink);
  EXPECT_EQ(m_hHand, ::GetCursor());
  EXPECT_EQ(0, m_pHotSpots->GetCurSel());
  Press(0, lastLink);
  ASSERT_EQ(1u, g_clicks.size());
  EXPECT_EQ(0, g_clicks[0].item);
  EXPECT_EQ(reinterpret_cast<DWORD_PTR>(extras[0]), g_clicks[0].data);
  EXPECT_EQ(1, g_clicks[0].busy);
  EXPECT_EQ(0, m_window->m_bBusy);

  MoveTo(1, lastLink);
  EXPECT_NE(m_hHand, ::GetCursor());
  Press(1, lastLink);
  EXPECT_EQ(1u, g_clicks.size());

  // Without a callback the click only redraws the list.
  m_pHotSpots->m_pfnClick = NULL;
  MoveTo(0, lastLink);
  platform::ClearDrawLog(m_pHotSpots->m_hWnd);
  Press(0, lastLink);
  EXPECT_FALSE(Drawn(0).empty());
  EXPECT_EQ(1u, g_clicks.size());
}

TEST_F(CKLVListBoxHotSpotsTest, ALineThatLosesItsMarksLosesItsHotSpot) {
  CExtraStringArray extras;
  CKLVExtraString* pLine = extras.AddString("in the folder %Inbox%");
  AddLine(pLine);
  Paint();
  const int link = Drawn(0)[1].rect.left + 2;
  MoveTo(0, link);
  EXPECT_EQ(m_hHand, ::GetCursor());
  pLine->m_strText = "in the folder Inbox";
  Paint();
  MoveTo(0, link);
  EXPECT_NE(m_hHand, ::GetCursor());
  EXPECT_EQ(0, m_pHotSpots->m_bOverHotSpot);
}

}  // namespace
