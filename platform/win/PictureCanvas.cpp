// The picture behind window drawings: pixels in memory, text through FreeType, PNG through libpng.
#include "platform/win/PictureCanvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/win/PictureImage.h"

namespace platform {

namespace {

// The condensed face at the font's size is as wide as the dialog font that the dialog base
// units (6 x 13 pixels) come from; the plain face matches it one pixel smaller.
struct FaceFile {
  const char* regular;
  const char* bold;
  int shrink;  // pixels taken off the em size
};
const FaceFile kFaceFiles[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", 0},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 1},
    {"/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf", 1},
};

}  // namespace

struct PictureCanvas::Fonts {
  FT_Library library = nullptr;
  FT_Face regular = nullptr;
  FT_Face bold = nullptr;
  int shrink = 0;
  FT_UInt sizes[2] = {0, 0};  // the pixel size each face is set to
  Fonts() {
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return;
    }
    for (const FaceFile& f : kFaceFiles) {
      if (FT_New_Face(library, f.regular, 0, &regular) != 0) {
        regular = nullptr;
        continue;
      }
      if (FT_New_Face(library, f.bold, 0, &bold) != 0) bold = nullptr;
      shrink = f.shrink;
      break;
    }
  }
  ~Fonts() {
    if (bold) FT_Done_Face(bold);
    if (regular) FT_Done_Face(regular);
    if (library) FT_Done_FreeType(library);
  }
  // The face for the font at its size; null without any face.
  FT_Face For(const PictureFont& font) {
    const bool useBold = font.bold && bold;
    FT_Face face = useBold ? bold : regular;
    const FT_UInt size = FT_UInt(std::max(1, font.size - shrink));
    // Setting a size runs the face's hinting set-up; most text keeps one size.
    if (face && sizes[useBold] != size && FT_Set_Pixel_Sizes(face, 0, size) == 0) sizes[useBold] = size;
    return face;
  }
};

PictureCanvas::PictureCanvas(int width, int height, uint32_t background)
    : width_(std::max(1, width)), height_(std::max(1, height)), clip_{0, 0, width_, height_}, fonts_(new Fonts) {
  rgb_.resize(size_t(width_) * size_t(height_) * 3);
  Fill(0, 0, width_, height_, background);
}

PictureCanvas::~PictureCanvas() { delete fonts_; }

PictureCanvas::ClipScope::ClipScope(PictureCanvas& canvas, int x, int y, int w, int h) : canvas_(canvas) {
  std::copy(canvas.clip_, canvas.clip_ + 4, saved_);
  int* c = canvas.clip_;
  c[0] = std::max(c[0], x);
  c[1] = std::max(c[1], y);
  c[2] = std::max(c[0], std::min(c[2], x + w));
  c[3] = std::max(c[1], std::min(c[3], y + h));
}

PictureCanvas::ClipScope::~ClipScope() { std::copy(saved_, saved_ + 4, canvas_.clip_); }

uint32_t PictureCanvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

void PictureCanvas::Blend(int x, int y, uint32_t rgb, int alpha) {
  if (x < clip_[0] || y < clip_[1] || x >= clip_[2] || y >= clip_[3] || alpha <= 0) return;
  uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
  const int c[3] = {int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF};
  for (int k = 0; k < 3; ++k) p[k] = uint8_t((c[k] * alpha + p[k] * (255 - alpha)) / 255);
}

void PictureCanvas::Fill(int x, int y, int w, int h, uint32_t rgb) {
  const int x0 = std::max(clip_[0], x), y0 = std::max(clip_[1], y);
  const int x1 = std::min(clip_[2], x + w), y1 = std::min(clip_[3], y + h);
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) Blend(xx, yy, rgb, 255);
}

void PictureCanvas::HLine(int x, int y, int w, uint32_t rgb) { Fill(x, y, w, 1, rgb); }
void PictureCanvas::VLine(int x, int y, int h, uint32_t rgb) { Fill(x, y, 1, h, rgb); }

void PictureCanvas::Frame(int x, int y, int w, int h, uint32_t rgb) {
  if (w <= 0 || h <= 0) return;
  HLine(x, y, w, rgb);
  HLine(x, y + h - 1, w, rgb);
  VLine(x, y, h, rgb);
  VLine(x + w - 1, y, h, rgb);
}

void PictureCanvas::Edge(int x, int y, int w, int h, bool raised) {
  if (w <= 0 || h <= 0) return;
  const uint32_t light = 0xFFFFFF, dark = 0xA0A0A0, darker = 0x696969;
  HLine(x, y, w, raised ? light : dark);
  VLine(x, y, h, raised ? light : dark);
  HLine(x, y + h - 1, w, raised ? darker : light);
  VLine(x + w - 1, y, h, raised ? darker : light);
}

void PictureCanvas::FillCoverage(int x, int y, int w, int h, uint32_t rgb,
                                 const std::function<bool(double, double)>& inside) {
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) hits += inside(xx + (sx + 0.5) / 4, yy + (sy + 0.5) / 4);
      Blend(x + xx, y + yy, rgb, hits * 255 / 16);
    }
}

void PictureCanvas::FillEllipse(int x, int y, int w, int h, uint32_t rgb) {
  const double rx = w / 2.0, ry = h / 2.0;
  FillCoverage(x, y, w, h, rgb, [&](double px, double py) {
    const double dx = (px - rx) / rx, dy = (py - ry) / ry;
    return dx * dx + dy * dy <= 1.0;
  });
}

void PictureCanvas::FillPolygon(int x, int y, int w, int h, const std::vector<double>& corners, uint32_t rgb) {
  const size_t n = corners.size() / 2;
  FillCoverage(x, y, w, h, rgb, [&](double px, double py) {
    bool in = false;  // even-odd rule
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const double xi = corners[2 * i], yi = corners[2 * i + 1], xj = corners[2 * j], yj = corners[2 * j + 1];
      if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  });
}

void PictureCanvas::DrawImage(int x, int y, int w, int h, const PictureImage& image) {
  if (w <= 0 || h <= 0 || image.Width() <= 0 || image.Height() <= 0) return;
  // Each pixel takes the average of the image pixels it covers (or the nearest one when the
  // image is enlarged).
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      const int sx0 = xx * image.Width() / w, sy0 = yy * image.Height() / h;
      const int sx1 = std::max(sx0 + 1, (xx + 1) * image.Width() / w);
      const int sy1 = std::max(sy0 + 1, (yy + 1) * image.Height() / h);
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx) {
          const uint32_t p = image.Pixel(sx, sy), a = p >> 24;
          sum[0] += a;
          for (int k = 0; k < 3; ++k) sum[k + 1] += ((p >> (16 - 8 * k)) & 0xFF) * a;
        }
      if (!sum[0]) continue;
      const uint32_t n = uint32_t((sx1 - sx0) * (sy1 - sy0));
      const uint32_t rgb = ((sum[1] / sum[0]) << 16) | ((sum[2] / sum[0]) << 8) | (sum[3] / sum[0]);
      Blend(x + xx, y + yy, rgb, int(sum[0] / n));
    }
}

int PictureCanvas::TextWidth(const std::string& text, const PictureFont& font) {
  FT_Face face = fonts_->For(font);
  if (!face) return int(text.size()) * std::max(1, font.size * 6 / 11);
  int width = 0;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c < 0x20 ? ' ' : c, FT_LOAD_DEFAULT) != 0) continue;
    width += int(face->glyph->advance.x >> 6);
  }
  return width;
}

int PictureCanvas::Text(int x, int y, const std::string& text, uint32_t rgb, int maxWidth, const PictureFont& font) {
  FT_Face face = fonts_->For(font);
  const int baseline = font.size - 1;  // from the top of a line
  int pen = x;
  const int limit = maxWidth > 0 ? x + maxWidth : width_;
  for (unsigned char c : text) {
    if (!face) {
      const int advance = std::max(1, font.size * 6 / 11);
      if (pen + advance > limit) break;
      if (c > ' ') Frame(pen, y + 3, advance - 1, font.size - 3, rgb);
      pen += advance;
      continue;
    }
    // Text is Windows-1252; characters outside ASCII are drawn by their Latin-1 code point.
    if (FT_Load_Char(face, c < 0x20 ? ' ' : c, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    const int advance = int(g->advance.x >> 6);
    if (pen + advance > limit) break;
    for (unsigned row = 0; row < g->bitmap.rows; ++row)
      for (unsigned col = 0; col < g->bitmap.width; ++col)
        Blend(pen + g->bitmap_left + int(col), y + baseline - g->bitmap_top + int(row), rgb,
              g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col]);
    pen += advance;
  }
  if (font.underline && pen > x) HLine(x, y + baseline + 1, pen - x, rgb);
  return pen - x;
}

bool PictureCanvas::SavePng(const std::string& path, std::string* error) const {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    if (error) *error = "cannot create " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    if (error) *error = "out of memory";
    return false;
  }
  // libpng reports failures by longjmp; nothing here owns memory that the jump would leak.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = "cannot write " + path;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(width_), png_uint_32(height_), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height_; ++y) png_write_row(png, const_cast<png_bytep>(&rgb_[size_t(y) * size_t(width_) * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace platform
