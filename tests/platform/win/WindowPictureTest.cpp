// Pictures of windows: what a window shows (title, check states, selections, list and tree
// contents) lands in the PNG at the window's layout, drawn as the controls draw themselves
// (wrapped and cut texts, round radio buttons, tab strips with scroll arrows, owner-drawn
// items, icons and bitmaps, message boxes as wide as their text), for windows of this process
// and of another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/DesktopDriver.h"
#include "platform/win/PictureCanvas.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/WinCommCtrl.h"
#include "platform/win/WinDesktop.h"
#include "platform/win/WinGdi.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinOwnerDraw.h"
#include "platform/win/WinWindows.h"
#include "support/TestPng.h"
#include "support/TestRoot.h"

namespace {

using platform::Desktop;
using zbtest::Png;

constexpr uint32_t kFace = 0xF0F0F0, kWhite = 0xFFFFFF, kMark = 0x333333;
constexpr int kOx = 1, kOy = 22;  // the window's frame and title bar in the picture

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// A top-level window with controls, and its picture.
class PictureWindow {
 public:
  PictureWindow(int cx, int cy, WNDPROC proc = Plain) {
    InitCommonControls();
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = proc == Plain ? "PictureHost" : "PictureOwner";
    RegisterClassA(&wc);
    top = CreateWindowExA(0, wc.lpszClassName, "Management Rules", WS_POPUP | WS_VISIBLE, 100, 50, cx, cy, nullptr,
                          nullptr, nullptr, nullptr);
  }
  ~PictureWindow() { DestroyWindow(top); }
  HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id = 0) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, top,
                           reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
  }
  Png Picture(const zbtest::ScopedTestRoot& root) {
    const std::string path = (root.Path() / "window.png").string();
    Png png;
    EXPECT_TRUE(Desktop::SaveWindowPicture(top, path));
    EXPECT_TRUE(zbtest::ReadPng(path, &png));
    return png;
  }
  HWND top;
};

TEST(WindowPictureTest, ControlsAndTheirStatesAtTheirPlaces) {
  zbtest::ScopedTestRoot root;
  PictureWindow window(300, 200);
  HWND on = window.Make("BUTTON", "Enabled", BS_AUTOCHECKBOX, 10, 10, 100, 16);
  window.Make("BUTTON", "Disabled", BS_AUTOCHECKBOX, 10, 30, 100, 16);
  SendMessageA(on, BM_SETCHECK, BST_CHECKED, 0);
  HWND list = window.Make("LISTBOX", "", LBS_NOTIFY, 10, 60, 120, 60);
  for (const char* item : {"Inbox", "Sent Items", "Old E-mail"}) SendMessageA(list, LB_ADDSTRING, 0, LPARAM(item));
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  const int row = int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  window.Make("STATIC", "", 0, 150, 10, 100, 14);  // empty: no ink
  window.Make("STATIC", "Older than 30 days", 0, 150, 30, 140, 14);
  ShowWindow(window.Make("BUTTON", "Hidden", BS_AUTOCHECKBOX, 150, 80, 100, 16), SW_HIDE);

  Png png = window.Picture(root);
  EXPECT_EQ(png.width, 302);
  EXPECT_EQ(png.height, 223);                                            // title bar of 22 pixels above the window
  EXPECT_EQ(png.At(150, 3), 0x2B5797u);                                  // title bar
  EXPECT_GT(png.Ink(8, 4, 140, 14, 0x2B5797, 0x2B5797), 20);             // its caption
  EXPECT_GT(png.Ink(kOx + 12, kOy + 13, 9, 9, kWhite, kWhite), 10);      // the tick of the checked box
  EXPECT_EQ(png.Ink(kOx + 12, kOy + 33, 9, 9, kWhite, kWhite), 0);       // the unchecked box is empty
  EXPECT_EQ(png.At(kOx + 10 + 3, kOy + 60 + row + 1), 0x3399FFu);        // second row selected
  EXPECT_EQ(png.At(kOx + 10 + 3, kOy + 60 + 1), kWhite);                 // first row not
  EXPECT_GT(png.Ink(kOx + 10, kOy + 60, 100, row, kWhite, kWhite), 20);  // "Inbox" written
  EXPECT_EQ(png.Ink(kOx + 150, kOy + 10, 100, 14, kFace, kFace), 0);     // empty static
  EXPECT_GT(png.Ink(kOx + 150, kOy + 30, 140, 14, kFace, kFace), 20);    // its text
  EXPECT_EQ(png.Ink(kOx + 150, kOy + 80, 100, 16, kFace, kFace), 0);     // a hidden control
  HWND top = window.top;
  DestroyWindow(top);
  EXPECT_FALSE(Desktop::SaveWindowPicture(top, (root.Path() / "gone.png").string()));
}

TEST(WindowPictureTest, TextsWrapAtWordBreaksOrAreCutAsTheirStylesSay) {
  zbtest::ScopedTestRoot root;
  PictureWindow window(420, 220);
  const char* sentence = "Move the messages of this folder when they are older than the default age";
  const int line = platform::PictureCanvas::LineHeight();
  window.Make("STATIC", sentence, SS_LEFT, 10, 10, 160, 3 * line);
  window.Make("STATIC", sentence, SS_LEFTNOWORDWRAP, 10, 60, 160, 3 * line);
  window.Make("STATIC", "Age", SS_CENTER, 10, 110, 160, line);
  window.Make("STATIC", "Age", SS_RIGHT, 10, 130, 160, line);
  window.Make("BUTTON", sentence, BS_AUTOCHECKBOX, 200, 10, 150, 3 * line);
  window.Make("BUTTON", sentence, BS_AUTOCHECKBOX | BS_MULTILINE, 200, 60, 150, 3 * line);

  Png png = window.Picture(root);
  auto ink = [&](int x, int y, int w, int h) { return png.Ink(kOx + x, kOy + y, w, h, kFace, kFace); };
  // A left static wraps: every line of its box holds words.
  for (int k = 0; k < 3; ++k) EXPECT_GT(ink(10, 10 + k * line, 160, line), 20) << "line " << k;
  // Without word wrap the one line runs to the edge and is cut there.
  EXPECT_GT(ink(160, 60, 10, line), 0);
  EXPECT_EQ(ink(10, 60 + line, 160, 2 * line), 0);
  // A short word is centred or set right.
  EXPECT_EQ(ink(10, 110, 60, line), 0);
  EXPECT_GT(ink(70, 110, 40, line), 10);
  EXPECT_EQ(ink(10, 130, 120, line), 0);
  EXPECT_GT(ink(130, 130, 40, line), 10);
  // A check box keeps its text on one line, centred beside the box, unless it is multi-line.
  EXPECT_EQ(ink(217, 10, 130, line - 1), 0);
  EXPECT_GT(ink(217, 10 + line, 130, line), 20);
  EXPECT_GT(ink(217, 60, 130, line - 1), 20);
  EXPECT_GT(ink(217, 60 + 2 * line, 130, line), 20);
}

TEST(WindowPictureTest, RadioButtonsAreRoundAndCheckBoxesSquare) {
  zbtest::ScopedTestRoot root;
  PictureWindow window(200, 100);
  HWND radio = window.Make("BUTTON", "Move read", BS_AUTORADIOBUTTON, 10, 10, 120, 16);
  window.Make("BUTTON", "Move all", BS_AUTORADIOBUTTON, 10, 30, 120, 16);
  HWND check = window.Make("BUTTON", "Enabled", BS_AUTOCHECKBOX, 10, 50, 120, 16);
  SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);

  Png png = window.Picture(root);
  // The 13-pixel boxes lie centred in their 16-pixel rows.
  auto at = [&](int top, int x, int y) { return png.At(kOx + 10 + x, kOy + top + 1 + y); };
  EXPECT_EQ(at(10, 0, 0), kFace);  // a radio button's corner is outside its circle
  EXPECT_EQ(at(10, 12, 12), kFace);
  EXPECT_EQ(at(10, 6, 0), kMark);   // its ring
  EXPECT_EQ(at(10, 6, 2), kWhite);  // inside the ring
  EXPECT_EQ(at(10, 6, 6), kMark);   // the dot of the checked one
  EXPECT_EQ(at(30, 6, 6), kWhite);  // none in the other
  EXPECT_EQ(at(50, 0, 0), kMark);   // a check box has corners
  EXPECT_EQ(at(50, 12, 12), kMark);
}

TEST(WindowPictureTest, ATabStripTooNarrowForItsTabsShowsScrollArrows) {
  zbtest::ScopedTestRoot root;
  PictureWindow window(420, 220);
  HWND narrow = window.Make(WC_TABCONTROLA, "", 0, 10, 10, 200, 100);
  HWND wide = window.Make(WC_TABCONTROLA, "", 0, 10, 120, 380, 60);
  auto add = [](HWND tab, const std::vector<const char*>& labels) {
    for (const char* label : labels) {
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<char*>(label);
      SendMessageA(tab, TCM_INSERTITEMA, WPARAM(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0)), LPARAM(&item));
    }
  };
  add(narrow, {"Main", "Reject Content", "Reject Domains", "Accept Domains", "Accept Senders"});
  add(wide, {"General", "Other"});
  SendMessageA(narrow, TCM_SETCURSEL, 4, 0);  // the last tab, past the strip's end

  Png png = window.Picture(root);
  const int arrows = kOx + 10 + 200 - 34, row = kOy + 10 + 1;
  auto black = [](uint32_t c) { return c == 0; };
  // Two arrow buttons end the strip: back is live (tabs lie before), forward is grey (the last
  // tab shows).
  EXPECT_EQ(png.At(arrows + 2, row + 2), 0xE1E1E1u);
  EXPECT_GT(png.Count(arrows, row, 17, 16, black), 2);
  EXPECT_EQ(png.Count(arrows + 17, row, 17, 16, black), 0);
  EXPECT_GT(png.Ink(arrows + 17, row, 17, 16, 0xE1E1E1, 0xADADAD), 5);
  // The selected tab, raised above the others, is in view before the arrows.
  EXPECT_GT(png.Count(kOx + 12, row, 200 - 36 - 4, 1, [](uint32_t c) { return c == kWhite; }), 30);
  // A strip wide enough for its tabs has no arrows.
  EXPECT_EQ(png.At(kOx + 10 + 380 - 32, kOy + 120 + 3), kFace);
}

// A parent that draws its owner-drawn list's items as blue underlined text.
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_DRAWITEM) return DefWindowProcA(h, m, w, l);
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
  char text[64] = "";
  SendMessageA(dis->hwndItem, LB_GETTEXT, dis->itemID, LPARAM(text));
  LOGFONTA font{};
  GetObjectA(GetCurrentObject(dis->hDC, OBJ_FONT), sizeof font, &font);
  font.lfUnderline = TRUE;
  HFONT link = CreateFontIndirectA(&font);
  HGDIOBJ old = SelectObject(dis->hDC, link);
  SetTextColor(dis->hDC, RGB(0, 0, 255));
  RECT r = dis->rcItem;
  DrawTextA(dis->hDC, text, -1, &r, DT_SINGLELINE);
  SelectObject(dis->hDC, old);
  DeleteObject(link);
  return TRUE;
}

TEST(WindowPictureTest, AnOwnerDrawnListIsDrawnByItsOwner) {
  zbtest::ScopedTestRoot root;
  PictureWindow window(300, 120, OwnerProc);
  HWND list = window.Make("LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER, 10, 10, 200, 80, 1401);
  for (const char* item : {"City Gazette", "Old E-mail"}) SendMessageA(list, LB_ADDSTRING, 0, LPARAM(item));
  const int row = int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  platform::ClearDrawLog(list);

  Png png = window.Picture(root);
  // Each item's line is blue and underlined: one pixel row of it is a long blue run.
  for (int item = 0; item < 2; ++item) {
    const int top = kOy + 10 + 1 + item * row;
    EXPECT_GT(png.Count(kOx + 11, top, 190, row, zbtest::IsBlue), 30) << item;
    int longest = 0;
    for (int y = top; y < top + row; ++y) longest = std::max(longest, png.Count(kOx + 11, y, 190, 1, zbtest::IsBlue));
    EXPECT_GT(longest, 40) << item;
  }
  EXPECT_TRUE(platform::DrawLog(list).empty());  // the picture's drawing is not the window's
}

TEST(WindowPictureTest, ImageStaticsShowTheirPictures) {
  zbtest::ScopedTestRoot root;
  {
    platform::PictureCanvas red(4, 4, 0xFF0000);
    ASSERT_TRUE(red.SavePng((root.Path() / "red.png").string(), nullptr));
  }
  std::string error;
  ASSERT_TRUE(platform::ResourceTable::Get().AddText("ICON 10601 \"red.png\"\nBITMAP 10602 40 20 \"red.png\"\n", "t",
                                                     &error, root.Path().string()))
      << error;
  PictureWindow window(200, 100);
  HWND icon = window.Make("STATIC", "#10601", SS_ICON, 10, 10, 20, 20);
  window.Make("STATIC", "#10602", SS_BITMAP, 60, 10, 10, 10);
  window.Make("STATIC", "#32516", SS_ICON, 120, 10, 20, 20);  // the system's information sign
  window.Make("STATIC", "", SS_ICON, 10, 60, 20, 20);         // no image
  RECT r{};
  GetWindowRect(icon, &r);
  EXPECT_EQ(r.right - r.left, 32);  // an image static takes its image's size
  EXPECT_EQ(r.bottom - r.top, 32);

  Png png = window.Picture(root);
  EXPECT_EQ(png.At(kOx + 10, kOy + 10), 0xFF0000u);
  EXPECT_EQ(png.At(kOx + 10 + 31, kOy + 10 + 31), 0xFF0000u);
  EXPECT_EQ(png.At(kOx + 60 + 39, kOy + 10 + 19), 0xFF0000u);
  EXPECT_EQ(png.At(kOx + 60 + 40, kOy + 10 + 19), kFace);
  EXPECT_TRUE(zbtest::IsBlue(png.At(kOx + 120 + 4, kOy + 10 + 16)));
  EXPECT_EQ(png.Ink(kOx + 10, kOy + 60, 32, 32, kFace, kFace), 0);
}

// Records the box it sees with its text's place and a picture of it, then answers it.
class BoxPicture : public platform::DesktopDriver {
 public:
  explicit BoxPicture(std::string path) : path_(std::move(path)) {}
  void OnWindowShown(const platform::DesktopWindow& w) override {
    if (!w.messageBox) return;
    GetWindowRect(w.hwnd, &box);
    GetWindowRect(GetDlgItem(w.hwnd, 0xFFFF), &label);
    saved = Desktop::SaveWindowPicture(w.hwnd, path_);
    Desktop::Click(w.hwnd, IDOK);
  }
  RECT box{}, label{};
  bool saved = false;

 private:
  std::string path_;
};

TEST(WindowPictureTest, AMessageBoxIsAsWideAsItsTextAndWrapsALongOne) {
  zbtest::ScopedTestRoot root;
  const std::string path = (root.Path() / "box.png").string();
  const std::string sentence = "You have created a rule to move messages you receive from City Gazette.";
  platform::PictureCanvas measure(1, 1, 0);
  struct Case {
    std::string text;
    int lines;
  } cases[] = {{sentence, 1}, {sentence + " " + sentence + " " + sentence + " " + sentence, 3}};
  for (const Case& c : cases) {
    BoxPicture driver(path);
    Desktop::SetDriver(&driver);
    EXPECT_EQ(MessageBoxA(nullptr, c.text.c_str(), "Zorbel Interactive Clerk", MB_OK | MB_ICONQUESTION), IDOK);
    Desktop::SetDriver(nullptr);
    ASSERT_TRUE(driver.saved);
    Png png;
    ASSERT_TRUE(zbtest::ReadPng(path, &png));
    const int x = kOx + driver.label.left - driver.box.left, y = kOy + driver.label.top - driver.box.top;
    const int w = driver.label.right - driver.label.left, line = platform::PictureCanvas::LineHeight();
    if (c.lines == 1) {
      EXPECT_GE(w, measure.TextWidth(c.text)) << "the sentence is cut";
    }
    EXPECT_LT(driver.box.right - driver.box.left, 520);
    for (int k = 0; k < c.lines; ++k) EXPECT_GT(png.Ink(x, y + k * line, w, line, kFace, kFace), 20) << k;
    EXPECT_GT(png.Count(kOx + 15, kOy + 15, 32, 32, zbtest::IsBlue), 100);  // the question sign
  }
}

// A driver in this process that records the other process's box and leaves it open.
class Recorder : public platform::DesktopDriver {
 public:
  void OnWindowShown(const platform::DesktopWindow& w) override {
    if (w.messageBox) box = w.hwnd;
  }
  std::atomic<HWND> box{nullptr};
};

TEST(WindowPictureTest, AnotherProcessDrawsItsOwnWindow) {
  zbtest::ScopedTestRoot root;
  Recorder driver;
  Desktop::SetDriver(&driver);
  FILE* peer = ::popen((zbtest::TestProgram("window_peer") + " box").c_str(), "r");
  ASSERT_NE(peer, nullptr);
  for (int k = 0; k < 2000 && !driver.box; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(driver.box.load(), nullptr);
  const std::string path = (root.Path() / "box.png").string();
  EXPECT_TRUE(Desktop::SaveWindowPicture(driver.box, path));
  Desktop::Click(driver.box, IDNO);
  char line[128] = "";
  EXPECT_NE(std::fgets(line, sizeof line, peer), nullptr);
  ::pclose(peer);
  Desktop::SetDriver(nullptr);
  Png png;
  ASSERT_TRUE(zbtest::ReadPng(path, &png));
  EXPECT_GT(png.width, 100);
  EXPECT_EQ(png.At(png.width / 2, 3), 0x2B5797u);
  EXPECT_GT(png.Ink(1, 23, png.width - 2, png.height - 24, kFace, 0xE1E1E1), 50);  // text and buttons
}

}  // namespace
