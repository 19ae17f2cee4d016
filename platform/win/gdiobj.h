// GDI drawing objects: pens, brushes, stock objects, and the rules that
// every object kind (pens, brushes, fonts, bitmaps, regions, palettes)
// follows in SelectObject, DeleteObject and GetObject.
//
// Rules, as Windows keeps them: SelectObject answers the object it put out
// (for a region, the clip region's complexity); an object selected into any
// DC, or held by a DC's saved state, is not deleted (DeleteObject answers
// FALSE); stock objects are never deleted (DeleteObject answers TRUE and
// leaves them); a bitmap is selected into one memory DC at a time.
#pragma once

#include "win/types.h"

namespace win {

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// Brush styles and hatches.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_INDEXED = 4;
constexpr UINT BS_DIBPATTERN = 5;

constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;

// 10 bytes, as a 16-bit program passes it.
#pragma pack(push, 1)
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x is the width; y is not used
  COLORREF lopnColor;
};
// 8 bytes.
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  std::int16_t lbHatch;  // the hatch, or a bitmap handle for BS_PATTERN
};
#pragma pack(pop)
static_assert(sizeof(LOGPEN) == 10 && sizeof(LOGBRUSH) == 8);

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The brush copies the bitmap's top-left 8x8 pixels: the bitmap may be
// deleted afterwards. A monochrome bitmap draws in the DC's text (0) and
// background (1) colours.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// The pattern of a packed DIB (header, colour table, rows) in a global
// block, `usage` DIB_RGB_COLORS or DIB_PAL_COLORS; the block stays the caller's.
HBRUSH CreateDIBPatternBrush(HGLOBAL dib, UINT usage);
// BS_DIBPATTERN takes the block in lbHatch and the usage in lbColor.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

HGDIOBJ GetStockObject(int index);  // 0 for an unknown index
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
// Copies up to `size` bytes of the object's record (LOGPEN, LOGBRUSH,
// BITMAP, LOGFONT, a palette's entry count); the bytes copied, 0 on error.
int GetObject(HGDIOBJ object, int size, void* out);
// Lets the next selection of a brush take the DC's brush origin anew, and
// a palette be mapped to the system palette anew.
BOOL UnrealizeObject(HGDIOBJ object);

}  // namespace win
