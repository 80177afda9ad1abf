// Resource pictures by handle, and the system's icons drawn as shapes with a sign on them.
#include "platform/win/PictureIcons.h"

#include <algorithm>
#include <cstring>

#include "platform/win/PictureCanvas.h"
#include "platform/win/PictureImage.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/WinResources.h"

namespace platform {

namespace {

// Draw tests one range from kApplication to kInformation, so these ids must stay consecutive.
constexpr int kApplication = 32512, kError = 32513, kQuestion = 32514, kWarning = 32515, kInformation = 32516;

// A sign ("?", "!", "i", "x") in bold white or black, centred in the box.
void Sign(PictureCanvas& canvas, int x, int y, int w, int h, const char* sign, uint32_t rgb, int top = 0) {
  PictureFont font;
  // Three quarters of the box height, so a 32-pixel box gets size 24; tiny boxes stop at 6.
  font.size = std::max(6, h * 3 / 4);
  font.bold = true;
  const int tw = canvas.TextWidth(sign, font);
  // With h = 32 the line is 24 + 2 = 26 pixels high, so the text starts (32 - 26) / 2 + 1 = 4
  // pixels down, plus top.
  canvas.Text(x + (w - tw) / 2, y + top + (h - PictureCanvas::LineHeight(font)) / 2 + 1, sign, rgb, 0, font);
}

void SystemIcon(PictureCanvas& canvas, int x, int y, int w, int h, int id) {
  switch (id) {
    case kError:
      canvas.FillEllipse(x, y, w, h, 0xE81123);
      // The twelve corners of the cross, as shares of the box, so it scales with the ellipse
      // beneath it.
      canvas.FillPolygon(x, y, w, h, {w * .30, h * .36, w * .36, h * .30, w * .50, h * .44, w * .64, h * .30,
                                      w * .70, h * .36, w * .56, h * .50, w * .70, h * .64, w * .64, h * .70,
                                      w * .50, h * .56, w * .36, h * .70, w * .30, h * .64, w * .44, h * .50},
                         0xFFFFFF);
      return;
    case kWarning:
      canvas.FillPolygon(x, y, w, h, {w * .5, h * .04, w * .98, h * .94, w * .02, h * .94}, 0xFFC83D);
      // A triangle is widest at its foot, so the sign is moved down by a tenth of the height, 3
      // pixels of 32.
      Sign(canvas, x, y, w, h, "!", 0x000000, h / 10);
      return;
    case kQuestion:
    case kInformation:
      canvas.FillEllipse(x, y, w, h, 0x0063B1);
      Sign(canvas, x, y, w, h, id == kQuestion ? "?" : "i", 0xFFFFFF);
      return;
    default:  // the application: a window with its title bar
      canvas.Fill(x + w / 8, y + h / 6, w * 3 / 4, h * 2 / 3, 0xFFFFFF);
      canvas.Frame(x + w / 8, y + h / 6, w * 3 / 4, h * 2 / 3, 0x5A5A5A);
      canvas.Fill(x + w / 8, y + h / 6, w * 3 / 4, std::max(2, h / 8), 0x2B5797);
      return;
  }
}

}  // namespace

bool PictureIcons::Draw(PictureCanvas& canvas, int x, int y, int w, int h, HANDLE image) {
  const char* type = nullptr;
  const int id = ResourceIdOf(image, &type);
  if (!id || !type) return false;
  // A picture file is tried first, so a resource file that names one for a system icon's id
  // replaces the drawn sign.
  if (auto picture = PictureImage::OfResource(type, id)) {
    canvas.DrawImage(x, y, w, h, *picture);
    return true;
  }
  // Only icons have a drawn substitute; a bitmap or cursor without a readable file gives false.
  if (std::strcmp(type, "ICON") != 0 || id < kApplication || id > kInformation) return false;
  SystemIcon(canvas, x, y, w, h, id);
  return true;
}

bool PictureIcons::Size(HANDLE image, int* cx, int* cy) {
  const char* type = nullptr;
  const int id = ResourceIdOf(image, &type);
  if (!id || !type) return false;
  *cx = *cy = 32;
  // Types other than BITMAP are 32 x 32 without a lookup, so true does not mean that a picture
  // exists.
  if (std::strcmp(type, "BITMAP") != 0) return true;
  DWORD error = 0;
  const ImageResource* resource = ResourceTable::Get().FindImage(type, id, &error);
  if (!resource) return false;
  *cx = resource->cx;
  *cy = resource->cy;
  return true;
}

}  // namespace platform
