// The DC record: what a device context is inside GDI.
//
// A DC is a device (its procedure table and the device's own record), for
// raster devices the surface it draws on, a device origin and a visible
// region (both on that surface), and the attributes that SaveDC saves
// (`DCState`). The program's clip region (`DCState::clip`, device
// coordinates) is kept apart from the visible region, which USER sets for
// window DCs and which is the bitmap's extent for memory DCs; drawing is
// held to both (`DrawRegion`).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "gdi/gdi_device.h"
#include "gdi/region.h"
#include "gdi/surface.h"
#include "kernel/handles.h"
#include "win/types.h"

namespace win::gdi {

enum class DCType : std::uint8_t { memory, window, display, info, printer, metafile };

struct DCState {
  HPEN pen = 0;
  HBRUSH brush = 0;
  HFONT font = 0;
  HBITMAP bitmap = 0;    // memory DCs
  HPALETTE palette = 0;
  bool paletteBackground = false; // SelectPalette's `background`
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  std::int16_t bkMode = 2;        // OPAQUE
  std::int16_t rop2 = 13;         // R2_COPYPEN
  std::int16_t polyFillMode = 1;  // ALTERNATE
  std::int16_t stretchMode = 1;   // BLACKONWHITE
  UINT textAlign = 0;
  std::int16_t charExtra = 0;
  std::int16_t breakExtra = 0;    // SetTextJustification
  std::int16_t breakCount = 0;
  DWORD mapperFlags = 0;
  Point32 pos{0, 0};              // current position, logical
  Point32 brushOrg{0, 0};         // device
  int mapMode = 1;                // MM_TEXT
  Point32 windowOrg{0, 0};
  Point32 windowExt{1, 1};
  Point32 viewportOrg{0, 0};
  Point32 viewportExt{1, 1};
  bool hasClip = false;
  gfx::Region clip;               // device coordinates, when hasClip
};

class PhysicalFont;

// The font a DC's text was last realised with, and what it was realised
// from: the font handle, the mapping's extents, whether the device takes
// outline fonts only and the realisation epoch (font_face.h). Text calls
// take it again while all of these are unchanged.
struct RealizedFont {
  std::shared_ptr<PhysicalFont> font;
  HFONT handle = 0;
  Point32 windowExt{0, 0};
  Point32 viewportExt{0, 0};
  bool outlines = false;
  std::uint32_t epoch = 0;
};

struct DC {
  HDC handle = 0;
  DCType type = DCType::memory;
  const DeviceProcs* procs = nullptr;
  void* device = nullptr;           // the device's own record
  gfx::Surface* surface = nullptr;  // raster devices
  HWND window = 0;                  // window DCs
  Point32 origin{0, 0};             // device (0, 0) on the surface
  gfx::Region visible;              // surface coordinates
  DCState s;
  std::vector<DCState> saved;       // SaveDC's stack
  bool drawDirty = true;            // `draw` must be made anew
  gfx::Region draw;                 // visible and clip, surface coordinates
  RealizedFont realized;            // text.cpp's FontOfDC
};

// The DCs that draw on the screen (window, display, information) take the
// screen as it stands when one is looked up after the screen was made anew.
inline bool OnScreen(DCType type) {
  return type == DCType::window || type == DCType::display || type == DCType::info;
}
void FollowScreen(DC& dc);
// The DC of a handle, null for anything else.
inline DC* DCOf(HDC h) {
  DC* dc = handles::As<DC>(h, handles::Kind::dc);
  if (dc && dc->surface != &gfx::Screen() && OnScreen(dc->type)) FollowScreen(*dc);
  return dc;
}
// A new DC of `type` on `procs` with the default state, registered; null
// when out of handles.
DC* NewDC(DCType type, const DeviceProcs* procs);
// Selects the defaults of a fresh DC (stock pen, brush, font, palette).
void SelectDefaults(DC& dc);
// Puts `dc` out of every object it holds and frees it (no device `destroy`).
void FreeDC(DC& dc);
// Works out `draw` anew from the visible and clip regions.
void MakeDrawRegion(DC& dc);
// Where drawing may go, on the surface: visible region and clip region.
inline const gfx::Region& DrawRegion(DC& dc) {
  if (dc.drawDirty) MakeDrawRegion(dc);
  return dc.draw;
}
// The clip and visible regions changed.
inline void ClipChanged(DC& dc) { dc.drawDirty = true; }
// Announces an attribute call to a recording device: true when it took it.
inline bool Recorded(DC& dc, StateCall call, std::initializer_list<std::int32_t> args) {
  return dc.procs->stateCall && dc.procs->stateCall(dc, call, args.begin(), static_cast<int>(args.size()));
}

// A device other than the display that CreateDC and CreateIC can open (the
// printers): answers its new DC, or null when the names are not its own.
using OpenDevice = DC* (*)(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData, bool infoOnly);
void RegisterDevice(OpenDevice open);

// Transfers the pixels between corners `sa` and `sb` of `src` to those
// between the device corners `da` and `db` of `dc`, stretching and
// mirroring as the corners' order says (StretchBlt and the DIB calls).
// `bkPixel` is the source's background colour for monochrome conversion;
// `drawn`, when given, marks the source pixels that hold a picture (see
// BlitSource).
BOOL StretchSurface(DC& dc, Point32 da, Point32 db, const gfx::Surface& src, Point32 sa, Point32 sb,
                    std::uint32_t bkPixel, DWORD rop, const std::uint8_t* drawn = nullptr);

// Mapping (mapping.cpp).
// Rounded a * b / c (half away from zero), as MulDiv; 0 for c == 0. Equal
// extents (MM_TEXT, the mapping nearly every drawing has) answer `a` inline.
std::int32_t MulDivScaled(std::int32_t a, std::int32_t b, std::int32_t c);
inline std::int32_t MulDiv32(std::int32_t a, std::int32_t b, std::int32_t c) {
  return b == c && c != 0 ? a : MulDivScaled(a, b, c);
}
inline Point32 ToDevice(const DC& dc, std::int32_t x, std::int32_t y) {
  const DCState& s = dc.s;
  return {MulDiv32(x - s.windowOrg.x, s.viewportExt.x, s.windowExt.x) + s.viewportOrg.x,
          MulDiv32(y - s.windowOrg.y, s.viewportExt.y, s.windowExt.y) + s.viewportOrg.y};
}
inline Point32 ToLogical(const DC& dc, std::int32_t x, std::int32_t y) {
  const DCState& s = dc.s;
  return {MulDiv32(x - s.viewportOrg.x, s.windowExt.x, s.viewportExt.x) + s.windowOrg.x,
          MulDiv32(y - s.viewportOrg.y, s.windowExt.y, s.viewportExt.y) + s.windowOrg.y};
}
// A logical length along x (y) in device units, never negative.
std::int32_t DeviceLengthX(const DC& dc, std::int32_t length);
std::int32_t DeviceLengthY(const DC& dc, std::int32_t length);
// A logical rectangle in device coordinates, ordered (left <= right ...).
inline gfx::Rect32 ToDeviceRect(const DC& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom) {
  const Point32 a = ToDevice(dc, left, top);
  const Point32 b = ToDevice(dc, right, bottom);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace win::gdi
