// A window picture read back from its PNG file, with the pixel questions picture tests ask.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zbtest {

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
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
  // Pixels in the rectangle whose colour passes the test.
  template <typename Test>
  int Count(int x, int y, int w, int h, Test test) const {
    int n = 0;
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) n += test(At(xx, yy)) ? 1 : 0;
    return n;
  }
};

inline bool ReadPng(const std::string& path, Png* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

// Blue enough to be a link: the blue channel high, red and green low.
inline bool IsBlue(uint32_t rgb) {
  return (rgb & 0xFF) > 0xA0 && ((rgb >> 16) & 0xFF) < 0x40 && ((rgb >> 8) & 0xFF) < 0x80;
}

}  // namespace zbtest
