// Device-dependent bitmaps and their device-format bits (see win/bitmap.h).
#include "win/bitmap.h"

#include <climits>
#include <cstring>

#include "gdi/gdi_color.h"
#include "gdi/gdi_dc.h"
#include "gdi/gdi_objects.h"
#include "win/dc.h"

namespace win {
namespace gdi {
namespace {

bool KnownDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

LONG RowBytes(std::int32_t width, int bits) { return ((static_cast<LONG>(width) * bits + 15) / 16) * 2; }

std::array<std::uint32_t, 256> SystemColors() {
  std::array<std::uint32_t, 256> c{};
  const SystemPaletteState& s = SystemPalette();
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry& e = s.entries[static_cast<std::size_t>(i)];
    c[static_cast<std::size_t>(i)] = (std::uint32_t{e.red} << 16) | (std::uint32_t{e.green} << 8) | e.blue;
  }
  return c;
}

// One pixel of a device-format row.
std::uint32_t ReadPixel(const BYTE* row, std::int32_t x, int bits, const std::array<std::uint32_t, 256>& sys) {
  switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
    case 4: return Vga16()[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
    case 8: return sys[row[x]];
    case 24: return (std::uint32_t{row[x * 3 + 2]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3];
    default: return (std::uint32_t{row[x * 4 + 2]} << 16) | (std::uint32_t{row[x * 4 + 1]} << 8) | row[x * 4];
  }
}

void WritePixel(BYTE* row, std::int32_t x, int bits, std::uint32_t p, const std::array<std::uint32_t, 256>& sys) {
  switch (bits) {
    case 1:
      if (p) {
        row[x / 8] = static_cast<BYTE>(row[x / 8] | (0x80 >> (x % 8)));
      } else {
        row[x / 8] = static_cast<BYTE>(row[x / 8] & ~(0x80 >> (x % 8)));
      }
      break;
    case 4: {
      auto i = static_cast<BYTE>(NearestIndexOf(Vga16().data(), 16, p));
      row[x / 2] = x % 2 ? static_cast<BYTE>((row[x / 2] & 0xF0) | i) : static_cast<BYTE>((row[x / 2] & 0x0F) | (i << 4));
      break;
    }
    case 8: row[x] = static_cast<BYTE>(NearestIndexOf(sys.data(), 256, p)); break;
    case 24:
      row[x * 3] = static_cast<BYTE>(p);
      row[x * 3 + 1] = static_cast<BYTE>(p >> 8);
      row[x * 3 + 2] = static_cast<BYTE>(p >> 16);
      break;
    default:
      row[x * 4] = static_cast<BYTE>(p);
      row[x * 4 + 1] = static_cast<BYTE>(p >> 8);
      row[x * 4 + 2] = static_cast<BYTE>(p >> 16);
      row[x * 4 + 3] = 0;
      break;
  }
}

HBITMAP NewBitmap(std::int32_t width, std::int32_t height, int bits) {
  if (static_cast<std::int64_t>(width) * height > kMaxBitmapPixels) return 0;
  auto* b = new Bitmap;
  b->surface = gfx::MakeSurface(width, height, static_cast<std::uint16_t>(bits), 0);
  return AddObject(handles::Kind::bitmap, b);
}

}  // namespace

HBITMAP StockBitmap() {
  static HBITMAP stock = 0;
  if (!BitmapOf(stock)) stock = NewBitmap(1, 1, 1);
  return stock;
}

HBITMAP SelectBitmap(DC& dc, HBITMAP bitmap) {
  Bitmap* b = BitmapOf(bitmap);
  if (dc.type != DCType::memory || !b) return 0;
  bool stock = bitmap == StockBitmap();
  if (!stock && b->selectedIn && b->selectedIn != dc.handle) return 0;
  HBITMAP old = dc.s.bitmap;
  if (Bitmap* o = BitmapOf(old); o && o->selectedIn == dc.handle) o->selectedIn = 0;
  if (!stock) b->selectedIn = dc.handle;
  Hold(bitmap);
  Release(old);
  dc.s.bitmap = bitmap;
  dc.surface = &b->surface;
  dc.visible = gfx::Region({0, 0, b->surface.width, b->surface.height});
  ClipChanged(dc);
  return old;
}

BITMAP BitmapRecord(HBITMAP bitmap) {
  const Bitmap* b = BitmapOf(bitmap);
  const gfx::Surface& s = b->surface;
  return BITMAP{0,
                static_cast<std::int16_t>(s.width),
                static_cast<std::int16_t>(s.height),
                static_cast<std::int16_t>(RowBytes(s.width, s.bitsPixel)),
                static_cast<BYTE>(b->planes),
                static_cast<BYTE>(s.bitsPixel),
                0};
}

}  // namespace gdi

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
  int depth = static_cast<int>(planes * bitsPixel);
  if (width <= 0 || height <= 0 || !gdi::KnownDepth(depth)) return 0;
  HBITMAP h = gdi::NewBitmap(width, height, depth);
  if (h && bits) SetBitmapBits(h, static_cast<DWORD>(gdi::RowBytes(width, depth) * height), bits);
  return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return 0;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, nullptr);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc || width < 0 || height < 0) return 0;
  if (width == 0 || height == 0) return gdi::StockBitmap();
  int depth = dc->type == gdi::DCType::memory ? gdi::DepthOf(*dc) : GetDeviceCaps(hdc, BITSPIXEL);
  if (!gdi::KnownDepth(depth)) depth = 24;
  return gdi::NewBitmap(width, height, depth);
}

HBITMAP CreateDiscardableBitmap(HDC hdc, int width, int height) { return CreateCompatibleBitmap(hdc, width, height); }

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
  const gdi::Bitmap* b = gdi::BitmapOf(bitmap);
  if (!b || !bits || count <= 0) return 0;
  const gfx::Surface& s = b->surface;
  LONG row = gdi::RowBytes(s.width, s.bitsPixel);
  auto sys = gdi::SystemColors();
  auto* out = static_cast<BYTE*>(bits);
  LONG done = 0;
  std::vector<BYTE> line(static_cast<std::size_t>(row));
  for (std::int32_t y = 0; y < s.height && done < count; ++y) {
    std::fill(line.begin(), line.end(), 0);
    for (std::int32_t x = 0; x < s.width; ++x) gdi::WritePixel(line.data(), x, s.bitsPixel, s.Row(y)[x], sys);
    LONG n = std::min(row, count - done);
    std::memcpy(out + done, line.data(), static_cast<std::size_t>(n));
    done += n;
  }
  return done;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
  gdi::Bitmap* b = gdi::BitmapOf(bitmap);
  if (!b || !bits) return 0;
  gfx::Surface& s = b->surface;
  LONG row = gdi::RowBytes(s.width, s.bitsPixel);
  auto sys = gdi::SystemColors();
  const auto* in = static_cast<const BYTE*>(bits);
  LONG rows = std::min<LONG>(s.height, static_cast<LONG>(count / static_cast<DWORD>(row)));
  for (std::int32_t y = 0; y < rows; ++y) {
    const BYTE* line = in + static_cast<std::ptrdiff_t>(y) * row;
    for (std::int32_t x = 0; x < s.width; ++x) s.Row(y)[x] = gdi::ReadPixel(line, x, s.bitsPixel, sys);
  }
  s.Touch({0, 0, s.width, rows});
  return rows * row;
}

}  // namespace win
