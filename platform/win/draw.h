// Drawing: lines, shapes, fills, pixels and block transfers.
//
// Coordinates are logical (the DC's mapping applies). Drawing is aliased
// and pixel-exact: lines leave out their last point, shapes extend up to
// but not including their right and bottom coordinates, the pen is centred
// on a shape's outline unless it is PS_INSIDEFRAME (then it lies inside the
// bounding box), and everything is held to the DC's clip and visible
// regions. Pens and brushes combine with the pixels under them through the
// DC's ROP2; block transfers through a ternary raster operation.
#pragma once

#include "win/types.h"

namespace win {

// Ternary raster operations: the high word's low byte is the truth table
// (bit ((P << 2) | (S << 1) | D) is the result for pattern P, source S and
// destination D); the low word is the operation's encoding.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Lines.
DWORD MoveTo(HDC dc, int x, int y);  // the previous position
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);

// Shapes: outlined with the pen, filled with the brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);

// Fills with a brush (no pen, no ROP2: the brush is copied, FillRect) ...
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);  // one logical unit wide, at least a pixel
void InvertRect(HDC dc, const RECT* rect);
// ... the focus rectangle: every other pixel of the frame inverted, so a
// second call takes it away.
void DrawFocusRect(HDC dc, const RECT* rect);

// FloodFill fills with the brush the area around (x, y) bounded by
// `color`; ExtFloodFill can instead fill the area of that colour.
constexpr UINT FLOODFILLBORDER = 0;
constexpr UINT FLOODFILLSURFACE = 1;
BOOL FloodFill(HDC dc, int x, int y, COLORREF color);
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);

// Pixels: the colour set (as the device could show it), or -1 (0xFFFFFFFF)
// outside the clip region.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// Block transfers. A monochrome source drawn on colour turns 0 into the
// destination's text colour and 1 into its background colour; a colour
// source drawn on monochrome turns the source's background colour into 1
// and every other colour into 0.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// Negative sizes mirror. Shrinking keeps one of every run of source pixels
// (COLORONCOLOR), or ANDs (BLACKONWHITE) or ORs (WHITEONBLACK) them.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop);

// An icon or cursor at (x, y), its own size in device pixels: the screen
// is ANDed with its mask, then XORed with its colours.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

}  // namespace win
