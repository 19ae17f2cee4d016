// The raster device: drawing on a gfx::Surface (the screen, memory bitmaps).
//
// Every shape becomes regions on the surface: the pen's pixels and the
// interior's pixels, apart, so that each pixel is combined through the ROP
// once. Outlines follow Windows' rules: the path of Rectangle(l, t, r, b)
// runs through the pixels l and r - 1; a pen of width w is centred on it
// (extending (w - 1) / 2 outwards), or lies wholly inside the box for
// PS_INSIDEFRAME; the interior is the path's pixels less the right and
// bottom ones; with no pen the shape is one pixel smaller. Styled pens
// (dashes, dots) are one pixel wide; wider ones draw solid, with round ends.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gdi/gdi_color.h"
#include "gdi/gdi_dc.h"
#include "gdi/gdi_device.h"
#include "gdi/gdi_objects.h"
#include "gdi/gdi_rop.h"
#include "gdi/gdi_scan.h"
#include "gdi/raster_paint.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"

namespace win::gdi {
namespace {

using gfx::Rect32;
using gfx::Region;

Ink BrushInk(const DC& dc, HBRUSH h) {
  Ink ink;
  const Brush* b = BrushOf(h);
  if (!b || b->style == BS_NULL) {
    ink.none = true;
    return ink;
  }
  int depth = DepthOf(dc);
  ink.ox = dc.origin.x + dc.s.brushOrg.x;
  ink.oy = dc.origin.y + dc.s.brushOrg.y;
  if (b->style == BS_SOLID) {
    std::uint32_t c = ResolveColor(dc, b->color);
    if (depth > 8 || IsPaletteForm(b->color) || NearestPixel(depth, c) == c) return SolidInk(NearestPixel(depth, c));
    ink.solid = false;
    ink.skip.fill(false);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) ink.pattern[static_cast<std::size_t>(y * 8 + x)] = DitherPixel(depth, c, x, y);
    }
    return ink;
  }
  ink.solid = false;
  std::uint32_t fg = PenPixel(dc, b->style == BS_HATCHED ? b->color : dc.s.textColor);
  std::uint32_t bg = PenPixel(dc, dc.s.bkColor);
  for (std::size_t i = 0; i < 64; ++i) {
    std::uint32_t p = b->pattern[i];
    if (b->style == BS_HATCHED) {
      ink.pattern[i] = p ? fg : bg;
      ink.skip[i] = !p && dc.s.bkMode == TRANSPARENT;
      ink.anySkip |= ink.skip[i];
    } else if (b->mono) {
      ink.pattern[i] = p ? bg : fg;
      ink.skip[i] = false;
    } else {
      ink.pattern[i] = NearestPixel(depth, p);
      ink.skip[i] = false;
    }
  }
  return ink;
}

// `area` in device coordinates held to what the DC may draw, on the surface.
Region Clipped(DC& dc, Region area) {
  area.Offset(dc.origin.x, dc.origin.y);
  return Region::Combine(area, DrawRegion(dc), Region::Op::And);
}

// The most rectangles painted from the stack rather than through a region.
constexpr std::size_t kFewRects = 16;

// A device rectangle on the surface, held to the clip rectangle `clip`.
Rect32 OnSurface(const DC& dc, const Rect32& r, const Rect32& clip) {
  return gfx::Intersect({r.left + dc.origin.x, r.top + dc.origin.y, r.right + dc.origin.x, r.bottom + dc.origin.y},
                        clip);
}

void PaintDevice(DC& dc, const Region& deviceArea, const Ink& ink, std::uint8_t code) {
  // A few rectangles under a rectangular clip, the common case: their
  // overlaps with it, which stay apart as the region's rectangles do.
  const Region& draw = DrawRegion(dc);
  const std::span<const Rect32> area = deviceArea.Rects();
  if (draw.Rects().size() == 1 && area.size() <= kFewRects) {
    Rect32 on[kFewRects];
    std::size_t n = 0;
    for (const Rect32& r : area) {
      const Rect32 c = OnSurface(dc, r, draw.Rects().front());
      if (!c.Empty()) on[n++] = c;
    }
    PaintRects(*dc.surface, {on, n}, ink, code);
    return;
  }
  PaintArea(*dc.surface, Clipped(dc, deviceArea), ink, code);
}

// The surface in device coordinates, grown by `margin`: shapes are scanned
// only there (the same for every clip region, so styles keep their phase).
Rect32 Limit(const DC& dc, std::int32_t margin) {
  std::int32_t w = dc.surface ? dc.surface->width : 0, h = dc.surface ? dc.surface->height : 0;
  return {-dc.origin.x - margin, -dc.origin.y - margin, w - dc.origin.x + margin, h - dc.origin.y + margin};
}

// --- pens ---

struct PenInk {
  bool none = true;
  int style = PS_SOLID;
  std::int32_t width = 1;  // device pixels
  Ink ink;
};

PenInk PenInfo(const DC& dc) {
  PenInk p;
  const Pen* pen = PenOf(dc.s.pen);
  if (!pen || pen->style == PS_NULL) return p;
  p.none = false;
  p.style = pen->style;
  p.width = pen->width == 0 ? 1 : std::max(1, DeviceLengthX(dc, pen->width));
  if (p.width > 1 && p.style >= PS_DASH && p.style <= PS_DASHDOTDOT) p.style = PS_SOLID;
  p.ink = SolidInk(PenPixel(dc, pen->color));
  return p;
}

bool Styled(const PenInk& p) { return p.style >= PS_DASH && p.style <= PS_DASHDOTDOT; }

// The on and off runs of the styles, in pixels.
const std::vector<int>& StyleRuns(int style) {
  static const std::vector<int> runs[] = {{}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
  return runs[style];
}

// Where a styled line stands in its pattern.
struct StyleState {
  int run = 0;
  int left = -1;  // pixels left in the run; -1 before the first
};

bool StyleStep(int style, StyleState& st) {
  const std::vector<int>& runs = StyleRuns(style);
  if (st.left < 0) st.left = runs[0];
  while (st.left == 0) {
    st.run = (st.run + 1) % static_cast<int>(runs.size());
    st.left = runs[static_cast<std::size_t>(st.run)];
  }
  --st.left;
  return st.run % 2 == 0;
}

// The pixels a pen of `width` covers drawn along a..b (ends included).
Region WideLine(Point32 a, Point32 b, std::int32_t width, const Rect32& within) {
  std::vector<Point32> centre;
  LinePixels(a, b, true, centre, Grow(within, width));
  double c = (width % 2) ? 0.5 : 1.0;
  double r2 = width * width / 4.0 + 1e-9;
  std::int32_t lo = -width / 2 - 1;
  std::int32_t hi = width / 2 + 1;
  std::vector<Rect32> stamp;
  for (std::int32_t dy = lo; dy <= hi; ++dy) {
    std::int32_t x0 = INT32_MAX, x1 = INT32_MIN;
    for (std::int32_t dx = lo; dx <= hi; ++dx) {
      double u = dx + 0.5 - c, v = dy + 0.5 - c;
      if (u * u + v * v <= r2) {
        x0 = std::min(x0, dx);
        x1 = std::max(x1, dx + 1);
      }
    }
    if (x0 < x1) stamp.push_back({x0, dy, x1, dy + 1});
  }
  std::vector<Rect32> rects;
  rects.reserve(centre.size() * stamp.size());
  for (const Point32& p : centre) {
    for (const Rect32& s : stamp) rects.push_back({s.left + p.x, s.top + p.y, s.right + p.x, s.bottom + p.y});
  }
  return Region::FromRects(rects);
}

// The pixels from a to b, b left out, of a line along an axis: one
// rectangle, which is what frames and reliefs are drawn with.
Rect32 AxisRun(Point32 a, Point32 b) {
  if (a.y == b.y) return a.x <= b.x ? Rect32{a.x, a.y, b.x, a.y + 1} : Rect32{b.x + 1, a.y, a.x + 1, a.y + 1};
  return a.y <= b.y ? Rect32{a.x, a.y, a.x + 1, b.y} : Rect32{a.x, b.y + 1, a.x + 1, a.y + 1};
}

// One segment of a pen, in device coordinates; the style runs on in `st`.
void PenSegment(DC& dc, const PenInk& pen, Point32 a, Point32 b, StyleState& st, std::uint8_t code) {
  if (pen.width > 1) {
    PaintDevice(dc, WideLine(a, b, pen.width, Limit(dc, 1)), pen.ink, code);
    return;
  }
  std::vector<Point32> pixels;
  Rect32 lim = Limit(dc, 1);
  if (!Styled(pen) && (a.x == b.x || a.y == b.y)) {
    PaintDevice(dc, Region(Intersect(AxisRun(a, b), lim)), pen.ink, code);
    return;
  }
  if (!Styled(pen)) {
    LinePixels(a, b, false, pixels, lim);
    PaintDevice(dc, PixelRegion(pixels), pen.ink, code);
    return;
  }
  // The style runs over every pixel of the line, kept or not.
  LinePixels(a, b, false, pixels);
  std::vector<Point32> on, off;
  for (const Point32& p : pixels) {
    bool ink = StyleStep(pen.style, st);
    if (p.x >= lim.left && p.x < lim.right && p.y >= lim.top && p.y < lim.bottom) (ink ? on : off).push_back(p);
  }
  if (dc.s.bkMode == OPAQUE) PaintDevice(dc, PixelRegion(off), SolidInk(PenPixel(dc, dc.s.bkColor)), code);
  PaintDevice(dc, PixelRegion(on), pen.ink, code);
}

// A solid one-pixel path of a few lines along the axes under a rectangular
// clip (frames, reliefs): the segments' runs painted in one call, each in
// turn as its own segment would be. False, with nothing painted, when the
// path is not one. The clip lies on the surface, within the limit a
// segment is held to, so holding a run to the clip alone gives its pixels.
bool AxisPath(DC& dc, const PenInk& pen, const Point32* pts, int n, bool closed, std::uint8_t code) {
  const int segments = n - 1 + (closed && !(pts[n - 1] == pts[0]) ? 1 : 0);
  if (pen.width > 1 || Styled(pen) || segments > static_cast<int>(kFewRects)) return false;
  const Region& draw = DrawRegion(dc);
  if (draw.Rects().size() != 1) return false;
  const Rect32& on = draw.Rects().front();
  const Rect32 clip{on.left - dc.origin.x, on.top - dc.origin.y, on.right - dc.origin.x, on.bottom - dc.origin.y};
  Rect32 runs[kFewRects];
  std::size_t k = 0;
  for (int i = 0; i < segments; ++i) {
    const Point32 a = pts[i], b = i + 1 < n ? pts[i + 1] : pts[0];
    if (a.x != b.x && a.y != b.y) return false;
    const Rect32 r = Intersect(AxisRun(a, b), clip);
    if (!r.Empty())
      runs[k++] = {r.left + dc.origin.x, r.top + dc.origin.y, r.right + dc.origin.x, r.bottom + dc.origin.y};
  }
  PaintRects(*dc.surface, {runs, k}, pen.ink, code);
  return true;
}

void PenPath(DC& dc, const PenInk& pen, const Point32* pts, int n, bool closed) {
  if (pen.none || n < 2) return;
  std::uint8_t code = Rop2Code(dc.s.rop2);
  if (AxisPath(dc, pen, pts, n, closed, code)) return;
  StyleState st;
  for (int i = 0; i + 1 < n; ++i) PenSegment(dc, pen, pts[i], pts[i + 1], st, code);
  if (closed && !(pts[n - 1] == pts[0])) PenSegment(dc, pen, pts[n - 1], pts[0], st, code);
}

// --- shapes ---

// The outline ring and interior of a shape made by `make` over `box`.
template <typename Make>
void Shape(DC& dc, const Rect32& box, Make make, Region* ring, Region* inside) {
  PenInk pen = PenInfo(dc);
  if (pen.none) {
    *ring = Region();
    *inside = make(Rect32{box.left, box.top, box.right - 1, box.bottom - 1}, 0);
    return;
  }
  std::int32_t w = pen.width;
  if (w == 1) {
    Region all = make(box, 0);
    *ring = Boundary(all);
    *inside = Region::Combine(all, *ring, Region::Op::Diff);
    return;
  }
  Rect32 outer = box;
  if (pen.style != PS_INSIDEFRAME) {
    std::int32_t o = (w - 1) / 2;
    outer = {box.left - o, box.top - o, box.right - 1 - o + w, box.bottom - 1 - o + w};
  }
  Region all = make(outer, 0);
  *inside = make(Grow(outer, -w), w);
  *ring = Region::Combine(all, *inside, Region::Op::Diff);
}

// A curved outline of a styled pen: its pixels taken counter-clockwise
// around (cx, cy) from the angle `start`, the style running along them.
void StyledCurve(DC& dc, const PenInk& pen, const Region& ring, double cx, double cy, double start,
                 StyleState& st) {
  struct Pixel {
    double angle;
    Point32 p;
  };
  std::vector<Pixel> pixels;
  for (const Rect32& r : ring.Rects()) {
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      for (std::int32_t x = r.left; x < r.right; ++x) {
        double a = std::atan2(cy - (y + 0.5), (x + 0.5) - cx) - start;
        pixels.push_back({std::fmod(a + 4 * std::numbers::pi, 2 * std::numbers::pi), {x, y}});
      }
    }
  }
  std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) { return a.angle < b.angle; });
  std::vector<Point32> on, off;
  for (const Pixel& px : pixels) (StyleStep(pen.style, st) ? on : off).push_back(px.p);
  std::sort(on.begin(), on.end(), [](Point32 a, Point32 b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  std::sort(off.begin(), off.end(), [](Point32 a, Point32 b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  std::uint8_t code = Rop2Code(dc.s.rop2);
  if (dc.s.bkMode == OPAQUE) PaintDevice(dc, PixelRegion(off), SolidInk(PenPixel(dc, dc.s.bkColor)), code);
  PaintDevice(dc, PixelRegion(on), pen.ink, code);
}

double CentreX(const Rect32& box) { return (box.left + box.right) / 2.0; }
double CentreY(const Rect32& box) { return (box.top + box.bottom) / 2.0; }

// The interior, then the outline: a styled pen's runs along the curve from 3 o'clock.
void FillAndFrame(DC& dc, const Region& inside, const Region& ring, const Rect32& box) {
  std::uint8_t code = Rop2Code(dc.s.rop2);
  PaintDevice(dc, inside, BrushInk(dc, dc.s.brush), code);
  PenInk pen = PenInfo(dc);
  if (pen.none) return;
  if (!Styled(pen)) {
    PaintDevice(dc, ring, pen.ink, code);
    return;
  }
  StyleState st;
  StyledCurve(dc, pen, ring, CentreX(box), CentreY(box), 0, st);
}

void DoRectangle(DC& dc, const Rect32& box) {
  PenInk pen = PenInfo(dc);
  // A one-pixel pen's path is a closed line through l..r-1 and t..b-1: a
  // box of one pixel, or of none, draws nothing.
  if (!pen.none && pen.width == 1 && (box.Empty() || (box.right - box.left == 1 && box.bottom - box.top == 1))) return;
  Region ring, inside;
  Shape(dc, box, [](const Rect32& b, std::int32_t) { return Region(b); }, &ring, &inside);
  if (!pen.none && Styled(pen)) {
    PaintDevice(dc, inside, BrushInk(dc, dc.s.brush), Rop2Code(dc.s.rop2));
    // The style runs from the top-right corner, counter-clockwise.
    Point32 path[4] = {{box.right - 1, box.top}, {box.left, box.top}, {box.left, box.bottom - 1},
                       {box.right - 1, box.bottom - 1}};
    PenPath(dc, pen, path, 4, true);
    return;
  }
  FillAndFrame(dc, inside, ring, box);
}

void DoEllipse(DC& dc, const Rect32& box) {
  Region ring, inside;
  Rect32 lim = Limit(dc, PenInfo(dc).width + 2);
  Shape(dc, box, [&](const Rect32& b, std::int32_t) { return EllipseRegion(b, lim); }, &ring, &inside);
  FillAndFrame(dc, inside, ring, box);
}

void DoRoundRect(DC& dc, const Rect32& box, std::int32_t ew, std::int32_t eh) {
  Region ring, inside;
  Shape(
      dc, box,
      [&](const Rect32& b, std::int32_t shrink) {
        return RoundRectRegion(b, ew - 2 * shrink, eh - 2 * shrink, Limit(dc, PenInfo(dc).width + 2));
      },
      &ring, &inside);
  FillAndFrame(dc, inside, ring, box);
}

// Arcs run counter-clockwise on the device from the start radial to the end one.
struct Sweep {
  double cx, cy, start, span;

  double Angle(double x, double y) const { return std::atan2(cy - y, x - cx); }
  bool In(double x, double y) const {
    double rel = std::fmod(Angle(x, y) - start + 4 * std::numbers::pi, 2 * std::numbers::pi);
    return rel <= span + 1e-9;
  }
};

Sweep MakeSweep(const Rect32& box, Point32 a, Point32 b) {
  Sweep s{(box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0, 0, 0};
  s.start = s.Angle(a.x, a.y);
  double end = s.Angle(b.x, b.y);
  s.span = std::fmod(end - s.start + 4 * std::numbers::pi, 2 * std::numbers::pi);
  if (s.span < 1e-9) s.span = 2 * std::numbers::pi;
  return s;
}

// Where the radial at `angle` meets the ellipse of `box`.
Point32 OnEllipse(const Rect32& box, double angle) {
  double rx = (box.right - box.left - 1) / 2.0, ry = (box.bottom - box.top - 1) / 2.0;
  double cx = box.left + rx, cy = box.top + ry;
  double c = std::cos(angle), s = std::sin(angle);
  double t = (rx <= 0 || ry <= 0) ? 0 : 1.0 / std::sqrt((c * c) / (rx * rx) + (s * s) / (ry * ry));
  return {static_cast<std::int32_t>(std::lround(cx + t * c)), static_cast<std::int32_t>(std::lround(cy - t * s))};
}

void DoArc(DC& dc, ArcKind kind, const Rect32& box, Point32 start, Point32 end) {
  PenInk pen = PenInfo(dc);
  Sweep sw = MakeSweep(box, start, end);
  Region ring, inside;
  Rect32 lim = Limit(dc, pen.width + 2);
  Shape(dc, box, [&](const Rect32& b, std::int32_t) { return EllipseRegion(b, lim); }, &ring, &inside);
  auto inSweep = [&](double x, double y) { return sw.In(x, y); };
  Region arc = pen.none ? Region() : FilterRegion(ring, inSweep);
  Point32 ps = OnEllipse(box, sw.start), pe = OnEllipse(box, sw.start + sw.span);
  Point32 centre{(box.left + box.right - 1) / 2, (box.top + box.bottom - 1) / 2};
  std::uint8_t code = Rop2Code(dc.s.rop2);
  Region fill;
  if (kind == ArcKind::pie) {
    fill = FilterRegion(inside, inSweep);
  } else if (kind == ArcKind::chord) {
    // The side of the chord's line where the arc's middle lies.
    double mid = sw.start + sw.span / 2;
    double mx = sw.cx + std::cos(mid) * (box.right - box.left), my = sw.cy - std::sin(mid) * (box.bottom - box.top);
    auto side = [&](double x, double y) { return (pe.x - ps.x) * (y - ps.y - 0.5) - (pe.y - ps.y) * (x - ps.x - 0.5); };
    double arcSide = side(mx, my);
    fill = FilterRegion(inside, [&](double x, double y) { return side(x, y) * arcSide >= 0; });
  }
  if (!pen.none && Styled(pen)) {
    // The interior, then the arc and its lines with the style running on.
    PaintDevice(dc, fill, BrushInk(dc, dc.s.brush), code);
    StyleState st;
    StyledCurve(dc, pen, arc, sw.cx, sw.cy, sw.start, st);
    if (kind == ArcKind::pie) {
      PenSegment(dc, pen, pe, centre, st, code);
      PenSegment(dc, pen, centre, ps, st, code);
    } else if (kind == ArcKind::chord) {
      PenSegment(dc, pen, pe, ps, st, code);
    }
    return;
  }
  auto penLine = [&](Point32 a, Point32 b) {
    if (pen.width > 1) return WideLine(a, b, pen.width, lim);
    std::vector<Point32> px;
    LinePixels(a, b, true, px, lim);
    return PixelRegion(px);
  };
  Region outline = arc;
  if (!pen.none && kind == ArcKind::pie) outline |= Region::Combine(penLine(centre, ps), penLine(centre, pe), Region::Op::Or);
  if (!pen.none && kind == ArcKind::chord) outline |= penLine(ps, pe);
  fill -= outline;
  PaintDevice(dc, fill, BrushInk(dc, dc.s.brush), code);
  PaintDevice(dc, outline, pen.ink, code);
}

void DoPolygon(DC& dc, const Point32* pts, const int* counts, int polys) {
  PenInk pen = PenInfo(dc);
  PaintDevice(dc, PolygonRegion(pts, counts, polys, dc.s.polyFillMode, Limit(dc, 1)), BrushInk(dc, dc.s.brush),
              Rop2Code(dc.s.rop2));
  const Point32* p = pts;
  for (int k = 0; k < polys; ++k) {
    PenPath(dc, pen, p, counts[k], true);
    p += counts[k];
  }
}

void DoPolyline(DC& dc, const Point32* pts, int n) { PenPath(dc, PenInfo(dc), pts, n, false); }

// --- block transfers and pixels ---

void DoPatBlt(DC& dc, const Region& area, HBRUSH brush, DWORD rop) {
  auto code = static_cast<std::uint8_t>(rop >> 16);
  Ink ink = UsesPattern(code) ? BrushInk(dc, brush) : SolidInk(0);
  PaintDevice(dc, area, ink, code);
}

void DoBlit(DC& dc, const Rect32& dst, const BlitSource& src, DWORD rop) {
  Transfer t;
  t.mirrorX = dst.left > dst.right;
  t.mirrorY = dst.top > dst.bottom;
  Rect32 d{std::min(dst.left, dst.right), std::min(dst.top, dst.bottom), std::max(dst.left, dst.right),
           std::max(dst.top, dst.bottom)};
  if (d.Empty() || !src.surface || src.rect.Empty()) return;
  Region area = Clipped(dc, Region(d));
  if (area.Empty()) return;
  t.dst = {d.left + dc.origin.x, d.top + dc.origin.y, d.right + dc.origin.x, d.bottom + dc.origin.y};
  t.src = src;
  t.code = static_cast<std::uint8_t>(rop >> 16);
  t.ink = UsesPattern(t.code) ? BrushInk(dc, dc.s.brush) : SolidInk(0);
  t.text = PenPixel(dc, dc.s.textColor);
  t.back = PenPixel(dc, dc.s.bkColor);
  t.stretchMode = dc.s.stretchMode;
  TransferArea(*dc.surface, area, t);
}

bool Drawable(DC& dc, std::int32_t x, std::int32_t y) {
  return dc.surface && DrawRegion(dc).Contains(x + dc.origin.x, y + dc.origin.y);
}

COLORREF DoSetPixel(DC& dc, std::int32_t x, std::int32_t y, COLORREF color) {
  if (!dc.surface) return CLR_INVALID;
  const std::int32_t sx = x + dc.origin.x, sy = y + dc.origin.y;
  // Single pixels (a button's corners) come one call each: a one-rectangle
  // draw region and an RGB colour on a true-colour surface, the usual case,
  // are answered here without the region walk and the colour look-ups.
  const gfx::Region& draw = DrawRegion(dc);
  const auto rects = draw.Rects();
  const bool inside = rects.size() == 1 ? sx >= rects[0].left && sx < rects[0].right && sy >= rects[0].top &&
                                             sy < rects[0].bottom
                                       : draw.Contains(sx, sy);
  if (!inside) return CLR_INVALID;
  const std::uint32_t kind = color >> 24;
  const std::uint32_t p =
      kind != 1 && kind != 2 && dc.surface->bitsPixel > 8 ? PixelOf(color & 0xFFFFFF) : PenPixel(dc, color);
  dc.surface->Row(sy)[sx] = p;
  dc.surface->TouchPixel(sx, sy);  // within the draw region, so on the surface
  return ColorOf(p);
}

COLORREF DoGetPixel(DC& dc, std::int32_t x, std::int32_t y) {
  if (!Drawable(dc, x, y)) return CLR_INVALID;
  return ColorOf(dc.surface->Row(y + dc.origin.y)[x + dc.origin.x]);
}

BOOL DoFloodFill(DC& dc, std::int32_t x, std::int32_t y, COLORREF color, UINT type) {
  if (!Drawable(dc, x, y)) return FALSE;
  const gfx::Surface& s = *dc.surface;
  const Region& clip = DrawRegion(dc);
  std::uint32_t c = PenPixel(dc, color);
  auto fills = [&](std::int32_t px, std::int32_t py) {
    if (px < 0 || py < 0 || px >= s.width || py >= s.height || !clip.Contains(px, py)) return false;
    std::uint32_t v = s.Row(py)[px];
    return type == FLOODFILLSURFACE ? v == c : v != c;
  };
  Point32 seed{x + dc.origin.x, y + dc.origin.y};
  if (!fills(seed.x, seed.y)) return FALSE;
  std::vector<bool> seen(static_cast<std::size_t>(s.width) * s.height);
  std::vector<Point32> stack{seed};
  std::vector<Rect32> spans;
  while (!stack.empty()) {
    Point32 p = stack.back();
    stack.pop_back();
    if (seen[static_cast<std::size_t>(p.y) * s.width + p.x] || !fills(p.x, p.y)) continue;
    std::int32_t l = p.x, r = p.x;
    while (fills(l - 1, p.y) && !seen[static_cast<std::size_t>(p.y) * s.width + l - 1]) --l;
    while (fills(r + 1, p.y) && !seen[static_cast<std::size_t>(p.y) * s.width + r + 1]) ++r;
    for (std::int32_t i = l; i <= r; ++i) {
      seen[static_cast<std::size_t>(p.y) * s.width + i] = true;
      for (std::int32_t ny : {p.y - 1, p.y + 1}) {
        if (ny >= 0 && ny < s.height && !seen[static_cast<std::size_t>(ny) * s.width + i]) stack.push_back({i, ny});
      }
    }
    spans.push_back({l, p.y, r + 1, p.y + 1});
  }
  PaintArea(*dc.surface, Region::FromRects(spans), BrushInk(dc, dc.s.brush), 0xF0);
  return TRUE;
}

void DoMask(DC& dc, std::int32_t x, std::int32_t y, const std::uint8_t* mask, std::int32_t w, std::int32_t h,
            std::int32_t pitch, COLORREF color) {
  if (FastPaths()) {
    PaintMask(*dc.surface, DrawRegion(dc), x + dc.origin.x, y + dc.origin.y, mask, w, h, pitch, PenPixel(dc, color));
    return;
  }
  std::vector<Rect32> runs;
  for (std::int32_t j = 0; j < h; ++j) {
    const std::uint8_t* row = mask + static_cast<std::ptrdiff_t>(j) * pitch;
    for (std::int32_t i = 0; i < w;) {
      if (!row[i]) {
        ++i;
        continue;
      }
      std::int32_t start = i;
      while (i < w && row[i]) ++i;
      runs.push_back({x + start, y + j, x + i, y + j + 1});
    }
  }
  PaintDevice(dc, Region::FromRects(runs), SolidInk(PenPixel(dc, color)), 0xF0);
}

// Memory DCs answer for the screen they are compatible with, as on Windows.
int DoCaps(const DC&, int index) {
  const gfx::Surface& screen = gfx::Screen();
  return RasterCaps(screen.width, screen.height, screen.bitsPixel, DT_RASDISPLAY, index);
}

}  // namespace

int RasterCaps(std::int32_t width, std::int32_t height, int bits, int technology, int index) {
  int colors = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 20 : -1;
  switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return technology;
    case HORZSIZE: return static_cast<int>(std::lround(width * 25.4 / 96));
    case VERTSIZE: return static_cast<int>(std::lround(height * 25.4 / 96));
    case HORZRES: return width;
    case VERTRES: return height;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return colors > 0 ? colors * 5 : -1;
    case NUMCOLORS: return colors;
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0x01FF;
    case LINECAPS: return 0x00FE;
    case POLYGONALCAPS: return 0x00FF;
    case TEXTCAPS: return 0x2000;  // TC_RA_ABLE
    case CLIPCAPS: return CP_RECTANGLE | CP_REGION;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
             RC_FLOODFILL | RC_STRETCHDIB | (bits == 8 ? RC_PALETTE : 0);
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return 96;
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return bits == 8 ? 256 : 0;
    case NUMRESERVED: return bits == 8 ? 20 : 0;
    case COLORRES: return bits == 8 ? 18 : bits == 24 ? 24 : 0;
    default: return 0;
  }
}

const DeviceProcs& RasterDevice() {
  static const DeviceProcs procs = {
      "raster",     DoCaps,      DoRectangle, DoRoundRect, DoEllipse,   DoArc,   DoPolygon, DoPolyline,
      DoPatBlt,     DoBlit,      DoSetPixel,  DoGetPixel,  DoFloodFill, DoMask,  nullptr,   nullptr,
      nullptr,      nullptr,     nullptr,
  };
  return procs;
}

}  // namespace win::gdi
