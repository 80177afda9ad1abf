// Draws a window's frame and title bar, then its controls through the control painter.
#include "platform/win/WindowPicture.h"

#include <algorithm>

#include "platform/win/ControlPainter.h"
#include "platform/win/PictureCanvas.h"
#include "platform/win/PictureIcons.h"
#include "platform/win/WindowManager.h"

namespace platform {

namespace {

constexpr uint32_t kTitle = 0x2B5797, kTitleText = 0xFFFFFF, kFrame = 0x707070;
constexpr int kTitleHeight = 22;
constexpr int kSmallIcon = 16;

}  // namespace

bool DrawWindowPicture(HWND hwnd, const std::string& pngPath, std::string* error) {
  auto w = WindowManager::Snapshot(hwnd);
  if (!w) {
    if (error) *error = "not a window of this process";
    return false;
  }
  const int cx = std::max<int>(1, w->rect.right - w->rect.left), cy = std::max<int>(1, w->rect.bottom - w->rect.top);
  const bool caption = w->parent == nullptr;
  PictureCanvas canvas(cx + 2, cy + (caption ? kTitleHeight : 0) + 1, ControlPainter::kFace);
  if (caption) {
    canvas.Fill(0, 0, cx + 2, kTitleHeight, kTitle);
    int textX = 8;
    HICON icon = w->icons[ICON_SMALL] ? w->icons[ICON_SMALL] : w->icons[ICON_BIG];
    if (icon && PictureIcons::Draw(canvas, 5, (kTitleHeight - kSmallIcon) / 2, kSmallIcon, kSmallIcon, icon))
      textX = 5 + kSmallIcon + 5;
    canvas.Text(textX, 5, w->text, kTitleText, cx - textX - 30);
    ControlPainter::Cross(canvas, cx - 14, (kTitleHeight - 10) / 2, 10, kTitleText);
  }
  canvas.Frame(0, 0, canvas.Width(), canvas.Height(), kFrame);
  ControlPainter(canvas, w->rect.left - 1, w->rect.top - (caption ? kTitleHeight : 0))
      .DrawChildren(*w, ControlPainter::kFace);
  return canvas.SavePng(pngPath, error);
}

}  // namespace platform
