// Region objects, region drawing and DC clipping (see win/rgn.h).
#include "win/rgn.h"

#include <vector>

#include "gdi/gdi_dc.h"
#include "gdi/gdi_objects.h"
#include "gdi/gdi_scan.h"
#include "win/draw.h"

namespace win {

using gdi::Point32;
using gfx::Rect32;
using gfx::Region;

namespace {

Rect32 Ordered(int l, int t, int r, int b) {
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

HRGN NewRegion(Region r) { return gdi::AddObject(handles::Kind::region, new Region(std::move(r))); }

std::vector<Point32> Points(const POINT* pts, int n) {
  std::vector<Point32> out;
  for (int i = 0; i < n; ++i) out.push_back({pts[i].x, pts[i].y});
  return out;
}

// A region in a DC's logical coordinates, on the device.
Region ToDevice(const gdi::DC& dc, const Region& r) {
  std::vector<Rect32> rects;
  for (const Rect32& q : r.Rects()) rects.push_back(gdi::ToDeviceRect(dc, q.left, q.top, q.right, q.bottom));
  return Region::FromRects(rects);
}

// The clip region now in force, device coordinates (all the visible region when none).
Region CurrentClip(gdi::DC& dc) {
  Region draw = gdi::DrawRegion(dc);
  draw.Offset(-dc.origin.x, -dc.origin.y);
  return draw;
}

// Applies `op` of `r` (device) to the DC's clip region.
int ChangeClip(gdi::DC& dc, const Region& r, Region::Op op) {
  if (!dc.s.hasClip) {
    // Without a clip region, the whole surface stands for it.
    std::int32_t w = dc.surface ? dc.surface->width : 0x7FFF, h = dc.surface ? dc.surface->height : 0x7FFF;
    dc.s.clip = Region({-dc.origin.x, -dc.origin.y, w - dc.origin.x, h - dc.origin.y});
    dc.s.hasClip = true;
  }
  dc.s.clip = Region::Combine(dc.s.clip, r, op);
  gdi::ClipChanged(dc);
  return gdi::DrawRegion(dc).Complexity();
}

// The curved regions leave out the box's right and bottom lines, as Windows'
// do: they are the shape a null pen draws, a pixel smaller than the outlined one.
Rect32 CurveBox(int l, int t, int r, int b) {
  Rect32 box = Ordered(l, t, r, b);
  return {box.left, box.top, box.right - 1, box.bottom - 1};
}

}  // namespace

HRGN CreateRectRgn(int l, int t, int r, int b) { return NewRegion(Region(Ordered(l, t, r, b))); }
HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : 0; }
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int ew, int eh) {
  return NewRegion(gdi::RoundRectRegion(CurveBox(l, t, r, b), ew, eh));
}
HRGN CreateEllipticRgn(int l, int t, int r, int b) { return NewRegion(gdi::EllipseRegion(CurveBox(l, t, r, b))); }
HRGN CreateEllipticRgnIndirect(const RECT* r) {
  return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : 0;
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode) {
  if (!points || !counts || polygons < 1 || (fillMode != 1 && fillMode != 2)) return 0;
  int total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return 0;
    total += counts[i];
  }
  std::vector<Point32> pts = Points(points, total);
  return NewRegion(gdi::PolygonRegion(pts.data(), counts, polygons, fillMode));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  Region* d = gdi::RegionOf(dst);
  const Region* ra = gdi::RegionOf(a);
  const Region* rb = gdi::RegionOf(b);
  if (!d || !ra || mode < RGN_AND || mode > RGN_COPY || (mode != RGN_COPY && !rb)) return ERROR;
  static constexpr Region::Op kOps[] = {Region::Op::And, Region::Op::Or, Region::Op::Xor, Region::Op::Diff};
  *d = mode == RGN_COPY ? *ra : Region::Combine(*ra, *rb, kOps[mode - 1]);
  return d->Complexity();
}

BOOL EqualRgn(HRGN a, HRGN b) {
  const Region* ra = gdi::RegionOf(a);
  const Region* rb = gdi::RegionOf(b);
  return ra && rb && *ra == *rb;
}

int OffsetRgn(HRGN region, int dx, int dy) {
  Region* r = gdi::RegionOf(region);
  if (!r) return ERROR;
  r->Offset(dx, dy);
  return r->Complexity();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  const Region* r = gdi::RegionOf(region);
  return r && r->Contains(x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  const Region* r = gdi::RegionOf(region);
  return r && rect && r->Intersects(Ordered(rect->left, rect->top, rect->right, rect->bottom));
}

int GetRgnBox(HRGN region, RECT* box) {
  const Region* r = gdi::RegionOf(region);
  if (!r || !box) return ERROR;
  *box = gfx::ToRECT(r->Bounds());
  return r->Complexity();
}

void SetRectRgn(HRGN region, int l, int t, int r, int b) {
  if (Region* g = gdi::RegionOf(region)) *g = Region(Ordered(l, t, r, b));
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
  gdi::DC* dc = gdi::DCOf(hdc);
  const Region* r = gdi::RegionOf(region);
  if (!dc || !r || !gdi::BrushOf(brush) || !dc->procs->patBlt) return FALSE;
  dc->procs->patBlt(*dc, ToDevice(*dc, *r), brush, PATCOPY);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN region) {
  gdi::DC* dc = gdi::DCOf(hdc);
  return dc && FillRgn(hdc, region, dc->s.brush);
}

BOOL InvertRgn(HDC hdc, HRGN region) {
  gdi::DC* dc = gdi::DCOf(hdc);
  const Region* r = gdi::RegionOf(region);
  if (!dc || !r || !dc->procs->patBlt) return FALSE;
  dc->procs->patBlt(*dc, ToDevice(*dc, *r), 0, DSTINVERT);
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
  gdi::DC* dc = gdi::DCOf(hdc);
  const Region* r = gdi::RegionOf(region);
  if (!dc || !r || !gdi::BrushOf(brush) || !dc->procs->patBlt || width < 1 || height < 1) return FALSE;
  // The frame is what of the region lies within width x height of its outside.
  Region d = ToDevice(*dc, *r);
  std::int32_t w = gdi::DeviceLengthX(*dc, width), h = gdi::DeviceLengthY(*dc, height);
  Region inner = d;
  for (std::int32_t dx = -w; dx <= w; dx += w) {
    for (std::int32_t dy = -h; dy <= h; dy += h) {
      Region moved = d;
      moved.Offset(dx, dy);
      inner &= moved;
    }
  }
  dc->procs->patBlt(*dc, Region::Combine(d, inner, Region::Op::Diff), brush, PATCOPY);
  return TRUE;
}

int SelectClipRgn(HDC hdc, HRGN region) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc) return ERROR;
  const Region* r = gdi::RegionOf(region);
  if (region && !r) return ERROR;
  if (gdi::Recorded(*dc, gdi::StateCall::selectClipRgn, {region})) return SIMPLEREGION;
  dc->s.hasClip = r != nullptr;
  dc->s.clip = r ? *r : Region();
  gdi::ClipChanged(*dc);
  return gdi::DrawRegion(*dc).Complexity();
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc) return ERROR;
  if (gdi::Recorded(*dc, gdi::StateCall::intersectClipRect, {l, t, r, b})) return SIMPLEREGION;
  return ChangeClip(*dc, Region(gdi::ToDeviceRect(*dc, l, t, r, b)), Region::Op::And);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc) return ERROR;
  if (gdi::Recorded(*dc, gdi::StateCall::excludeClipRect, {l, t, r, b})) return SIMPLEREGION;
  return ChangeClip(*dc, Region(gdi::ToDeviceRect(*dc, l, t, r, b)), Region::Op::Diff);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc) return ERROR;
  if (gdi::Recorded(*dc, gdi::StateCall::offsetClipRgn, {dx, dy})) return SIMPLEREGION;
  if (dc->s.hasClip) {
    dc->s.clip.Offset(gdi::MulDiv32(dx, dc->s.viewportExt.x, dc->s.windowExt.x),
                      gdi::MulDiv32(dy, dc->s.viewportExt.y, dc->s.windowExt.y));
    gdi::ClipChanged(*dc);
  }
  return gdi::DrawRegion(*dc).Complexity();
}

int GetClipBox(HDC hdc, RECT* box) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc || !box) return ERROR;
  Region clip = CurrentClip(*dc);
  Rect32 b = clip.Bounds();
  Point32 a = gdi::ToLogical(*dc, b.left, b.top), c = gdi::ToLogical(*dc, b.right, b.bottom);
  *box = gfx::ToRECT(Ordered(a.x, a.y, c.x, c.y));
  return clip.Complexity();
}

BOOL PtVisible(HDC hdc, int x, int y) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc) return FALSE;
  Point32 p = gdi::ToDevice(*dc, x, y);
  return gdi::DrawRegion(*dc).Contains(p.x + dc->origin.x, p.y + dc->origin.y);
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc || !rect) return FALSE;
  Rect32 r = gdi::ToDeviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
  r = {r.left + dc->origin.x, r.top + dc->origin.y, r.right + dc->origin.x, r.bottom + dc->origin.y};
  return gdi::DrawRegion(*dc).Intersects(r);
}

int GetClipRgn(HDC hdc, HRGN region) {
  gdi::DC* dc = gdi::DCOf(hdc);
  Region* r = gdi::RegionOf(region);
  if (!dc || !r) return -1;
  if (!dc->s.hasClip) return 0;
  *r = dc->s.clip;
  return 1;
}

}  // namespace win
