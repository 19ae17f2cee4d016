// Bitmaps: device-dependent bitmaps and their bits.
//
// A bitmap is monochrome (1 bit, 0 black, 1 white) or in a colour format
// of the screen. Its bits, as GetBitmapBits and SetBitmapBits carry them,
// are rows top-down, each padded to a 16-bit word: 1 bit a pixel with the
// high bit leftmost for monochrome, at the screen's depth for colour (4
// bits: indexes of the 16-colour palette, high nibble leftmost; 8 bits:
// indexes of the system palette; 24 bits: blue, green, red).
#pragma once

#include "win/types.h"

namespace win {

// 14 bytes, as a 16-bit program receives it.
#pragma pack(push, 1)
struct BITMAP {
  std::int16_t bmType;      // 0
  std::int16_t bmWidth;
  std::int16_t bmHeight;
  std::int16_t bmWidthBytes;  // bytes a row, even
  BYTE bmPlanes;
  BYTE bmBitsPixel;
  FARPTR bmBits;            // 0: the bits are GDI's
};
#pragma pack(pop)
static_assert(sizeof(BITMAP) == 14);

// `bits` (may be null: black) in the device format above.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// A bitmap in the format of the DC's device (monochrome for a memory DC
// holding a monochrome bitmap); a 0 width or height gives the stock 1x1
// monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A monochrome bitmap discardable in name only.
HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height);
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);

}  // namespace win
