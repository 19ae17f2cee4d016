// PNG files of drawing surfaces: screenshots and the golden images of tests.
//
// Pixels are written as 8-bit RGB; any PNG (grey, palette, 16-bit, alpha)
// is read into a surface of 0x00RRGGBB pixels (alpha dropped, depth 24).
// A comparison counts the pixels whose red, green or blue differ by more
// than a tolerance, so that goldens survive rounding but not a wrong line.
#pragma once

#include <cstdint>
#include <string>

#include "gdi/surface.h"

namespace win::gfx::png {

// Writes the surface, or the part `area` of it (clipped), as a PNG file;
// false when the file cannot be written or the area is empty.
bool Save(const Surface& surface, const std::string& path, const Rect32* area = nullptr);
// Reads a PNG file into `out`; false (and `out` untouched) for a missing or
// damaged file or one larger than 16384 pixels a side.
bool Load(const std::string& path, Surface* out);

struct Difference {
  bool sameSize = false;
  std::int64_t pixels = 0;  // pixels off by more than the tolerance
  int worst = 0;            // the largest channel difference seen
  Rect32 bounds{0, 0, 0, 0};  // where they lie
};
// Compares two surfaces of the same size, channel by channel.
Difference Compare(const Surface& a, const Surface& b, int tolerance);

// Checks a surface against a golden image: the surface matches when no more
// than `maxPixels` pixels differ by more than `tolerance`. On a mismatch the
// actual picture is written beside the golden as NAME.actual.png. With
// KV_UPDATE_GOLDENS=1 in the environment the golden is written anew instead
// (look at it before committing). Returns an empty text on success, else what
// went wrong.
std::string CheckGolden(const Surface& actual, const std::string& goldenPath, int tolerance = 2,
                        std::int64_t maxPixels = 0);

}  // namespace win::gfx::png
