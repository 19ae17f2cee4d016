// Putting pixels on a raster surface: an area painted with an ink through a
// ternary code, a block transfer, a coverage mask in one colour.
//
// Each has its general path, pixel by pixel as the raster rules state it
// (raster_paint.cpp), and fast paths by rows that give the same pixels
// (raster_fast.cpp): solid fills and 1:1 copies through pixman, every other
// code on whole words, stretches through tables of source columns, glyph
// masks straight onto the surface under each rectangle of the clip. A
// ternary code with its pattern pixel fixed is, bit by bit, one of the 16
// functions of source and destination, so four masks give it exactly
// (`WordOp`). The fast paths are taken where they apply unless turned off
// (`SetFastPaths`, for tests that compare the two).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gdi/gdi_color.h"
#include "gdi/gdi_device.h"
#include "gdi/gdi_rop.h"
#include "gdi/region.h"
#include "gdi/surface.h"

namespace win::gdi {

// What a brush or pen paints with: one colour or an 8x8 pattern, aligned
// on the surface to `ox`, `oy`.
struct Ink {
  bool none = false;
  bool solid = true;
  std::uint32_t color = 0;
  // Read only when not solid, and then every cell is written first: a solid
  // ink, the ink of nearly every drawing, leaves them uncleared.
  std::array<std::uint32_t, 64> pattern;
  std::array<bool, 64> skip;  // hatch background in TRANSPARENT mode (areas only, not transfers)
  bool anySkip = false;
  std::int32_t ox = 0;
  std::int32_t oy = 0;

  std::size_t Cell(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(((y - oy) & 7) * 8 + ((x - ox) & 7));
  }
};

inline Ink SolidInk(std::uint32_t color) {
  Ink ink;
  ink.color = color;
  return ink;
}

// NearestPixel remembering its last answer: runs of one colour are the rule.
struct DeviceColour {
  int depth;
  std::uint32_t in = 0xFFFFFFFF;
  std::uint32_t out = 0;

  std::uint32_t operator()(std::uint32_t v) {
    if (depth >= 24) return v;
    if (v != in) {
      in = v;
      out = NearestPixel(depth, v);
    }
    return out;
  }
};

// A ternary code with its pattern pixel fixed, on whole words: for source
// bits 0 the result is (d & x0) ^ m0, for source bits 1 (d & x1) ^ m1.
struct WordOp {
  std::uint32_t x0, m0, x1, m1;

  std::uint32_t Apply(std::uint32_t s, std::uint32_t d) const {
    return ((s & ((d & x1) ^ m1)) | (~s & ((d & x0) ^ m0))) & 0xFFFFFF;
  }
};

constexpr WordOp WordOpOf(std::uint8_t code, std::uint32_t p) {
  const std::uint32_t m00 = Rop3(code, p, 0, 0), m01 = Rop3(code, p, 0, 0xFFFFFF);
  const std::uint32_t m10 = Rop3(code, p, 0xFFFFFF, 0), m11 = Rop3(code, p, 0xFFFFFF, 0xFFFFFF);
  return {m00 ^ m01, m00, m10 ^ m11, m10};
}

// A block transfer, in surface coordinates.
struct Transfer {
  gfx::Rect32 dst;          // ordered; the mirrors say which way the source runs
  bool mirrorX = false;
  bool mirrorY = false;
  BlitSource src;
  std::uint8_t code = 0xCC;
  Ink ink;                  // the pattern (its `skip` plays no part)
  std::uint32_t text = 0;   // a monochrome source's 0 on a colour surface
  std::uint32_t back = 0;   // and its 1
  int stretchMode = 1;
};

// `area` (on the surface) painted with `ink` through `code`.
void PaintArea(gfx::Surface& s, const gfx::Region& area, const Ink& ink, std::uint8_t code);
// The same for one rectangle, with no region made for it.
void PaintRect(gfx::Surface& s, const gfx::Rect32& r, const Ink& ink, std::uint8_t code);
// Non-empty rectangles painted one after another, each combined in turn
// where they overlap (the runs of a line's segments).
void PaintRects(gfx::Surface& s, std::span<const gfx::Rect32> rects, const Ink& ink, std::uint8_t code);
// A transfer onto `area` (on the surface, within `t.dst`).
void TransferArea(gfx::Surface& s, const gfx::Region& area, const Transfer& t);
// The ink of a coverage mask (`height` rows of `pitch` bytes, nonzero =
// ink; pitch 0 repeats one row) whose top-left lies at (x, y) on the
// surface, in `pixel`, held to `clip`: the fast path of glyphs (their
// general path paints the mask's runs as an area).
void PaintMask(gfx::Surface& s, const gfx::Region& clip, std::int32_t x, std::int32_t y, const std::uint8_t* mask,
               std::int32_t width, std::int32_t height, std::int32_t pitch, std::uint32_t pixel);

// The dotted focus frame: every other pixel of the one-pixel frame `f` (on
// the surface), those whose x + y has the parity `phase`, inverted under
// `clip`; the same pixels as DSTINVERT over an area of those dots.
void InvertDottedFrame(gfx::Surface& s, const gfx::Region& clip, const gfx::Rect32& f, std::int32_t phase);

bool FastPaths();
void SetFastPaths(bool on);

// The fast paths (raster_fast.cpp); a transfer's answers false where it
// does not apply.
void FastPaint(gfx::Surface& s, std::span<const gfx::Rect32> area, const Ink& ink, std::uint8_t code);
bool FastTransfer(gfx::Surface& s, const gfx::Region& area, const Transfer& t);

}  // namespace win::gdi
