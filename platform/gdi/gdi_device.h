// The table of device procedures through which a DC draws.
//
// GDI's calls check their arguments, map logical coordinates to device
// coordinates and then call the DC's device through this table, so that the
// screen and memory bitmaps (the raster device, gdi_raster.cpp), the
// printers and the metafile recorder draw the same calls each in their own
// way. Every coordinate here is a device coordinate of the DC (relative to
// its device origin); shapes are given by their bounding box, right and
// bottom exclusive, as the calls give them. Pens, brushes, colours and modes
// are read from the DC's current state (gdi_dc.h). A slot left null means
// the device cannot do that: the call answers failure (or, for `textRun`,
// text is drawn through `mask`).
#pragma once

#include <cstdint>

#include "gdi/region.h"
#include "gdi/surface.h"
#include "win/types.h"

namespace win::gdi {

struct DC;
struct TextRun;  // the text devices' own record of a text output

struct Point32 {
  std::int32_t x;
  std::int32_t y;
  bool operator==(const Point32&) const = default;
};

enum class ArcKind : std::uint8_t { arc, chord, pie };

// The pixels a block transfer reads: a rectangle of a surface (in that
// surface's coordinates, clipped by the caller), with the source DC's
// background colour for colour-to-monochrome conversion.
struct BlitSource {
  const gfx::Surface* surface;  // null for transfers without a source
  gfx::Rect32 rect;
  COLORREF bkColor;  // the source DC's background colour, as a pixel 0x00RRGGBB
  // Which of the surface's pixels hold a picture (a run-length DIB's
  // pixels not skipped), one byte a pixel in the surface's layout; null:
  // every one. A destination pixel drawn from one that does not is left.
  const std::uint8_t* drawn = nullptr;
};

// Attribute calls, announced to a device that records them (a metafile):
// when `stateCall` answers true, the DC leaves its own state unchanged.
enum class StateCall : std::uint8_t {
  setBkColor, setBkMode, setMapMode, setROP2, setRelAbs, setPolyFillMode, setStretchBltMode,
  setTextCharExtra, setTextColor, setTextJustification, setWindowOrg, setWindowExt, setViewportOrg,
  setViewportExt, offsetWindowOrg, scaleWindowExt, offsetViewportOrg, scaleViewportExt, moveTo,
  excludeClipRect, intersectClipRect, offsetClipRgn, setTextAlign, saveDC, restoreDC, selectObject,
  selectClipRgn, selectPalette, realizePalette, setMapperFlags,
};

struct DeviceProcs {
  const char* name;
  int (*caps)(const DC& dc, int index);  // GetDeviceCaps

  // Shapes, outlined with the DC's pen and filled with its brush, through its ROP2.
  void (*rectangle)(DC& dc, const gfx::Rect32& box);
  void (*roundRect)(DC& dc, const gfx::Rect32& box, std::int32_t ellipseWidth, std::int32_t ellipseHeight);
  void (*ellipse)(DC& dc, const gfx::Rect32& box);
  void (*arc)(DC& dc, ArcKind kind, const gfx::Rect32& box, Point32 start, Point32 end);
  void (*polygon)(DC& dc, const Point32* points, const int* counts, int polygons);
  // Lines of the DC's pen, each segment without its last point, the pen's
  // style running on from one segment to the next.
  void (*polyline)(DC& dc, const Point32* points, int count);

  // `area` painted with `brush` through the ternary ROP `rop` (using only
  // the pattern and the destination): FillRect, FillRgn, PatBlt, InvertRect.
  void (*patBlt)(DC& dc, const gfx::Region& area, HBRUSH brush, DWORD rop);
  // `src` to `dst`, stretched when the sizes differ (negative sizes of
  // `dst` mirror), through `rop` with the DC's brush as the pattern.
  void (*blit)(DC& dc, const gfx::Rect32& dst, const BlitSource& src, DWORD rop);
  COLORREF (*setPixel)(DC& dc, std::int32_t x, std::int32_t y, COLORREF color);
  COLORREF (*getPixel)(DC& dc, std::int32_t x, std::int32_t y);
  BOOL (*floodFill)(DC& dc, std::int32_t x, std::int32_t y, COLORREF color, UINT type);
  // A coverage mask (`height` rows of `pitch` bytes, nonzero = ink) drawn at
  // (x, y) in `color`: glyphs.
  void (*mask)(DC& dc, std::int32_t x, std::int32_t y, const std::uint8_t* mask, std::int32_t width,
               std::int32_t height, std::int32_t pitch, COLORREF color);
  // Text drawn by the device itself (printers, metafiles).
  BOOL (*textRun)(DC& dc, const TextRun& run);

  int (*startPage)(DC& dc);
  int (*endPage)(DC& dc);
  bool (*stateCall)(DC& dc, StateCall call, const std::int32_t* args, int count);
  // Frees the device's own record (`DC::device`) when the DC goes.
  void (*destroy)(DC& dc);
};

// The raster device over a gfx::Surface: the screen and memory bitmaps.
const DeviceProcs& RasterDevice();
// The raster device's capabilities for a surface of that size and depth.
int RasterCaps(std::int32_t width, std::int32_t height, int bitsPixel, int technology, int index);

}  // namespace win::gdi
