// Pens, brushes, stock objects and the object rules (see win/gdiobj.h).
#include "win/gdiobj.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>

#include "gdi/gdi_dc.h"
#include "gdi/gdi_objects.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/memory.h"
#include "win/rgn.h"

namespace win {
namespace gdi {
namespace {

constexpr int kStockIndices = SYSTEM_FIXED_FONT + 1;

struct Registry {
  // How many DC states hold each object, by handle value: SelectObject
  // changes two of them, so no look-up or node is made for it.
  std::array<std::int32_t, 0x10000> holds{};
  // The stock objects made so far, by index (every DC made takes four).
  std::array<HGDIOBJ, kStockIndices> stock{};
  std::map<int, HGDIOBJ (*)()> makers;
  std::map<handles::Kind, const ObjectClass*> classes;
};

Registry& R() {
  static Registry r;
  return r;
}

// The hatches of the 3.1 display drivers, rows top-down, bit 7 the left
// column: the horizontal line in row 3 of the cell, the vertical one in
// column 4, the diagonals through the cell's corners.
constexpr std::uint8_t kHatch[6][8] = {
    {0, 0, 0, 0xFF, 0, 0, 0, 0},                              // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},         // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},         // HS_FDIAGONAL: top left to bottom right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},         // HS_BDIAGONAL: bottom left to top right
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},         // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},         // HS_DIAGCROSS
};

HGDIOBJ NewBrush(UINT style, COLORREF color, int hatch) {
  auto* b = new Brush{style, color, hatch, 0, false, {}};
  if (style == BS_HATCHED) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) b->pattern[y * 8 + x] = (kHatch[hatch][y] >> (7 - x)) & 1 ? 0xFFFFFF : 0;
    }
  }
  return AddObject(handles::Kind::brush, b);
}

HGDIOBJ NewPen(int style, std::int32_t width, COLORREF color) {
  return AddObject(handles::Kind::pen, new Pen{style, width < 0 ? -width : width, color});
}

HGDIOBJ MakeStock(int index) {
  switch (index) {
    case WHITE_BRUSH: return NewBrush(BS_SOLID, 0xFFFFFF, 0);
    case LTGRAY_BRUSH: return NewBrush(BS_SOLID, 0xC0C0C0, 0);
    case GRAY_BRUSH: return NewBrush(BS_SOLID, 0x808080, 0);
    case DKGRAY_BRUSH: return NewBrush(BS_SOLID, 0x404040, 0);
    case BLACK_BRUSH: return NewBrush(BS_SOLID, 0x000000, 0);
    case NULL_BRUSH: return NewBrush(BS_NULL, 0, 0);
    case WHITE_PEN: return NewPen(PS_SOLID, 0, 0xFFFFFF);
    case BLACK_PEN: return NewPen(PS_SOLID, 0, 0x000000);
    case NULL_PEN: return NewPen(PS_NULL, 0, 0);
    default: {
      auto m = R().makers.find(index);
      return m == R().makers.end() ? 0 : m->second();
    }
  }
}

template <typename T>
int CopyOut(const T& record, int size, void* out) {
  if (!out) return static_cast<int>(sizeof(T));
  int n = size < static_cast<int>(sizeof(T)) ? size : static_cast<int>(sizeof(T));
  if (n <= 0) return 0;
  std::memcpy(out, &record, static_cast<std::size_t>(n));
  return n;
}

void Free(HGDIOBJ h, handles::Kind kind) {
  switch (kind) {
    case handles::Kind::pen: delete PenOf(h); break;
    case handles::Kind::brush: delete BrushOf(h); break;
    case handles::Kind::bitmap: delete BitmapOf(h); break;
    case handles::Kind::region: delete RegionOf(h); break;
    case handles::Kind::palette: delete PaletteOf(h); break;
    default: {
      auto c = R().classes.find(kind);
      if (c != R().classes.end()) c->second->destroy(h);
      break;
    }
  }
  handles::Remove(h);
}

}  // namespace

void RegisterObjectClass(handles::Kind kind, const ObjectClass* objectClass) { R().classes[kind] = objectClass; }
void RegisterStockObject(int index, HGDIOBJ (*make)()) { R().makers[index] = make; }

bool IsStockObject(HGDIOBJ object) {
  if (object == 0) return false;
  for (HGDIOBJ h : R().stock) {
    if (h == object) return true;
  }
  return object == StockBitmap();
}

void Hold(HGDIOBJ object) {
  if (object) ++R().holds[object];
}
void Release(HGDIOBJ object) {
  std::int32_t& n = R().holds[object];
  if (n > 0) --n;
}
bool IsHeld(HGDIOBJ object) { return R().holds[object] > 0; }

}  // namespace gdi

using gdi::BrushOf;
using gdi::PenOf;

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return 0;
  return gdi::NewPen(style, width, color);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  return pen ? CreatePen(static_cast<std::int16_t>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : 0;
}

HBRUSH CreateSolidBrush(COLORREF color) { return gdi::NewBrush(BS_SOLID, color, 0); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
  return gdi::NewBrush(BS_HATCHED, color, hatch);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  const gdi::Bitmap* bmp = gdi::BitmapOf(bitmap);
  if (!bmp || bmp->surface.width <= 0 || bmp->surface.height <= 0) return 0;
  auto* b = new gdi::Brush{BS_PATTERN, 0, 0, bitmap, bmp->surface.bitsPixel == 1, {}};
  for (int y = 0; y < 8; ++y) {
    const std::uint32_t* row = bmp->surface.Row(y % bmp->surface.height);
    for (int x = 0; x < 8; ++x) b->pattern[y * 8 + x] = row[x % bmp->surface.width];
  }
  return gdi::AddObject(handles::Kind::brush, b);
}

HBRUSH CreateDIBPatternBrush(HGLOBAL dib, UINT usage) {
  const auto* p = static_cast<const BYTE*>(GlobalLock(dib));
  if (!p) return 0;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(p);
  DWORD header = info->bmiHeader.biSize;
  bool core = header == sizeof(BITMAPCOREHEADER);
  int bits = core ? reinterpret_cast<const BITMAPCOREHEADER*>(p)->bcBitCount : info->bmiHeader.biBitCount;
  DWORD colors = bits > 8 ? 0 : !core && info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed : 1u << bits;
  DWORD table = colors * (usage == DIB_PAL_COLORS ? 2 : core ? 3 : 4);
  HBRUSH brush = 0;
  if ((core || header >= sizeof(BITMAPINFOHEADER)) && header + table <= GlobalSize(dib)) {
    // The pattern is read as a colour bitmap of the screen's, then copied into the brush.
    HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bmp = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, p + header + table, info, usage);
    if (bmp) brush = CreatePatternBrush(bmp);
    if (gdi::Brush* b = gdi::BrushOf(brush)) {
      b->style = BS_DIBPATTERN;
      b->bitmap = dib;  // as GetObject tells it
    }
    DeleteObject(bmp);
    DeleteDC(screen);
  }
  GlobalUnlock(dib);
  return brush;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return 0;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_NULL: return gdi::NewBrush(BS_NULL, 0, 0);
    case BS_HATCHED: return CreateHatchBrush(brush->lbHatch, brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(static_cast<HBITMAP>(brush->lbHatch));
    case BS_DIBPATTERN:
      return CreateDIBPatternBrush(static_cast<HGLOBAL>(brush->lbHatch), static_cast<UINT>(brush->lbColor));
    default: return 0;
  }
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= gdi::kStockIndices) return 0;
  HGDIOBJ& kept = gdi::R().stock[static_cast<std::size_t>(index)];
  if (kept && handles::KindOf(kept) != handles::Kind::none) return kept;
  HGDIOBJ h = index == DEFAULT_PALETTE ? gdi::DefaultPalette() : gdi::MakeStock(index);
  if (h) kept = h;
  return h;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  gdi::DC* dc = gdi::DCOf(hdc);
  handles::Kind kind = handles::KindOf(object);
  if (!dc || kind == handles::Kind::none) return 0;
  if (gdi::Recorded(*dc, gdi::StateCall::selectObject, {object})) return object;
  HGDIOBJ* slot = nullptr;
  switch (kind) {
    case handles::Kind::pen: slot = &dc->s.pen; break;
    case handles::Kind::brush: slot = &dc->s.brush; break;
    case handles::Kind::font: slot = &dc->s.font; break;
    case handles::Kind::region: return static_cast<HGDIOBJ>(SelectClipRgn(hdc, object));
    case handles::Kind::bitmap: return gdi::SelectBitmap(*dc, object);
    default: return 0;
  }
  HGDIOBJ old = *slot;
  if (old == object) return old;  // already there (a control's painting selects its own font again)
  gdi::Hold(object);
  gdi::Release(old);
  *slot = object;
  return old;
}

BOOL DeleteObject(HGDIOBJ object) {
  handles::Kind kind = handles::KindOf(object);
  if (kind == handles::Kind::none || kind == handles::Kind::dc || kind == handles::Kind::window) return FALSE;
  if (gdi::IsStockObject(object)) return TRUE;
  if (gdi::IsHeld(object)) return FALSE;
  gdi::Free(object, kind);
  return TRUE;
}

int GetObject(HGDIOBJ object, int size, void* out) {
  switch (handles::KindOf(object)) {
    case handles::Kind::pen: {
      const gdi::Pen* p = PenOf(object);
      LOGPEN lp{static_cast<UINT>(p->style), {static_cast<std::int16_t>(p->width), 0}, p->color};
      return gdi::CopyOut(lp, size, out);
    }
    case handles::Kind::brush: {
      const gdi::Brush* b = BrushOf(object);
      LOGBRUSH lb{b->style, b->color,
                  static_cast<std::int16_t>(b->style == BS_PATTERN || b->style == BS_DIBPATTERN ? b->bitmap : b->hatch)};
      return gdi::CopyOut(lb, size, out);
    }
    case handles::Kind::bitmap: return gdi::CopyOut(gdi::BitmapRecord(object), size, out);
    case handles::Kind::palette: {
      WORD n = static_cast<WORD>(gdi::PaletteOf(object)->entries.size());
      return gdi::CopyOut(n, size, out);
    }
    default: {
      auto c = gdi::R().classes.find(handles::KindOf(object));
      return c == gdi::R().classes.end() ? 0 : c->second->getObject(object, size, out);
    }
  }
}

BOOL UnrealizeObject(HGDIOBJ object) {
  switch (handles::KindOf(object)) {
    case handles::Kind::brush: return TRUE;  // brushes take the DC's origin at every draw
    case handles::Kind::palette:
      gdi::PaletteOf(object)->mapping.clear();
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace win
