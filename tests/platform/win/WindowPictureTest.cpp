// Pictures of windows: what a window shows (title, check states, selections, list and tree
// contents) lands in the PNG at the window's layout, for windows of this process and of another.
#include <gtest/gtest.h>

#include <png.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/DesktopDriver.h"
#include "platform/win/WinCommCtrl.h"
#include "platform/win/WinDesktop.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinWindows.h"
#include "support/TestRoot.h"

namespace {

using platform::Desktop;

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  // Pixels in the rectangle that are neither of the two given colours (text, marks).
  int Ink(int x, int y, int w, int h, uint32_t a, uint32_t b) const {
    int n = 0;
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) n += At(xx, yy) != a && At(xx, yy) != b;
    return n;
  }
};

bool ReadPng(const std::string& path, Png* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(WindowPictureTest, ControlsAndTheirStatesAtTheirPlaces) {
  zbtest::ScopedTestRoot root;
  InitCommonControls();
  WNDCLASSA wc{};
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = "PictureHost";
  RegisterClassA(&wc);
  HWND top = CreateWindowExA(0, "PictureHost", "Management Rules", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
  auto make = [&](const char* cls, const char* text, DWORD style, int x, int y, int w, int h) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, top, nullptr, nullptr,
                           nullptr);
  };
  HWND on = make("BUTTON", "Enabled", BS_AUTOCHECKBOX, 10, 10, 100, 16);
  make("BUTTON", "Disabled", BS_AUTOCHECKBOX, 10, 30, 100, 16);
  SendMessageA(on, BM_SETCHECK, BST_CHECKED, 0);
  HWND list = make("LISTBOX", "", LBS_NOTIFY, 10, 60, 120, 60);
  for (const char* item : {"Inbox", "Sent Items", "Old E-mail"}) SendMessageA(list, LB_ADDSTRING, 0, LPARAM(item));
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  make("STATIC", "", 0, 150, 10, 100, 14);  // empty: no ink
  make("STATIC", "Older than 30 days", 0, 150, 30, 140, 14);
  ShowWindow(make("BUTTON", "Hidden", BS_AUTOCHECKBOX, 150, 80, 100, 16), SW_HIDE);

  const std::string path = (root.Path() / "rules.png").string();
  ASSERT_TRUE(Desktop::SaveWindowPicture(top, path));
  Png png;
  ASSERT_TRUE(ReadPng(path, &png));
  EXPECT_EQ(png.width, 302);
  EXPECT_EQ(png.height, 223);  // title bar of 22 pixels above the window
  const int ox = 1, oy = 22;
  EXPECT_EQ(png.At(150, 3), 0x2B5797u);                                      // title bar
  EXPECT_GT(png.Ink(8, 4, 140, 14, 0x2B5797, 0x2B5797), 20);                  // its caption
  EXPECT_EQ(png.At(ox + 10 + 6, oy + 10 + 1 + 6), 0x0078D7u);                 // checked box
  EXPECT_EQ(png.At(ox + 10 + 6, oy + 30 + 1 + 6), 0xFFFFFFu);                 // unchecked box
  EXPECT_EQ(png.At(ox + 10 + 3, oy + 60 + 2 + 16 + 1), 0x3399FFu);            // second row selected
  EXPECT_EQ(png.At(ox + 10 + 3, oy + 60 + 2 + 1), 0xFFFFFFu);                 // first row not
  EXPECT_GT(png.Ink(ox + 10, oy + 60 + 2, 100, 16, 0xFFFFFF, 0xFFFFFF), 20);  // "Inbox" written
  EXPECT_EQ(png.Ink(ox + 150, oy + 10, 100, 14, 0xF0F0F0, 0xF0F0F0), 0);      // empty static
  EXPECT_GT(png.Ink(ox + 150, oy + 30, 140, 14, 0xF0F0F0, 0xF0F0F0), 20);     // its text
  EXPECT_EQ(png.Ink(ox + 150, oy + 80, 100, 16, 0xF0F0F0, 0xF0F0F0), 0);      // a hidden control
  DestroyWindow(top);

  EXPECT_FALSE(Desktop::SaveWindowPicture(top, path));  // gone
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
  ASSERT_TRUE(ReadPng(path, &png));
  EXPECT_GT(png.width, 100);
  EXPECT_EQ(png.At(png.width / 2, 3), 0x2B5797u);
  EXPECT_GT(png.Ink(1, 23, png.width - 2, png.height - 24, 0xF0F0F0, 0xE1E1E1), 50);  // text and buttons
}

}  // namespace
