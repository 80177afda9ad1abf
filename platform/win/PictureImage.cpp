// Picture files through libpng's simplified reader, kept per path.
#include "platform/win/PictureImage.h"

#include <png.h>

#include <map>
#include <mutex>

#include "platform/win/ResourceTable.h"

namespace platform {

uint32_t PictureImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // Rows are stored top to bottom without padding, four bytes a pixel; the index is computed in
  // size_t so that the product cannot overflow int.
  const uint8_t* p = &rgba_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  // The bytes lie as R, G, B, A; alpha moves to the top byte.
  return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

std::shared_ptr<const PictureImage> PictureImage::Load(const std::string& path) {
  static std::mutex mu;
  static auto* cache = new std::map<std::string, std::shared_ptr<const PictureImage>>();
  // Held while the file is decoded too, so two threads asking for one path do not both read it.
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache->find(path);
  // A failed load is kept as null as well, so a file that appears later is not noticed by this
  // process.
  if (it != cache->end()) return it->second;
  std::shared_ptr<PictureImage> image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str())) {
    png.format = PNG_FORMAT_RGBA;
    // Resource pictures are small; a huge one is refused rather than allocated.
    if (png.width > 0 && png.height > 0 && png.width <= 4096 && png.height <= 4096) {
      image = std::make_shared<PictureImage>(int(png.width), int(png.height));
      // A row stride of 0 means tightly packed rows, which is how rgba_ is sized. A failed decode
      // drops the partly filled image.
      if (!png_image_finish_read(&png, nullptr, image->rgba_.data(), 0, nullptr)) image.reset();
    }
    // Needed for a refused size, where finish_read, which would release the reader, was not
    // called.
    png_image_free(&png);
  }
  (*cache)[path] = image;
  return image;
}

std::shared_ptr<const PictureImage> PictureImage::OfResource(const std::string& type, int id) {
  DWORD error = 0;
  const ImageResource* resource = ResourceTable::Get().FindImage(type, id, &error);
  if (!resource || resource->file.empty()) return nullptr;
  return Load(resource->file);
}

}  // namespace platform
