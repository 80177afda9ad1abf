// Icons and bitmaps in window pictures: the picture file that a program's resource names, or
// for the system's own icons (IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION,
// IDI_APPLICATION) a drawing of the familiar sign.
#pragma once

#include "platform/win/WinTypes.h"

namespace platform {

class PictureCanvas;

class PictureIcons {
 public:
  // Draws the icon or bitmap of a handle from LoadIcon, LoadBitmap or LoadImage into the box;
  // false (nothing drawn) when it has no picture.
  static bool Draw(PictureCanvas& canvas, int x, int y, int w, int h, HANDLE image);
  // The natural size of the image: 32 x 32 for icons, the declared size of a bitmap.
  static bool Size(HANDLE image, int* cx, int* cy);
};

}  // namespace platform
