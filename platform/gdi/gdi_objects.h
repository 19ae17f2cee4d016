// The records of GDI's drawing objects and the rules of their handles.
//
// Pens, brushes, bitmaps, regions and palettes are these records behind
// handles of the one handle table (handles.h). Every object also has a
// reference count of the DCs (and saved DC states) that hold it: an object
// held anywhere is not deleted. Other object kinds (fonts) enter the rules
// with an `ObjectClass` of their own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kernel/handles.h"
#include "gdi/region.h"
#include "gdi/surface.h"
#include "win/bitmap.h"
#include "win/types.h"

namespace win::gdi {

struct Pen {
  int style;            // PS_*
  std::int32_t width;   // logical units; 0 is one pixel
  COLORREF color;
};

struct Brush {
  UINT style;           // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN
  COLORREF color;       // solid and hatched
  int hatch;            // HS_* for BS_HATCHED
  HBITMAP bitmap;       // the pattern's source, as GetObject tells it
  bool mono;            // a pattern from a monochrome bitmap: text/background colours
  std::array<std::uint32_t, 64> pattern{};  // 8x8 pixels 0x00RRGGBB (mono: 0 or 0xFFFFFF)
};

// The most pixels a bitmap (or a DIB being drawn) may hold: 32 Mi pixels,
// 128 MiB; larger ones are refused, as a display driver out of memory would.
constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 25;

struct Bitmap {
  gfx::Surface surface;       // its pixels; surface.bitsPixel is the reported depth
  std::uint16_t planes = 1;
  HDC selectedIn = 0;         // the memory DC it is selected into
};

struct PaletteEntry {
  BYTE red;
  BYTE green;
  BYTE blue;
  BYTE flags;  // PC_RESERVED, PC_EXPLICIT, PC_NOCOLLAPSE
};

struct Palette {
  std::vector<PaletteEntry> entries;
  std::vector<std::uint8_t> mapping;  // entry -> system palette index, after realization
};

// How GDI frees and describes an object kind that is not its own.
struct ObjectClass {
  void (*destroy)(HGDIOBJ object);
  int (*getObject)(HGDIOBJ object, int size, void* out);
};
void RegisterObjectClass(handles::Kind kind, const ObjectClass* objectClass);
// Stock object `index` is made by `make` at its first use (the stock fonts
// are registered by the font module).
void RegisterStockObject(int index, HGDIOBJ (*make)());
bool IsStockObject(HGDIOBJ object);

// A DC starts or stops holding an object (0 is ignored).
void Hold(HGDIOBJ object);
void Release(HGDIOBJ object);
bool IsHeld(HGDIOBJ object);

// A new handle of `kind` for a heap record, owned by the table from now on.
template <typename T>
HGDIOBJ AddObject(handles::Kind kind, T* object) {
  HGDIOBJ h = handles::Add(kind, object);
  if (h == 0) delete object;
  return h;
}
inline Pen* PenOf(HGDIOBJ h) { return handles::As<Pen>(h, handles::Kind::pen); }
inline Brush* BrushOf(HGDIOBJ h) { return handles::As<Brush>(h, handles::Kind::brush); }
inline Bitmap* BitmapOf(HGDIOBJ h) { return handles::As<Bitmap>(h, handles::Kind::bitmap); }
inline gfx::Region* RegionOf(HGDIOBJ h) { return handles::As<gfx::Region>(h, handles::Kind::region); }
inline Palette* PaletteOf(HGDIOBJ h) { return handles::As<Palette>(h, handles::Kind::palette); }

struct DC;

// The 1x1 monochrome bitmap of a fresh memory DC.
HBITMAP StockBitmap();
// Puts `bitmap` into a memory DC (SelectObject); the previous one, 0 when refused.
HBITMAP SelectBitmap(DC& dc, HBITMAP bitmap);
// GetObject's BITMAP of a bitmap.
BITMAP BitmapRecord(HBITMAP bitmap);
// The stock DEFAULT_PALETTE: the 20 static colours.
HPALETTE DefaultPalette();

}  // namespace win::gdi
