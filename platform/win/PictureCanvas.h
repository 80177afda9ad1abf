// An RGB picture to draw windows on: filled and framed rectangles, lines, smooth shapes, images
// and text in one sans-serif face (FreeType; DejaVu Sans Condensed when installed, else DejaVu
// Sans a size smaller, so that text is as wide as in the dialog font whose base units lay out
// the dialogs; without either, each letter is a small box), saved as a PNG file. Drawing is
// clipped to the picture and to the clip rectangle in force.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class PictureImage;

// A font of the picture: its em height in pixels (a LOGFONT's -lfHeight), weight and underline.
struct PictureFont {
  int size = 11;
  bool bold = false;
  bool underline = false;
};

class PictureCanvas {
 public:
  PictureCanvas(int width, int height, uint32_t background);
  ~PictureCanvas();
  PictureCanvas(const PictureCanvas&) = delete;
  PictureCanvas& operator=(const PictureCanvas&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t Pixel(int x, int y) const;  // 0xRRGGBB; 0 outside

  // Narrows the clip rectangle to its intersection with the given one until the scope ends.
  class ClipScope {
   public:
    ClipScope(PictureCanvas& canvas, int x, int y, int w, int h);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

   private:
    PictureCanvas& canvas_;
    int saved_[4];
  };

  void Fill(int x, int y, int w, int h, uint32_t rgb);
  void Frame(int x, int y, int w, int h, uint32_t rgb);
  // A 3-D edge: light on the top and left, dark on the bottom and right (raised), or the
  // other way round (sunken).
  void Edge(int x, int y, int w, int h, bool raised);
  void HLine(int x, int y, int w, uint32_t rgb);
  void VLine(int x, int y, int h, uint32_t rgb);
  // Smooth shapes in the box (x, y, w, h): an ellipse, and a polygon whose corners are given
  // relative to the box as (x0, y0, x1, y1, ...).
  void FillEllipse(int x, int y, int w, int h, uint32_t rgb);
  void FillPolygon(int x, int y, int w, int h, const std::vector<double>& corners, uint32_t rgb);
  // An image scaled into the box, blended by its alpha.
  void DrawImage(int x, int y, int w, int h, const PictureImage& image);

  // Text with its top-left corner at (x, y), cut at maxWidth pixels (0: no limit); returns the
  // width drawn. Text is Windows-1252; "&" is drawn like any other character.
  int Text(int x, int y, const std::string& text, uint32_t rgb, int maxWidth = 0, const PictureFont& font = {});
  int TextWidth(const std::string& text, const PictureFont& font = {});
  static int LineHeight(const PictureFont& font = {}) { return font.size + 2; }

  // Writes the picture as an 8-bit RGB PNG; false with error set when the file cannot be written.
  bool SavePng(const std::string& path, std::string* error) const;

 private:
  struct Fonts;
  void Blend(int x, int y, uint32_t rgb, int alpha);
  // Fills the pixels of the box by the share of 4 x 4 sample points that inside() accepts.
  void FillCoverage(int x, int y, int w, int h, uint32_t rgb, const std::function<bool(double, double)>& inside);

  int width_;
  int height_;
  int clip_[4];  // left, top, right, bottom
  std::vector<uint8_t> rgb_;
  Fonts* fonts_;
};

}  // namespace platform
