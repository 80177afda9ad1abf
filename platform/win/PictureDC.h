// Device contexts that draw into a window picture rather than into a window's draw log: the
// picture asks owners to draw their items through one, as the screen would. Text is measured
// in the picture's font, so that an owner lays its line out as it will look.
#pragma once

#include "platform/win/WinGdi.h"

namespace platform {

class PictureCanvas;

// A context drawing into canvas, its coordinates (0, 0) at (originX, originY) of the canvas,
// every drawing clipped to clip (canvas coordinates). Freed with DeleteDC; the canvas must
// outlive it.
HDC CreatePictureDC(PictureCanvas* canvas, int originX, int originY, const RECT& clip);

}  // namespace platform
