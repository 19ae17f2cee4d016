// Scan conversion: which pixels a line, an ellipse, a rounded rectangle or
// a polygon covers, as regions in the coordinates they were given in.
//
// A shape covers the pixels whose centres (x + 0.5, y + 0.5) lie inside it,
// so that a box [left, right) x [top, bottom) covers no pixel beyond its
// right and bottom edges. Lines take, at each step along their major axis,
// the pixel nearest the true line, a tie going up (x-major) or left
// (y-major) whichever way the line is drawn; they run from the first point on.
#pragma once

#include <functional>
#include <vector>

#include "gdi/gdi_device.h"
#include "gdi/region.h"

namespace win::gdi {

// The whole plane: scanning within it leaves nothing out. Drawing scans
// within the surface (and a margin) instead, so that a shape far larger
// than the surface costs only what lies on it.
constexpr gfx::Rect32 kEverywhere{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};

// The pixels of the line from a to b, in order; b itself only when `last`.
// Pixels outside `within` are stepped over but not kept.
void LinePixels(Point32 a, Point32 b, bool last, std::vector<Point32>& out,
                const gfx::Rect32& within = kEverywhere);
// The union of single pixels.
gfx::Region PixelRegion(const std::vector<Point32>& pixels);
// Each shape only within `within`.
gfx::Region EllipseRegion(const gfx::Rect32& box, const gfx::Rect32& within = kEverywhere);
gfx::Region RoundRectRegion(const gfx::Rect32& box, std::int32_t ellipseWidth, std::int32_t ellipseHeight,
                            const gfx::Rect32& within = kEverywhere);
// fillMode 1 ALTERNATE (even-odd), 2 WINDING (non-zero).
gfx::Region PolygonRegion(const Point32* points, const int* counts, int polygons, int fillMode,
                          const gfx::Rect32& within = kEverywhere);
// The pixels of `region` for which inside(x + 0.5, y + 0.5) holds.
gfx::Region FilterRegion(const gfx::Region& region, const std::function<bool(double, double)>& inside);
// The pixels of `shape` with a 4-neighbour outside it: its one-pixel outline.
gfx::Region Boundary(const gfx::Region& shape);
// `box` grown (negative: shrunk) by `d` on every side.
gfx::Rect32 Grow(const gfx::Rect32& box, std::int32_t d);

}  // namespace win::gdi
