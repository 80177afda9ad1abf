// An RGBA image for window pictures: the picture file of an icon or bitmap resource, read from
// PNG once per process and kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class PictureImage {
 public:
  PictureImage(int width, int height) : width_(width), height_(height), rgba_(size_t(width) * size_t(height) * 4) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  // 0xAARRGGBB; transparent outside.
  uint32_t Pixel(int x, int y) const;

  // The image of a PNG file; null when it cannot be read. Kept per path for the process.
  static std::shared_ptr<const PictureImage> Load(const std::string& path);
  // The picture file of a resource ("ICON", "BITMAP") of this program; null when the resource
  // names none or it cannot be read.
  static std::shared_ptr<const PictureImage> OfResource(const std::string& type, int id);

 private:
  int width_;
  int height_;
  std::vector<uint8_t> rgba_;
};

}  // namespace platform
