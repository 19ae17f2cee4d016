// Drawing calls: arguments checked, coordinates mapped, the device called
// (see win/draw.h).
#include "win/draw.h"

#include <vector>

#include "gdi/gdi_color.h"
#include "gdi/gdi_dc.h"
#include "gdi/gdi_rop.h"
#include "gdi/raster_paint.h"
#include "win/dc.h"

namespace win {

using gdi::DC;
using gdi::Point32;
using gfx::Rect32;
using gfx::Region;

namespace {

// Carries out the drawing calls by checking their arguments, mapping logical coordinates to device
// ones and passing the result to a procedure of the DC's device. Such a procedure may be null, in
// which case the call fails without drawing. The mapped coordinates don't include the DC's origin;
// code here that works on a surface itself adds it. Fills and frames end in patBlt, while
// transfers that need a source meet in gdi::StretchSurface, which sorts out mirroring and clipping
// before it calls blit. The current position lives in dc->s.pos in logical units.
DC* Drawing(HDC hdc) { return gdi::DCOf(hdc); }

std::vector<Point32> ToDevice(const DC& dc, const POINT* pts, int n) {
  std::vector<Point32> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(gdi::ToDevice(dc, pts[i].x, pts[i].y));
  return out;
}

// A rectangle of a RECT in device coordinates, right and bottom exclusive.
Rect32 DeviceRect(const DC& dc, const RECT& r) { return gdi::ToDeviceRect(dc, r.left, r.top, r.right, r.bottom); }

BOOL Patterned(HDC hdc, const Region& area, HBRUSH brush, DWORD rop) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->patBlt) return FALSE;
  dc->procs->patBlt(*dc, area, brush, rop);
  return TRUE;
}

BOOL ArcCall(HDC hdc, gdi::ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->arc) return FALSE;
  dc->procs->arc(*dc, kind, gdi::ToDeviceRect(*dc, l, t, r, b), gdi::ToDevice(*dc, xs, ys),
                 gdi::ToDevice(*dc, xe, ye));
  return TRUE;
}

}  // namespace

DWORD MoveTo(HDC hdc, int x, int y) {
  POINT old{};
  // Failure and an old position of (0, 0) both give 0; MoveToEx tells them apart.
  return MoveToEx(hdc, x, y, &old) ? MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)) : 0;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  DC* dc = Drawing(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = {static_cast<std::int16_t>(dc->s.pos.x), static_cast<std::int16_t>(dc->s.pos.y)};
  if (gdi::Recorded(*dc, gdi::StateCall::moveTo, {x, y})) return TRUE;
  dc->s.pos = {x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->polyline) return FALSE;
  Point32 pts[2] = {gdi::ToDevice(*dc, dc->s.pos.x, dc->s.pos.y), gdi::ToDevice(*dc, x, y)};
  dc->procs->polyline(*dc, pts, 2);
  // Kept in logical units, so a later change of mapping moves the start of the next line too.
  // Polyline leaves the position alone.
  dc->s.pos = {x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->polyline || !points || count < 2) return FALSE;
  // The short lines of frames and reliefs are mapped on the stack.
  constexpr int kShort = 8;
  if (count <= kShort) {
    Point32 pts[kShort];
    for (int i = 0; i < count; ++i) pts[i] = gdi::ToDevice(*dc, points[i].x, points[i].y);
    dc->procs->polyline(*dc, pts, count);
    return TRUE;
  }
  std::vector<Point32> pts = ToDevice(*dc, points, count);
  dc->procs->polyline(*dc, pts.data(), count);
  return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcCall(hdc, gdi::ArcKind::arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcCall(hdc, gdi::ArcKind::chord, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcCall(hdc, gdi::ArcKind::pie, l, t, r, b, xs, ys, xe, ye);
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->rectangle) return FALSE;
  dc->procs->rectangle(*dc, gdi::ToDeviceRect(*dc, l, t, r, b));
  return TRUE;
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int ew, int eh) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->roundRect) return FALSE;
  dc->procs->roundRect(*dc, gdi::ToDeviceRect(*dc, l, t, r, b), gdi::DeviceLengthX(*dc, ew),
                       gdi::DeviceLengthY(*dc, eh));
  return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->ellipse) return FALSE;
  dc->procs->ellipse(*dc, gdi::ToDeviceRect(*dc, l, t, r, b));
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  // The address of the parameter serves as a list of one count; the checks are PolyPolygon's.
  return PolyPolygon(hdc, points, &count, 1);
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->polygon || !points || !counts || polygons < 1) return FALSE;
  int total = 0;
  for (int i = 0; i < polygons; ++i) {
    // The counts are checked before anything is drawn, so one bad polygon stops the whole call.
    // The points lie in one run: counts 4 and 3 make 7 points, the second polygon starting at
    // index 4.
    if (counts[i] < 2) return FALSE;
    total += counts[i];
  }
  std::vector<Point32> pts = ToDevice(*dc, points, total);
  dc->procs->polygon(*dc, pts.data(), counts, polygons);
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DC* dc = Drawing(hdc);
  if (!dc || !rect || !dc->procs->patBlt) return 0;
  // The brush goes in as an argument, so the one selected in the DC isn't touched.
  dc->procs->patBlt(*dc, Region(DeviceRect(*dc, *rect)), brush, PATCOPY);
  return TRUE;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DC* dc = Drawing(hdc);
  if (!dc || !rect) return 0;
  if (rect->right < rect->left || rect->bottom < rect->top) return 0;  // not drawn, as documented
  Rect32 r = DeviceRect(*dc, *rect);
  // One logical unit wide, at least a pixel.
  std::int32_t w = std::max(1, gdi::DeviceLengthX(*dc, 1)), h = std::max(1, gdi::DeviceLengthY(*dc, 1));
  // The rectangle less its inside: four bands, or the whole when nothing
  // is left inside.
  const Rect32 in{r.left + w, r.top + h, r.right - w, r.bottom - h};
  // The bands don't overlap, as the side ones stop between top and bottom. For (0, 0, 10, 6) and a
  // width of 1, the inside is (1, 1, 9, 5) and the left band (0, 1, 1, 5).
  const Region frame = in.Empty() ? Region(r)
                                  : Region::FromRects({{r.left, r.top, r.right, in.top},
                                                       {r.left, in.top, in.left, in.bottom},
                                                       {in.right, in.top, r.right, in.bottom},
                                                       {r.left, in.bottom, r.right, r.bottom}});
  return Patterned(hdc, frame, brush, PATCOPY);
}

void InvertRect(HDC hdc, const RECT* rect) {
  DC* dc = Drawing(hdc);
  if (dc && rect) Patterned(hdc, Region(DeviceRect(*dc, *rect)), 0, DSTINVERT);
}

// Inverts a dotted frame, so drawing the same rectangle again removes it. Dots sit where x + y is
// even before the origin is added, and both ways below must agree on that.
void DrawFocusRect(HDC hdc, const RECT* rect) {
  DC* dc = Drawing(hdc);
  if (!dc || !rect) return;
  Rect32 r = DeviceRect(*dc, *rect);
  if (r.Empty()) return;
  if (gdi::FastPaths() && dc->procs == &gdi::RasterDevice() && dc->surface) {
    const Rect32 on{r.left + dc->origin.x, r.top + dc->origin.y, r.right + dc->origin.x, r.bottom + dc->origin.y};
    // The surface coordinates include the origin, so the parity is shifted by it: with an origin
    // of (3, 4), dots fall where the surface x + y is odd.
    gdi::InvertDottedFrame(*dc->surface, gdi::DrawRegion(*dc), on, (dc->origin.x + dc->origin.y) & 1);
    return;
  }
  // Every other pixel of the frame, by the parity of x + y, made row by row
  // from the top and left to right: already in the region's order.
  std::vector<Rect32> dots;
  dots.reserve(static_cast<std::size_t>(r.right - r.left + r.bottom - r.top) + 2);
  auto dot = [&](std::int32_t x, std::int32_t y) {
    if (((x + y) & 1) == 0) dots.push_back({x, y, x + 1, y + 1});
  };
  auto row = [&](std::int32_t y) {
    // Starts on the first even sum: for left 3 and y 4 the sum is 7, so x begins at 4.
    for (std::int32_t x = r.left + ((r.left + y) & 1); x < r.right; x += 2) dots.push_back({x, y, x + 1, y + 1});
  };
  row(r.top);
  for (std::int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    // A frame one pixel wide has the same left and right column, which must not be listed twice.
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
  // The same goes for a frame one pixel high.
  if (r.bottom - 1 > r.top) row(r.bottom - 1);
  Patterned(hdc, Region::FromRects(dots), 0, DSTINVERT);
}

BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }

BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->floodFill) return FALSE;
  Point32 p = gdi::ToDevice(*dc, x, y);
  return dc->procs->floodFill(*dc, p.x, p.y, color, type);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->setPixel) return CLR_INVALID;
  Point32 p = gdi::ToDevice(*dc, x, y);
  return dc->procs->setPixel(*dc, p.x, p.y, color);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DC* dc = Drawing(hdc);
  if (!dc || !dc->procs->getPixel) return CLR_INVALID;
  Point32 p = gdi::ToDevice(*dc, x, y);
  return dc->procs->getPixel(*dc, p.x, p.y);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  DC* dc = Drawing(hdc);
  // An operation that reads a source has none here: nothing is drawn.
  if (!dc || gdi::UsesSource(static_cast<std::uint8_t>(rop >> 16))) return FALSE;
  return Patterned(hdc, Region(gdi::ToDeviceRect(*dc, x, y, x + width, y + height)), dc->s.brush, rop);
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  // The sizes are equal in logical units; if the two DCs map them differently, the picture is
  // still stretched.
  return StretchBlt(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
  DC* d = Drawing(dst);
  if (!d) return FALSE;
  auto code = static_cast<std::uint8_t>(rop >> 16);
  if (!gdi::UsesSource(code)) return PatBlt(dst, x, y, width, height, rop);
  DC* s = gdi::DCOf(src);
  if (!s || !s->surface) return FALSE;
  Point32 sa = gdi::ToDevice(*s, xSrc, ySrc), sb = gdi::ToDevice(*s, xSrc + srcWidth, ySrc + srcHeight);
  // The surface is read directly, so the source DC's origin is added here. The destination keeps
  // plain device coordinates, like other calls to the device.
  sa = {sa.x + s->origin.x, sa.y + s->origin.y};
  sb = {sb.x + s->origin.x, sb.y + s->origin.y};
  std::uint32_t bk = gdi::NearestPixel(gdi::DepthOf(*s), gdi::ResolveColor(*s, s->s.bkColor));
  return gdi::StretchSurface(*d, gdi::ToDevice(*d, x, y), gdi::ToDevice(*d, x + width, y + height), *s->surface, sa,
                             sb, bk, rop);
}

namespace gdi {

BOOL StretchSurface(DC& d, Point32 da, Point32 db, const gfx::Surface& src, Point32 sa, Point32 sb,
                    std::uint32_t bkPixel, DWORD rop, const std::uint8_t* drawn) {
  if (!d.procs->blit) return FALSE;
  // A negative extent covers the pixels from its start back: (x + width, x].
  auto back = [](Point32& a, Point32& b) {
    // With x 10 and width -4 the ends are 10 and 6, meant as pixels 7 to 10. Adding one to both
    // gives 11 and 7, which as a half-open range covers just those.
    if (b.x < a.x) {
      ++a.x;
      ++b.x;
    }
    if (b.y < a.y) {
      ++a.y;
      ++b.y;
    }
  };
  back(da, db);
  back(sa, sb);
  // Mirroring is carried by the destination's order alone.
  bool flipX = (db.x < da.x) != (sb.x < sa.x);
  // Two reversals cancel out: if source and destination both run backwards, the picture isn't
  // mirrored.
  bool flipY = (db.y < da.y) != (sb.y < sa.y);
  Rect32 dr{std::min(da.x, db.x), std::min(da.y, db.y), std::max(da.x, db.x), std::max(da.y, db.y)};
  Rect32 sr{std::min(sa.x, sb.x), std::min(sa.y, sb.y), std::max(sa.x, sb.x), std::max(sa.y, sb.y)};
  if (!flipX && !flipY && dr.right - dr.left == sr.right - sr.left && dr.bottom - dr.top == sr.bottom - sr.top) {
    // A 1:1 transfer reads only the source's pixels: the destination shrinks with the source.
    Rect32 in = gfx::Intersect(sr, {0, 0, src.width, src.height});
    // A source rectangle wholly off the surface draws nothing, and that counts as success.
    if (in.Empty()) return TRUE;
    // The destination loses at each edge what the source lost: a source of 0 to 20 on a surface 16
    // wide turns a destination of 100 to 120 into 100 to 116.
    dr = {dr.left + in.left - sr.left, dr.top + in.top - sr.top, dr.right + in.right - sr.right,
          dr.bottom + in.bottom - sr.bottom};
    sr = in;
  }
  // Left greater than right tells blit to mirror; the source rectangle stays in order. Empty
  // checks or intersections on dr belong before this point.
  if (flipX) std::swap(dr.left, dr.right);
  if (flipY) std::swap(dr.top, dr.bottom);
  d.procs->blit(d, dr, BlitSource{&src, sr, bkPixel, drawn}, rop);
  return TRUE;
}

}  // namespace gdi
}  // namespace win
