// Putting pixels on a raster surface (see raster_paint.h): the general
// paths, pixel by pixel, and the choice of path.
#include "gdi/raster_paint.h"

#include <algorithm>
#include <vector>

#include "win/dc.h"

namespace win::gdi {
namespace {

using gfx::Rect32;
using gfx::Region;

bool& FastFlag() {
  static bool on = true;
  return on;
}

void GeneralPaint(gfx::Surface& s, const Region& area, const Ink& ink, std::uint8_t code) {
  DeviceColour device{s.bitsPixel};
  for (const Rect32& r : area.Rects()) {
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      std::uint32_t* row = s.Row(y);
      for (std::int32_t x = r.left; x < r.right; ++x) {
        std::uint32_t p = ink.color;
        if (!ink.solid) {
          std::size_t c = ink.Cell(x, y);
          if (ink.skip[c]) continue;
          p = ink.pattern[c];
        }
        row[x] = device(Rop3(code, p, 0, row[x]));
      }
    }
  }
}

// The source is copied first, converted to the destination's colours: it
// may be the destination itself. Only the pixels the rectangle reaches on
// its surface are copied: offsets beyond the edges read the edge pixels
// (a surface without pixels reads as 0).
void GeneralTransfer(gfx::Surface& s, const Region& area, const Transfer& t) {
  const gfx::Surface& ss = *t.src.surface;
  const Rect32& d = t.dst;
  const Rect32& sr = t.src.rect;
  const std::int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const bool empty = ss.width <= 0 || ss.height <= 0;
  const auto clampX = [&](std::int32_t x) { return empty ? 0 : std::clamp(x, 0, ss.width - 1); };
  const auto clampY = [&](std::int32_t y) { return empty ? 0 : std::clamp(y, 0, ss.height - 1); };
  const Rect32 on{clampX(sr.left), clampY(sr.top), clampX(sr.right - 1) + 1, clampY(sr.bottom - 1) + 1};
  const std::int32_t bw = on.right - on.left;
  // The copy's index of the pixel at offset (x, y) in the rectangle.
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(clampY(sr.top + y) - on.top) * bw + (clampX(sr.left + x) - on.left);
  };
  std::vector<std::uint32_t> buf(static_cast<std::size_t>(bw) * (on.bottom - on.top));
  std::vector<std::uint8_t> drawn(t.src.drawn ? buf.size() : 0);
  int depth = s.bitsPixel;
  bool srcMono = ss.bitsPixel == 1, dstMono = depth == 1;
  DeviceColour srcColour{depth};
  for (std::int32_t y = on.top; y < on.bottom; ++y) {
    for (std::int32_t x = on.left; x < on.right; ++x) {
      std::uint32_t p = empty ? 0 : ss.Row(y)[x];
      if (srcMono && !dstMono) {
        p = p ? t.back : t.text;
      } else if (!srcMono && dstMono) {
        p = p == t.src.bkColor ? 0xFFFFFF : 0;
      } else {
        p = srcColour(p);
      }
      const std::size_t i = static_cast<std::size_t>(y - on.top) * bw + (x - on.left);
      buf[i] = p;
      if (!drawn.empty() && !empty) drawn[i] = t.src.drawn[static_cast<std::size_t>(y) * ss.width + x];
    }
  }
  std::int32_t dw = d.right - d.left, dh = d.bottom - d.top;
  int mode = t.stretchMode;
  bool combine = (mode == BLACKONWHITE || mode == WHITEONBLACK || mode == HALFTONE) && (sw > dw || sh > dh);
  // The first source pixel of destination pixel (u, v); shrinking combines
  // the block up to the next one's as the stretch mode says.
  auto origin = [&](std::int32_t u, std::int32_t v) {
    return Point32{static_cast<std::int32_t>(static_cast<std::int64_t>(u) * sw / dw),
                   static_cast<std::int32_t>(static_cast<std::int64_t>(v) * sh / dh)};
  };
  auto sample = [&](std::int32_t u, std::int32_t v, Point32 o) {
    const std::int32_t x0 = o.x, y0 = o.y;
    if (!combine) return buf[at(x0, y0)];
    std::int32_t x1 = std::max(x0 + 1, static_cast<std::int32_t>(static_cast<std::int64_t>(u + 1) * sw / dw));
    std::int32_t y1 = std::max(y0 + 1, static_cast<std::int32_t>(static_cast<std::int64_t>(v + 1) * sh / dh));
    std::uint32_t acc = mode == BLACKONWHITE ? 0xFFFFFF : 0;
    std::uint32_t r = 0, g = 0, b = 0, n = 0;
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::int32_t x = x0; x < x1; ++x) {
        std::uint32_t p = buf[at(x, y)];
        acc = mode == BLACKONWHITE ? (acc & p) : (acc | p);
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
        ++n;
      }
    }
    if (mode == HALFTONE) return NearestPixel(depth, ((r / n) << 16) | ((g / n) << 8) | (b / n));
    return acc;
  };
  DeviceColour device{depth};
  for (const Rect32& r : area.Rects()) {
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      std::uint32_t* row = s.Row(y);
      std::int32_t v = y - d.top;
      if (t.mirrorY) v = dh - 1 - v;
      for (std::int32_t x = r.left; x < r.right; ++x) {
        std::int32_t u = x - d.left;
        if (t.mirrorX) u = dw - 1 - u;
        const Point32 o = origin(u, v);
        if (!drawn.empty() && !drawn[at(o.x, o.y)]) continue;
        std::uint32_t p = t.ink.color;
        if (!t.ink.solid) p = t.ink.pattern[t.ink.Cell(x, y)];
        row[x] = device(Rop3(t.code, p, sample(u, v, o), row[x]));
      }
    }
  }
}

}  // namespace

bool FastPaths() { return FastFlag(); }
void SetFastPaths(bool on) { FastFlag() = on; }

void PaintArea(gfx::Surface& s, const Region& area, const Ink& ink, std::uint8_t code) {
  if (ink.none || area.Empty()) return;
  if (FastPaths()) {
    FastPaint(s, area.Rects(), ink, code);
  } else {
    GeneralPaint(s, area, ink, code);
  }
  s.Touch(area.Bounds());
}

void PaintRect(gfx::Surface& s, const gfx::Rect32& r, const Ink& ink, std::uint8_t code) {
  if (ink.none || r.Empty()) return;
  if (FastPaths()) {
    FastPaint(s, {&r, 1}, ink, code);
  } else {
    GeneralPaint(s, Region(r), ink, code);
  }
  s.Touch(r);
}

void PaintRects(gfx::Surface& s, std::span<const gfx::Rect32> rects, const Ink& ink, std::uint8_t code) {
  if (ink.none || rects.empty()) return;
  // The fast path takes the rectangles in their order.
  const bool fast = FastPaths();
  if (fast) FastPaint(s, rects, ink, code);
  // One rectangle, a fill's: its bounds are its own.
  if (fast && rects.size() == 1) {
    s.Touch(rects.front());
    return;
  }
  Rect32 all = rects.front();
  for (const Rect32& r : rects) {
    if (!fast) GeneralPaint(s, Region(r), ink, code);
    all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
           std::max(all.bottom, r.bottom)};
  }
  s.Touch(all);
}

void TransferArea(gfx::Surface& s, const Region& area, const Transfer& t) {
  if (area.Empty()) return;
  if (!FastPaths() || !FastTransfer(s, area, t)) GeneralTransfer(s, area, t);
  s.Touch(area.Bounds());
}

}  // namespace win::gdi
