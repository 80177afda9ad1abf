// An RGB picture to draw windows on: filled and framed rectangles, lines and text in one
// sans-serif face (FreeType, DejaVu Sans when installed; without it, each letter is a small
// box), saved as a PNG file. Drawing outside the picture is clipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class PictureCanvas {
 public:
  PictureCanvas(int width, int height, uint32_t background);
  ~PictureCanvas();
  PictureCanvas(const PictureCanvas&) = delete;
  PictureCanvas& operator=(const PictureCanvas&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t Pixel(int x, int y) const;  // 0xRRGGBB; 0 outside

  void Fill(int x, int y, int w, int h, uint32_t rgb);
  void Frame(int x, int y, int w, int h, uint32_t rgb);
  // A 3-D edge: light on the top and left, dark on the bottom and right (raised), or the
  // other way round (sunken).
  void Edge(int x, int y, int w, int h, bool raised);
  void HLine(int x, int y, int w, uint32_t rgb);
  void VLine(int x, int y, int h, uint32_t rgb);
  // Text with its top-left corner at (x, y), cut at maxWidth pixels (0: no limit); returns the
  // width drawn. Text height is LineHeight().
  int Text(int x, int y, const std::string& text, uint32_t rgb, int maxWidth = 0);
  int TextWidth(const std::string& text);
  static int LineHeight() { return 13; }

  // Writes the picture as an 8-bit RGB PNG; false with error set when the file cannot be written.
  bool SavePng(const std::string& path, std::string* error) const;

 private:
  struct Font;
  void Blend(int x, int y, uint32_t rgb, int alpha);

  int width_;
  int height_;
  std::vector<uint8_t> rgb_;
  Font* font_;
};

}  // namespace platform
