// A text output laid out on the device: what a DC's device draws.
//
// GDI's text calls measure and place every glyph, then hand the run to the
// device: the raster device paints the fills and the glyph masks, a printer
// draws the same run as vector text. Every coordinate is a device
// coordinate of the DC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <utility>
#include <vector>

#include "gdi/font_face.h"
#include "gdi/gdi_device.h"
#include "gdi/region.h"

namespace win::gdi {

struct TextRun {
  TextRun() = default;
  // The glyphs of `n` character codes, their arrays taken from `mem` (a
  // caller's stack for a short text); the pens are the layout's to place.
  TextRun(const char* text, std::size_t n, std::pmr::memory_resource* mem)
      : codes(text, text + n, mem), pens(n, mem) {}

  PhysicalFont* font = nullptr;  // the caller's, held while the run is drawn
  std::pmr::vector<std::uint8_t> codes;
  std::pmr::vector<Point32> pens;   // each glyph's origin on the baseline
  COLORREF color = 0;          // the text colour
  // Filled first, in this order: the opaque rectangle, the background box.
  std::vector<std::pair<gfx::Rect32, COLORREF>> fills;
  // Underline and strike-out bars, after the glyphs, in the text colour.
  std::vector<gfx::Rect32> bars;
  bool clipped = false;        // the glyphs and bars are held to `clip`
  gfx::Rect32 clip{0, 0, 0, 0};
};

// Draws a run through the DC's device (its `textRun`, else glyph masks).
void PaintRun(DC& dc, const TextRun& run);

}  // namespace win::gdi
