// Regions and clipping.
//
// A region is a set of pixels (device coordinates when used with a DC).
// Calls that answer a region's shape answer its complexity: NULLREGION
// (empty), SIMPLEREGION (one rectangle), COMPLEXREGION, or ERROR. A DC's
// clip region is the program's own; drawing is held to it and to the
// visible region of the DC's window or bitmap, which stay apart.
#pragma once

#include "win/types.h"

namespace win {

constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// The curved regions leave out the box's right and bottom lines: they are
// a pixel smaller than the outlined Ellipse or RoundRect of the same box.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
// Pixel centres inside the polygons (ALTERNATE or WINDING).
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode);
// `dst` = `a` op `b` (RGN_COPY: `a`); `dst` may be `a` or `b`.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
BOOL EqualRgn(HRGN a, HRGN b);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
int GetRgnBox(HRGN region, RECT* box);
void SetRectRgn(HRGN region, int left, int top, int right, int bottom);

// Drawing regions: the region is taken in logical coordinates, each of its
// rectangles mapped to the device.
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN region);
BOOL PaintRgn(HDC dc, HRGN region);  // with the selected brush

// Clipping. SelectClipRgn copies the region (0 removes the clip region).
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);  // logical
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);                                // logical
// The smallest rectangle around what may be drawn, logical.
int GetClipBox(HDC dc, RECT* box);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);
// A copy of the clip region into `region`: 1 copied, 0 none, -1 error
// (Win32's GetClipRgn).
int GetClipRgn(HDC dc, HRGN region);

}  // namespace win
