// Text laid out as DrawText lays it out: mnemonic prefixes ("&x" underlines x, "&&" is one
// "&"), tabs expanded to stops of eight characters, lines broken at line breaks and, with
// DT_WORDBREAK, between words where a word would pass the right edge (a word longer than the
// line stays whole and is cut, unless DT_EDITCONTROL breaks it between characters), single
// lines shortened with an ellipsis (DT_END_ELLIPSIS, DT_WORD_ELLIPSIS, DT_PATH_ELLIPSIS).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/PictureCanvas.h"
#include "platform/win/WinGdi.h"

namespace platform {

struct TextLine {
  std::string text;    // as drawn
  int width = 0;       // in pixels
  int underline = -1;  // the character drawn underlined (a mnemonic); -1 for none
};

class TextLayout {
 public:
  using Measure = std::function<int(const std::string&)>;

  // The lines of text in a rectangle `width` pixels wide under DrawText's format flags.
  static std::vector<TextLine> Lines(const std::string& text, int width, UINT format, const Measure& measure);
  // The same, measured in a picture's font.
  static std::vector<TextLine> Lines(PictureCanvas& canvas, const PictureFont& font, const std::string& text, int width,
                                     UINT format);

  // Draws text into rect (picture coordinates) in the font and colour, clipped to rect unless
  // DT_NOCLIP; lines are aligned by DT_CENTER or DT_RIGHT, and a single line (DT_SINGLELINE)
  // by DT_VCENTER or DT_BOTTOM. With a background, each line's extent is filled with it first
  // (an opaque context). Returns the height of the text.
  static int Draw(PictureCanvas& canvas, const std::string& text, const RECT& rect, UINT format, uint32_t rgb,
                  const PictureFont& font, const uint32_t* background = nullptr);
};

}  // namespace platform
