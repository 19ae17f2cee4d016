// PNG files of drawing surfaces (see png.h), through libpng's simplified API.
#include "display/png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace win::gfx::png {

bool Save(const Surface& surface, const std::string& path, const Rect32* area) {
  Rect32 r = Intersect(area ? *area : Rect32{0, 0, surface.width, surface.height},
                       {0, 0, surface.width, surface.height});
  if (r.Empty()) return false;
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  std::uint8_t* o = rgb.data();
  for (int y = r.top; y < r.bottom; ++y) {
    const std::uint32_t* row = surface.Row(y);
    for (int x = r.left; x < r.right; ++x) {
      std::uint32_t p = row[x];
      *o++ = static_cast<std::uint8_t>(p >> 16);
      *o++ = static_cast<std::uint8_t>(p >> 8);
      *o++ = static_cast<std::uint8_t>(p);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), w * 3, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool Load(const std::string& path, Surface* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  Surface s = MakeSurface(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), 24, 0);
  const std::uint8_t* p = rgb.data();
  for (std::uint32_t& px : s.pixels) {
    px = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    p += 3;
  }
  *out = std::move(s);
  return true;
}

Difference Compare(const Surface& a, const Surface& b, int tolerance) {
  Difference d;
  d.sameSize = a.width == b.width && a.height == b.height;
  if (!d.sameSize) return d;
  for (int y = 0; y < a.height; ++y) {
    const std::uint32_t* ra = a.Row(y);
    const std::uint32_t* rb = b.Row(y);
    for (int x = 0; x < a.width; ++x) {
      int worst = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        int ca = static_cast<int>((ra[x] >> shift) & 0xFF);
        int cb = static_cast<int>((rb[x] >> shift) & 0xFF);
        worst = std::max(worst, std::abs(ca - cb));
      }
      d.worst = std::max(d.worst, worst);
      if (worst <= tolerance) continue;
      d.bounds = d.pixels == 0 ? Rect32{x, y, x + 1, y + 1}
                               : Rect32{std::min(d.bounds.left, x), std::min(d.bounds.top, y),
                                        std::max(d.bounds.right, x + 1), std::max(d.bounds.bottom, y + 1)};
      ++d.pixels;
    }
  }
  return d;
}

std::string CheckGolden(const Surface& actual, const std::string& goldenPath, int tolerance,
                        std::int64_t maxPixels) {
  const char* update = std::getenv("KV_UPDATE_GOLDENS");
  if (update && std::strcmp(update, "1") == 0) {
    return Save(actual, goldenPath) ? std::string() : "cannot write " + goldenPath;
  }
  std::string actualPath = goldenPath;
  if (actualPath.size() > 4 && actualPath.ends_with(".png")) actualPath.resize(actualPath.size() - 4);
  actualPath += ".actual.png";
  Surface golden;
  if (!Load(goldenPath, &golden)) {
    Save(actual, actualPath);
    return "no golden image " + goldenPath + " (actual picture in " + actualPath + ")";
  }
  Difference d = Compare(actual, golden, tolerance);
  if (!d.sameSize) {
    Save(actual, actualPath);
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + " against the golden's " +
           std::to_string(golden.width) + "x" + std::to_string(golden.height) + " (actual in " + actualPath + ")";
  }
  if (d.pixels <= maxPixels) {
    std::remove(actualPath.c_str());
    return {};
  }
  Save(actual, actualPath);
  return std::to_string(d.pixels) + " pixels differ (worst by " + std::to_string(d.worst) + ") within (" +
         std::to_string(d.bounds.left) + "," + std::to_string(d.bounds.top) + ")-(" +
         std::to_string(d.bounds.right) + "," + std::to_string(d.bounds.bottom) + "); actual in " + actualPath;
}

}  // namespace win::gfx::png
