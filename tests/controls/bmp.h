// Pictures the controls' tests write as files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace chptest {

using Pixel = std::function<std::uint32_t(int x, int y)>;  // 0x00RRGGBB

// A 24-bit BMP, bottom row first, rows padded to 4 bytes.
inline std::string Bmp(int w, int h, const Pixel& at) {
  int row = (w * 3 + 3) & ~3;
  std::string b(54 + static_cast<std::size_t>(row) * h, '\0');
  auto put32 = [&](std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = at(x, h - 1 - y);
      std::size_t o = 54 + static_cast<std::size_t>(y) * row + 3 * x;
      b[o] = static_cast<char>(c), b[o + 1] = static_cast<char>(c >> 8), b[o + 2] = static_cast<char>(c >> 16);
    }
  return b;
}

// A 256-colour BMP: entry i of its palette is colour(i), pixel (x, y) the
// entry at(x, y); rows padded to 4 bytes, bottom row first.
inline std::string Bmp8(int w, int h, const std::function<std::uint32_t(int i)>& colour,
                        const std::function<std::uint8_t(int x, int y)>& at) {
  int row = (w + 3) & ~3;
  std::string b(54 + 1024 + static_cast<std::size_t>(row) * h, '\0');
  auto put32 = [&](std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54 + 1024);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1, b[28] = 8;
  for (int i = 0; i < 256; ++i) put32(54 + 4u * i, colour(i) & 0xFFFFFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b[54 + 1024 + static_cast<std::size_t>(y) * row + x] = static_cast<char>(at(x, h - 1 - y));
  return b;
}

}  // namespace chptest
