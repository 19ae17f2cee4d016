// The objects behind HICON and HCURSOR, and the reading of .ICO and .CUR
// files (and of the icon and cursor resources, which hold such files).
//
// File layout (little-endian): a 6-byte header {u16 0, u16 type (1 icon,
// 2 cursor), u16 count}, then count 16-byte entries {u8 width, u8 height
// (0 = 256), u8 colours, u8 0, u16 planes (cursor: hot spot x), u16 bits a
// pixel (cursor: hot spot y), u32 bytes, u32 offset}. Each image is a DIB:
// a BITMAPINFOHEADER (40 bytes, height twice the picture's), the colour
// table (1, 4 and 8 bits a pixel), the XOR picture and the 1-bit AND mask,
// rows bottom-up, each padded to 32 bits. Every size and offset is checked
// against the file; images compressed any other way are refused.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "win/types.h"

namespace win::icon {

struct Picture {
  bool isIcon = true;
  bool shared = false;  // loaded or built in: DestroyIcon refuses it
  int width = 0;
  int height = 0;
  POINT hotSpot{0, 0};
  std::vector<std::uint8_t> andMask;   // width * height, 1 = the screen shows through
  std::vector<std::uint32_t> xorColor; // width * height, 0x00RRGGBB
};

// The picture of a live icon or cursor handle; null otherwise.
const Picture* Of(HICON handle);
// A new handle for a picture (Kind::cursor); 0 when the table is full.
HICON Add(Picture picture);

// Reads an .ICO or .CUR file's image of width x height with the most colours
// (without one of that size, the largest); false for a damaged file or a file
// of the other type (an icon when `wantIcon` is false, or a cursor).
bool ReadFile(std::span<const std::uint8_t> file, bool wantIcon, int width, int height, Picture* out);
// Whether every image of an .ICO or .CUR file (an icon when `wantIcon`)
// reads.
bool CheckFile(std::span<const std::uint8_t> file, bool wantIcon);

}  // namespace win::icon
