// Scan conversion (see gdi_scan.h).
#include "gdi/gdi_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace win::gdi {
namespace {

// The region of the pixels of `box` for which inside(x + 0.5, y + 0.5) holds,
// found row by row.
template <typename Inside>
gfx::Region ScanBox(const gfx::Rect32& whole, Inside inside, const gfx::Rect32& within = kEverywhere) {
  gfx::Rect32 box = gfx::Intersect(whole, within);
  std::vector<gfx::Rect32> rects;
  for (std::int32_t y = box.top; y < box.bottom; ++y) {
    std::int32_t runStart = 0;
    bool in = false;
    for (std::int32_t x = box.left; x <= box.right; ++x) {
      bool now = x < box.right && inside(x + 0.5, y + 0.5);
      if (now && !in) runStart = x;
      if (!now && in) rects.push_back({runStart, y, x, y + 1});
      in = now;
    }
  }
  return gfx::Region::FromRects(rects);
}

// The minor coordinate's offset at step i of a line of n steps (n > 0) over a
// minor extent m: i * m / n to the nearest, a tie to the smaller, as the
// quotient q and remainder r of (2 i m + n - 1) / 2n, floored.
struct MinorStep {
  std::int64_t q;
  std::int64_t r;
};

MinorStep MinorAt(std::int64_t i, std::int64_t m, std::int64_t n) {
  const __int128 num = static_cast<__int128>(2 * i) * m + n - 1, den = 2 * n;
  __int128 q = num / den;
  if (num % den < 0) --q;
  return {static_cast<std::int64_t>(q), static_cast<std::int64_t>(num - q * den)};
}

}  // namespace

void LinePixels(Point32 a, Point32 b, bool last, std::vector<Point32>& out, const gfx::Rect32& within) {
  // Each step along the major axis takes the pixel nearest the true line
  // across it; a tie goes to the smaller coordinate (up for an x-major line,
  // left for a y-major one) whichever end the line is drawn from.
  const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const std::int64_t n = xMajor ? std::abs(dx) : std::abs(dy);
  const std::int64_t m = xMajor ? dy : dx;
  const std::int64_t major0 = xMajor ? a.x : a.y, minor0 = xMajor ? a.y : a.x;
  const std::int64_t step = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t lo = xMajor ? within.left : within.top, hi = xMajor ? within.right : within.bottom;
  const std::int64_t minorLo = xMajor ? within.top : within.left, minorHi = xMajor ? within.bottom : within.right;
  // The steps whose major coordinate lies within, among [0, count).
  const std::int64_t count = n + (last ? 1 : 0);
  std::int64_t first = step > 0 ? lo - major0 : major0 - hi + 1;
  std::int64_t end = step > 0 ? hi - major0 : major0 - lo + 1;
  first = std::max<std::int64_t>(first, 0);
  end = std::min(end, count);
  if (first >= end) return;
  if (n == 0) {
    if (minor0 >= minorLo && minor0 < minorHi) out.push_back(a);
    return;
  }
  MinorStep at = MinorAt(first, m, n);
  const std::int64_t den = 2 * n;
  for (std::int64_t i = first; i < end; ++i) {
    const std::int64_t major = major0 + i * step, minor = minor0 + at.q;
    if (minor >= minorLo && minor < minorHi) {
      const auto x = static_cast<std::int32_t>(xMajor ? major : minor);
      const auto y = static_cast<std::int32_t>(xMajor ? minor : major);
      out.push_back({x, y});
    }
    at.r += 2 * m;
    if (at.r >= den) {
      at.r -= den;
      ++at.q;
    } else if (at.r < 0) {
      at.r += den;
      --at.q;
    }
  }
}

gfx::Region PixelRegion(const std::vector<Point32>& pixels) {
  std::vector<gfx::Rect32> rects;
  rects.reserve(pixels.size());
  for (const Point32& p : pixels) {
    if (!rects.empty() && rects.back().top == p.y && rects.back().right == p.x) {
      ++rects.back().right;  // runs along a row become one rectangle
    } else {
      rects.push_back({p.x, p.y, p.x + 1, p.y + 1});
    }
  }
  return gfx::Region::FromRects(rects);
}

gfx::Region EllipseRegion(const gfx::Rect32& box, const gfx::Rect32& within) {
  if (box.Empty()) return {};
  double cx = (box.left + box.right) / 2.0;
  double cy = (box.top + box.bottom) / 2.0;
  double rx = (box.right - box.left) / 2.0;
  double ry = (box.bottom - box.top) / 2.0;
  return ScanBox(box, [&](double x, double y) {
    double u = (x - cx) / rx;
    double v = (y - cy) / ry;
    return u * u + v * v <= 1.0 + 1e-9;
  }, within);
}

gfx::Region RoundRectRegion(const gfx::Rect32& box, std::int32_t ew, std::int32_t eh, const gfx::Rect32& within) {
  if (box.Empty()) return {};
  double rx = std::min<double>(std::abs(ew), box.right - box.left) / 2.0;
  double ry = std::min<double>(std::abs(eh), box.bottom - box.top) / 2.0;
  if (rx < 0.5 || ry < 0.5) return gfx::Region(gfx::Intersect(box, within));
  double left = box.left + rx, right = box.right - rx, top = box.top + ry, bottom = box.bottom - ry;
  return ScanBox(box, [&](double x, double y) {
    double cx = x < left ? left : x > right ? right : x;
    double cy = y < top ? top : y > bottom ? bottom : y;
    double u = (x - cx) / rx;
    double v = (y - cy) / ry;
    return u * u + v * v <= 1.0 + 1e-9;
  }, within);
}

gfx::Region PolygonRegion(const Point32* points, const int* counts, int polygons, int fillMode,
                          const gfx::Rect32& within) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  std::int32_t top = INT32_MAX, bottom = INT32_MIN;
  const Point32* p = points;
  for (int k = 0; k < polygons; ++k) {
    int n = counts[k];
    for (int i = 0; i < n; ++i) {
      Point32 a = p[i], b = p[(i + 1) % n];
      top = std::min(top, a.y);
      bottom = std::max(bottom, a.y);
      if (a.y != b.y) edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y), a.y < b.y ? 1 : -1});
    }
    p += n;
  }
  if (edges.empty()) return {};
  std::vector<gfx::Rect32> rects;
  std::vector<std::pair<double, int>> xs;
  for (std::int32_t y = std::max(top, within.top); y < std::min(bottom, within.bottom); ++y) {
    double sy = y + 0.5;
    xs.clear();
    for (const Edge& e : edges) {
      double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
      if (sy < lo || sy >= hi) continue;
      xs.push_back({e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += fillMode == 2 ? xs[i].second : 1;
      bool in = fillMode == 2 ? wind != 0 : (wind & 1) != 0;
      if (!in) continue;
      // Pixels whose centres lie in [xa, xb).
      auto x0 = std::max(within.left, static_cast<std::int32_t>(std::ceil(xs[i].first - 0.5)));
      auto x1 = std::min(within.right, static_cast<std::int32_t>(std::ceil(xs[i + 1].first - 0.5)));
      if (x1 > x0) rects.push_back({x0, y, x1, y + 1});
    }
  }
  return gfx::Region::FromRects(rects);
}

gfx::Region FilterRegion(const gfx::Region& region, const std::function<bool(double, double)>& inside) {
  std::vector<gfx::Rect32> rects;
  for (const gfx::Rect32& r : region.Rects()) {
    gfx::Region part = ScanBox(r, inside);
    rects.insert(rects.end(), part.Rects().begin(), part.Rects().end());
  }
  return gfx::Region::FromRects(rects);
}

gfx::Region Boundary(const gfx::Region& shape) {
  gfx::Region inner = shape;
  for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
    gfx::Region moved = shape;
    moved.Offset(dx, dy);
    inner &= moved;
  }
  return gfx::Region::Combine(shape, inner, gfx::Region::Op::Diff);
}

gfx::Rect32 Grow(const gfx::Rect32& box, std::int32_t d) {
  return {box.left - d, box.top - d, box.right + d, box.bottom + d};
}

}  // namespace win::gdi
