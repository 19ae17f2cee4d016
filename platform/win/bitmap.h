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

// --- device-independent bitmaps ---
//
// A DIB is a header (BITMAPINFOHEADER, 40 bytes, or the older
// BITMAPCOREHEADER, 12 bytes), a colour table (RGBQUAD or RGBTRIPLE for
// DIB_RGB_COLORS; 16-bit indexes into the DC's palette for DIB_PAL_COLORS)
// for 1, 4 and 8 bits a pixel, then rows padded to 32 bits, bottom row
// first, or top row first when biHeight is negative. 24-bit pixels are
// blue, green, red; 16-bit pixels 5-5-5 (red highest) and 32-bit ones
// blue, green, red, unused are read and written too (BITMAPINFOHEADER only).
// Scan lines are counted from the first row stored.
// BI_RLE8 and BI_RLE4 rows (bottom-up, biSizeImage bytes) are read too.
namespace win {

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  DWORD biSize;  // 40
  LONG biWidth;
  LONG biHeight;  // negative: top-down
  WORD biPlanes;  // 1
  WORD biBitCount;
  DWORD biCompression;  // BI_RGB
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;  // 0: all 2^biBitCount
  DWORD biClrImportant;
};
struct BITMAPCOREHEADER {
  DWORD bcSize;  // 12
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct RGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
struct BITMAPCOREINFO {
  BITMAPCOREHEADER bmciHeader;
  RGBTRIPLE bmciColors[1];
};
// The 14 bytes before the header in a .BMP file.
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM"
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPCOREHEADER) == 12 && sizeof(RGBQUAD) == 4 &&
              sizeof(RGBTRIPLE) == 3 && sizeof(BITMAPFILEHEADER) == 14);

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// A bitmap in the DC's format (monochrome for a memory DC holding a
// monochrome bitmap), its bits set from the DIB when `init` has CBM_INIT.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// Sets `scans` rows from `start` (0 is the DIB's first stored row); the rows set.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT scans, const void* bits, const BITMAPINFO* info,
              UINT usage);
// Copies rows out in the format `info` asks (width, height and depth are
// the bitmap's when biBitCount is 0), with the colour table it used; with
// `bits` null only the header and the table are filled. The rows copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT scans, void* bits, BITMAPINFO* info, UINT usage);
// The DIB's rows `start`..`start + scans` drawn 1:1 at (x, y): (xSrc, ySrc)
// is counted from the DIB's lower left corner (upper left for top-down).
int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, UINT start, UINT scans,
                      const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

}  // namespace win
