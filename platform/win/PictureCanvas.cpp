// The picture behind window drawings: pixels in memory, text through FreeType, PNG through libpng.
#include "platform/win/PictureCanvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace platform {

namespace {

const char* const kFontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/TTF/DejaVuSans.ttf"};
constexpr int kPixelSize = 11;
constexpr int kBaseline = 10;  // from the top of a line

}  // namespace

struct PictureCanvas::Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  Font() {
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return;
    }
    for (const char* file : kFontFiles)
      if (FT_New_Face(library, file, 0, &face) == 0) break;
      else face = nullptr;
    if (face) FT_Set_Pixel_Sizes(face, 0, kPixelSize);
  }
  ~Font() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

PictureCanvas::PictureCanvas(int width, int height, uint32_t background)
    : width_(std::max(1, width)), height_(std::max(1, height)), font_(new Font) {
  rgb_.resize(size_t(width_) * size_t(height_) * 3);
  Fill(0, 0, width_, height_, background);
}

PictureCanvas::~PictureCanvas() { delete font_; }

uint32_t PictureCanvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

void PictureCanvas::Blend(int x, int y, uint32_t rgb, int alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) return;
  uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
  const int c[3] = {int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF};
  for (int k = 0; k < 3; ++k) p[k] = uint8_t((c[k] * alpha + p[k] * (255 - alpha)) / 255);
}

void PictureCanvas::Fill(int x, int y, int w, int h, uint32_t rgb) {
  const int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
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

int PictureCanvas::TextWidth(const std::string& text) {
  if (!font_->face) return int(text.size()) * 6;
  int width = 0;
  for (unsigned char c : text) {
    if (FT_Load_Char(font_->face, c < 0x20 ? ' ' : c, FT_LOAD_DEFAULT) != 0) continue;
    width += int(font_->face->glyph->advance.x >> 6);
  }
  return width;
}

int PictureCanvas::Text(int x, int y, const std::string& text, uint32_t rgb, int maxWidth) {
  int pen = x;
  const int limit = maxWidth > 0 ? x + maxWidth : width_;
  for (unsigned char c : text) {
    if (c == '&') continue;  // mnemonic markers are not drawn
    if (!font_->face) {
      if (pen + 6 > limit) break;
      if (c > ' ') Frame(pen, y + 3, 5, 8, rgb);
      pen += 6;
      continue;
    }
    // Text is Windows-1252; characters outside ASCII are drawn by their Latin-1 code point.
    if (FT_Load_Char(font_->face, c < 0x20 ? ' ' : c, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = font_->face->glyph;
    const int advance = int(g->advance.x >> 6);
    if (pen + advance > limit) break;
    for (unsigned row = 0; row < g->bitmap.rows; ++row)
      for (unsigned col = 0; col < g->bitmap.width; ++col)
        Blend(pen + g->bitmap_left + int(col), y + kBaseline - g->bitmap_top + int(row), rgb,
              g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col]);
    pen += advance;
  }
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
  for (int y = 0; y < height_; ++y)
    png_write_row(png, const_cast<png_bytep>(&rgb_[size_t(y) * size_t(width_) * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace platform
