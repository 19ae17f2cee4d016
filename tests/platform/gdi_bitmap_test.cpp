// Bitmaps in the device format, DIBs at every depth and header form, and
// palettes on an 8-bit screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi/gdi_color.h"
#include "gdi/surface.h"
#include "gdi_testing.h"
#include "support.h"
#include "kernel/handles.h"
#include "win/clipboard.h"
#include "win/memory.h"
#include "win/palette.h"

namespace {

using namespace win;
using gditest::Canvas;

TEST(GdiBitmap, DeviceBitsRoundTripAtEachDepth) {
  struct Case {
    int bits;
    std::vector<std::uint8_t> row;  // one row of 5 pixels in the device format, word-padded
    std::uint32_t pixel0;           // what the first pixel is
  } cases[] = {
      {1, {0xA8, 0x00}, 0xFFFFFF},                                        // 1 0 1 0 1
      {4, {0x9C, 0xF0, 0x70, 0x00}, 0xFF0000},                            // red, blue, white, black, grey
      {8, {249, 252, 255, 0, 7, 0}, 0xFF0000},                            // system palette indexes
      {24, {0, 0, 255, 255, 0, 0, 1, 2, 3, 0, 0, 0, 9, 9, 9, 0}, 0xFF0000},  // blue, green, red
  };
  for (const Case& k : cases) {
    std::vector<std::uint8_t> bits;
    for (int y = 0; y < 3; ++y) bits.insert(bits.end(), k.row.begin(), k.row.end());
    HBITMAP b = CreateBitmap(5, 3, 1, static_cast<UINT>(k.bits), bits.data());
    ASSERT_NE(b, 0) << k.bits;
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidthBytes, static_cast<int>(k.row.size())) << k.bits;
    EXPECT_EQ(gdi::BitmapOf(b)->surface.Row(2)[0], k.pixel0) << k.bits;
    std::vector<std::uint8_t> back(bits.size() + 4, 0xEE);
    EXPECT_EQ(GetBitmapBits(b, static_cast<LONG>(bits.size()), back.data()), static_cast<LONG>(bits.size()));
    back.resize(bits.size());
    EXPECT_EQ(back, bits) << k.bits;
    DeleteObject(b);
  }
  EXPECT_EQ(CreateBitmap(5, 3, 1, 7, nullptr), 0);
  EXPECT_EQ(CreateBitmap(32767, 32767, 1, 24, nullptr), 0);  // refused, not a 4 GB allocation
  EXPECT_EQ(CreateBitmap(0, 3, 1, 1, nullptr), 0);
}

// A DIB of 3x2 pixels: header, table and rows.
struct Dib {
  std::vector<std::uint8_t> info;  // header and colour table
  std::vector<std::uint8_t> bits;

  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
};

Dib MakeDib(int bits, bool core, bool topDown, const std::vector<std::uint32_t>& table,
            const std::vector<std::vector<int>>& rows /* image rows top-down: indexes or 0xRRGGBB */) {
  Dib d;
  int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  if (core) {
    BITMAPCOREHEADER c{12, static_cast<WORD>(w), static_cast<WORD>(h), 1, static_cast<WORD>(bits)};
    d.info.resize(12);
    std::memcpy(d.info.data(), &c, 12);
  } else {
    BITMAPINFOHEADER i{40, w, topDown ? -h : h, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0,
                       static_cast<DWORD>(table.size()), 0};
    d.info.resize(40);
    std::memcpy(d.info.data(), &i, 40);
  }
  std::vector<std::uint32_t> full = table;
  if (core && bits <= 8) full.resize(std::size_t{1} << bits, 0);  // a core table is always whole
  for (std::uint32_t c : full) {
    d.info.insert(d.info.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                 static_cast<std::uint8_t>(c >> 16)});
    if (!core) d.info.push_back(0);
  }
  int stride = ((w * bits + 31) / 32) * 4;
  d.bits.assign(static_cast<std::size_t>(stride * h), 0);
  for (int i = 0; i < h; ++i) {
    const std::vector<int>& row = rows[static_cast<std::size_t>(topDown ? i : h - 1 - i)];
    std::uint8_t* out = d.bits.data() + i * stride;
    for (int x = 0; x < w; ++x) {
      int v = row[static_cast<std::size_t>(x)];
      if (bits == 24 || bits == 32) {
        std::uint8_t* px = out + x * (bits / 8);
        px[0] = static_cast<std::uint8_t>(v);
        px[1] = static_cast<std::uint8_t>(v >> 8);
        px[2] = static_cast<std::uint8_t>(v >> 16);
      } else if (bits == 16) {
        int c = (((v >> 19) & 31) << 10) | (((v >> 11) & 31) << 5) | ((v >> 3) & 31);
        out[x * 2] = static_cast<std::uint8_t>(c);
        out[x * 2 + 1] = static_cast<std::uint8_t>(c >> 8);
      } else if (bits == 8) {
        out[x] = static_cast<std::uint8_t>(v);
      } else if (bits == 4) {
        out[x / 2] = static_cast<std::uint8_t>(out[x / 2] | (x % 2 ? v : v << 4));
      } else {
        out[x / 8] = static_cast<std::uint8_t>(out[x / 8] | (v << (7 - x % 8)));
      }
    }
  }
  return d;
}

TEST(GdiDib, RoundTripsAtEveryDepthThroughAScreenBitmap) {
  // Colours every depth can hold on a 24-bit screen; rows differ so that order shows.
  struct Case {
    int bits;
    std::vector<std::uint32_t> table;
    std::vector<std::vector<int>> rows;
  } cases[] = {
      {1, {0x000000, 0xFFFFFF}, {{1, 0, 1}, {0, 0, 1}}},
      {4, {0xFF0000, 0x00FF00, 0x0000FF, 0x808080}, {{0, 1, 2}, {3, 3, 0}}},
      {8, {0x000000, 0x800000, 0xC0C0C0, 0xFFFFFF}, {{1, 2, 3}, {0, 1, 1}}},
      {24, {}, {{0x102030, 0xFFFFFF, 0x000001}, {0xABCDEF, 0x123456, 0}}},
      {32, {}, {{0x102030, 0xFFFFFF, 0x000001}, {0xABCDEF, 0x123456, 0}}},
      {16, {}, {{0xF80000, 0x07C0F8, 0xFFFFFF}, {0x000000, 0x840884, 0x18C6F8}}},  // 5-bit steps survive
  };
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  for (const Case& k : cases) {
    for (bool core : {false, true}) {
      for (bool topDown : {false, true}) {
        if (core && (topDown || k.bits == 16 || k.bits == 32)) continue;  // the core header has neither
        Dib d = MakeDib(k.bits, core, topDown, k.table, k.rows);
        HBITMAP b = CreateDIBitmap(screen, &d.Info()->bmiHeader, CBM_INIT, d.bits.data(), d.Info(), DIB_RGB_COLORS);
        ASSERT_NE(b, 0);
        const gfx::Surface& s = gdi::BitmapOf(b)->surface;
        for (int y = 0; y < 2; ++y) {
          for (int x = 0; x < 3; ++x) {
            int v = k.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            auto wide = [](std::uint32_t p) {  // what 5 bits a channel hold, widened back
              std::uint32_t out = 0;
              for (int shift : {16, 8, 0}) {
                std::uint32_t c = (p >> (shift + 3)) & 31;
                out |= ((c << 3) | (c >> 2)) << shift;
              }
              return out;
            };
            std::uint32_t want = k.bits == 16   ? wide(static_cast<std::uint32_t>(v))
                                 : k.bits > 8 ? static_cast<std::uint32_t>(v)
                                              : k.table[static_cast<std::size_t>(v)];
            EXPECT_EQ(s.Row(y)[x], want) << k.bits << " core " << core << " top-down " << topDown;
          }
        }
        // Read back in the same form: the table GetDIBits gives holds every colour.
        Dib back = d;
        back.info.resize(back.info.size() + 256 * 4);
        std::fill(back.bits.begin(), back.bits.end(), 0xEE);
        ASSERT_EQ(GetDIBits(screen, b, 0, 2, back.bits.data(), back.Info(), DIB_RGB_COLORS), 2);
        gfx::Surface again = gfx::MakeSurface(3, 2, 24, 0);
        HBITMAP b2 = CreateDIBitmap(screen, &back.Info()->bmiHeader, CBM_INIT, back.bits.data(), back.Info(),
                                    DIB_RGB_COLORS);
        EXPECT_EQ(gdi::BitmapOf(b2)->surface.pixels, s.pixels) << k.bits << " core " << core;
        DeleteObject(b);
        DeleteObject(b2);
      }
    }
  }
  // A header alone answers the bitmap's format.
  HBITMAP b = CreateCompatibleBitmap(screen, 7, 5);
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  EXPECT_EQ(GetDIBits(screen, b, 0, 5, nullptr, &info, DIB_RGB_COLORS), 1);
  EXPECT_EQ(info.bmiHeader.biWidth, 7);
  EXPECT_EQ(info.bmiHeader.biBitCount, 24);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 24u * 5);
  DeleteObject(b);
  // A memory DC fresh from CreateCompatibleDC holds a monochrome bitmap: so is the DIB's.
  HDC mem = CreateCompatibleDC(screen);
  Dib d = MakeDib(24, false, false, {}, {{0xFFFFFF, 0x000000, 0xFFFFFF}});
  HBITMAP mono = CreateDIBitmap(mem, &d.Info()->bmiHeader, CBM_INIT, d.bits.data(), d.Info(), DIB_RGB_COLORS);
  BITMAP bm{};
  GetObject(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(gdi::BitmapOf(mono)->surface.pixels, (std::vector<std::uint32_t>{0xFFFFFF, 0, 0xFFFFFF}));
  DeleteObject(mono);
  DeleteDC(mem);
  DeleteDC(screen);
}

TEST(GdiDib, RunLengthRowsAreUnpackedAndWhatTheySkipIsLeft) {
  constexpr std::uint32_t G = 0x808080;  // what the device held: pixels the runs skip keep it
  struct Case {
    DWORD compression;
    WORD bits;
    std::vector<std::uint8_t> data;
    std::vector<std::uint32_t> want;  // 4x2, top row first
  } cases[] = {
      // Bottom row: a run of three whites and one red; top row: three literal pixels, then the end.
      {BI_RLE8, 8, {3, 1, 1, 2, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1},
       {0xFF0000, 0xFFFFFF, 0xFF0000, G, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFF0000}},
      // RLE4: a run takes its two indexes in turn; a delta moves up a row, keeping x.
      {BI_RLE4, 4, {2, 0x12, 0, 2, 0, 1, 2, 0x22, 0, 1}, {G, G, 0xFF0000, 0xFF0000, 0xFFFFFF, 0xFF0000, G, G}},
      // Damaged: a literal run longer than the data stops the picture there.
      {BI_RLE8, 8, {2, 2, 0, 9, 1}, {G, G, G, G, 0xFF0000, 0xFF0000, G, G}},
      // Index 0 drawn is black, not left.
      {BI_RLE8, 8, {1, 0, 0, 0, 1, 0, 0, 1}, {0, G, G, G, 0, G, G, G}},
  };
  for (const Case& k : cases) {
    std::vector<std::uint8_t> info(40 + 3 * 4, 0);
    BITMAPINFOHEADER h{40, 4, 2, 1, k.bits, k.compression, static_cast<DWORD>(k.data.size()), 0, 0, 3, 0};
    std::memcpy(info.data(), &h, 40);
    const std::uint8_t table[12] = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0};
    std::memcpy(info.data() + 40, table, 12);
    const auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    Canvas c(4, 2), d(4, 2);
    c.Surface().pixels.assign(8, G);
    d.Surface().pixels.assign(8, G);
    ASSERT_EQ(StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, 4, 2, k.data.data(), bmi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(c.Surface().pixels, k.want) << "StretchDIBits " << k.compression;
    ASSERT_EQ(SetDIBitsToDevice(d.dc, 0, 0, 4, 2, 0, 0, 0, 2, k.data.data(), bmi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(d.Surface().pixels, k.want) << "SetDIBitsToDevice " << k.compression;
    // Into a bitmap: the same.
    c.Surface().pixels.assign(8, G);
    SelectObject(c.dc, c.old);
    ASSERT_EQ(SetDIBits(c.dc, c.bitmap, 0, 2, k.data.data(), bmi, DIB_RGB_COLORS), 2);
    SelectObject(c.dc, c.bitmap);
    EXPECT_EQ(c.Surface().pixels, k.want) << "SetDIBits " << k.compression;
  }
  // Stretched twice as wide, a skipped pixel leaves both its columns.
  std::vector<std::uint8_t> info(40 + 3 * 4, 0);
  const std::uint8_t data[] = {1, 2, 0, 2, 1, 0, 1, 2, 0, 0, 0, 1};  // red, skip one, red
  BITMAPINFOHEADER h{40, 3, 1, 1, 8, BI_RLE8, sizeof data, 0, 0, 3, 0};
  std::memcpy(info.data(), &h, 40);
  const std::uint8_t table[12] = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0};
  std::memcpy(info.data() + 40, table, 12);
  Canvas c(6, 1);
  c.Surface().pixels.assign(6, G);
  StretchDIBits(c.dc, 0, 0, 6, 1, 0, 0, 3, 1, data, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                SRCCOPY);
  EXPECT_EQ(c.Surface().pixels, (std::vector<std::uint32_t>{0xFF0000, 0xFF0000, G, G, 0xFF0000, 0xFF0000}));
}

TEST(GdiDib, APatternBrushFromAPackedDib) {
  // 8x8, 1 bit: a white cell with a red column on the left.
  Dib d = MakeDib(1, false, false, {0xFFFFFF, 0xFF0000},
                  std::vector<std::vector<int>>(8, std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0}));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(d.info.size() + d.bits.size()));
  auto* p = static_cast<std::uint8_t*>(GlobalLock(block));
  std::memcpy(p, d.info.data(), d.info.size());
  std::memcpy(p + d.info.size(), d.bits.data(), d.bits.size());
  GlobalUnlock(block);
  LOGBRUSH lb{BS_DIBPATTERN, DIB_RGB_COLORS, static_cast<std::int16_t>(block)};
  HBRUSH brush = CreateBrushIndirect(&lb);
  ASSERT_NE(brush, 0);
  LOGBRUSH back{};
  GetObject(brush, sizeof back, &back);
  EXPECT_EQ(back.lbStyle, BS_DIBPATTERN);
  GlobalFree(block);  // the brush holds its own copy
  Canvas c(10, 1);
  RECT r{0, 0, 10, 1};
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(c.Text(), "o.......o.\n");
  EXPECT_EQ(c.At(0, 0), 0xFF0000u);
  DeleteObject(brush);
}

TEST(GdiDib, DrawnToDevicesUprightAndByBands) {
  Dib d = MakeDib(24, false, false, {},
                  {{0x000000, 0x000000, 0x000000}, {0xFFFFFF, 0x000000, 0xFFFFFF}, {0x000000, 0xFFFFFF, 0xFFFFFF}});
  Canvas c(6, 3);
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 6, 3, 0, 0, 3, 3, d.bits.data(), d.Info(), DIB_RGB_COLORS, SRCCOPY), 3);
  EXPECT_EQ(c.Text(), gditest::Picture({"######", "..##..", "##...."}));
  // Only the bottom row is given (the first stored): the others stay as they were.
  Canvas band(3, 3);
  EXPECT_EQ(SetDIBitsToDevice(band.dc, 0, 0, 3, 3, 0, 0, 0, 1, d.bits.data(), d.Info(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(band.Text(), gditest::Picture({"...", "...", "#.."}));
  // (xSrc, ySrc) counts from the lower left corner.
  Canvas part(2, 1);
  SetDIBitsToDevice(part.dc, 0, 0, 2, 1, 1, 1, 0, 3, d.bits.data(), d.Info(), DIB_RGB_COLORS);
  EXPECT_EQ(part.Text(), "#.\n");
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 6, 3, 0, 0, 3, 3, d.bits.data(), nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GdiPalette, RealizingOnAnEightBitScreen) {
  kvtest::FreshSession("[Display]\nBits=8\n");
  gfx::ResetScreen();
  gdi::ResetSystemPalette();
  std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 4;
  PALETTEENTRY e[4] = {{10, 20, 30, 0}, {255, 0, 0, 0}, {40, 50, 60, PC_RESERVED}, {10, 20, 30, 0}};
  std::memcpy(lp->palPalEntry, e, sizeof e);
  HPALETTE pal = CreatePalette(lp);
  HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // Before realizing, an odd colour falls on a static one.
  EXPECT_EQ(GetNearestColor(dc, RGB(10, 20, 30)), RGB(0, 0, 0));
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(dc), 4u);  // the first time, every entry is mapped
  EXPECT_EQ(RealizePalette(dc), 0u);  // again, none moves
  EXPECT_EQ(GetNearestColor(dc, RGB(10, 20, 30)), RGB(10, 20, 30));
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(250, 5, 5)), 1u);
  PALETTEENTRY sys[256];
  EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys), 256u);
  EXPECT_EQ(sys[255].peRed, 255);
  EXPECT_EQ(sys[10].peRed, 10);
  EXPECT_EQ(sys[11].peRed, 40);
  EXPECT_FALSE(DeleteObject(pal));  // selected

  // Drawing by palette index, then animating the reserved entry changes the screen.
  EXPECT_EQ(SetPixel(dc, 0, 0, PALETTEINDEX(2)), RGB(40, 50, 60));
  EXPECT_EQ(SetPixel(dc, 1, 0, PALETTERGB(12, 22, 28)), RGB(10, 20, 30));
  PALETTEENTRY now{200, 100, 0, PC_RESERVED};
  AnimatePalette(pal, 2, 1, &now);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(200, 100, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(10, 20, 30));
  PALETTEENTRY got[4];
  EXPECT_EQ(GetPaletteEntries(pal, 2, 5, got), 2u);
  EXPECT_EQ(got[0].peRed, 200);
  EXPECT_TRUE(ResizePalette(pal, 6));
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 6u);

  // A foreground palette of another window empties the free entries first:
  // red is static, the repeated colour shares its entry.
  HPALETTE second = CreatePalette(lp);
  HDC other = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SelectPalette(other, second, FALSE);
  EXPECT_EQ(RealizePalette(other), 4u);
  EXPECT_EQ(GetSystemPaletteEntries(other, 0, 256, sys), 256u);
  EXPECT_EQ(sys[10].peRed, 10);
  EXPECT_EQ(sys[11].peRed, 40);  // no longer the first palette's animated colour
  SelectPalette(other, GetStockObject(DEFAULT_PALETTE), FALSE);
  SelectPalette(dc, old, FALSE);
  EXPECT_TRUE(DeleteObject(pal));
  EXPECT_TRUE(DeleteObject(second));
  DeleteDC(dc);
  DeleteDC(other);
  kvtest::FreshSession();
  gfx::ResetScreen();
  gdi::ResetSystemPalette();
}

TEST(GdiPalette, PaletteColoursInDibsAndTheSixteenColourDither) {
  Canvas c(4, 1);
  std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 2;
  lp->palPalEntry[0] = {1, 2, 3, 0};
  PALETTEENTRY second{200, 150, 100, 0};
  std::memcpy(&lp->palPalEntry[1], &second, sizeof second);
  HPALETTE pal = CreatePalette(lp);
  SelectPalette(c.dc, pal, FALSE);
  // A DIB whose table holds palette indexes.
  std::vector<std::uint8_t> info(40 + 2 * 2);
  BITMAPINFOHEADER h{40, 4, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
  std::memcpy(info.data(), &h, 40);
  info[40] = 1;  // index 0 of the table: palette entry 1
  info[42] = 0;
  std::uint8_t row[4] = {0x50, 0, 0, 0};  // 0 1 0 1
  SetDIBitsToDevice(c.dc, 0, 0, 4, 1, 0, 0, 0, 1, row, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_PAL_COLORS);
  EXPECT_EQ(c.Surface().pixels, (std::vector<std::uint32_t>{0xC89664, 0x010203, 0xC89664, 0x010203}));
  SelectPalette(c.dc, GetStockObject(DEFAULT_PALETTE), FALSE);
  DeleteObject(pal);

  // An identity palette: PC_EXPLICIT entries name system palette entries.
  std::vector<std::uint8_t> idBuf(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* id = reinterpret_cast<LOGPALETTE*>(idBuf.data());
  id->palVersion = 0x300;
  id->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    PALETTEENTRY e{static_cast<BYTE>(i), 0, 0, PC_EXPLICIT};
    std::memcpy(reinterpret_cast<PALETTEENTRY*>(idBuf.data() + 4) + i, &e, sizeof e);
  }
  HPALETTE identity = CreatePalette(id);
  SelectPalette(c.dc, identity, FALSE);
  EXPECT_EQ(SetPixel(c.dc, 0, 0, PALETTEINDEX(249)), RGB(255, 0, 0));
  EXPECT_EQ(SetPixel(c.dc, 1, 0, PALETTEINDEX(7)), RGB(192, 192, 192));
  SelectPalette(c.dc, GetStockObject(DEFAULT_PALETTE), FALSE);
  DeleteObject(identity);

  // Solid brushes on a 16-colour bitmap: pure colours stay solid, others are dithered.
  Canvas vga(96, 24, 4);
  const COLORREF colors[] = {RGB(255, 0, 0), RGB(192, 192, 192), RGB(255, 128, 0), RGB(64, 64, 64),
                             RGB(100, 150, 200), RGB(230, 230, 250)};
  SelectObject(vga.dc, GetStockObject(NULL_PEN));
  for (int i = 0; i < 6; ++i) {
    HBRUSH b = CreateSolidBrush(colors[i]);
    SelectObject(vga.dc, b);
    Rectangle(vga.dc, i * 16, 0, i * 16 + 17, 25);
    SelectObject(vga.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
  }
  for (std::uint32_t p : vga.Surface().pixels) {
    EXPECT_NE(std::find(gdi::Vga16().begin(), gdi::Vga16().end(), p), gdi::Vga16().end());
  }
  EXPECT_EQ(vga.At(3, 3), 0xFF0000u);
  EXPECT_EQ(vga.At(20, 5), 0xC0C0C0u);
  gditest::ExpectGolden(vga.Surface(), "dither16");
}

}  // namespace

namespace {

TEST(GdiClipboard, BitmapsAndDibsAreMadeFromEachOther) {
  using namespace win;
  HBITMAP b = CreateBitmap(3, 2, 1, 24, nullptr);
  gdi::BitmapOf(b)->surface.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x123456};
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, b);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, 0);
  const auto* p = static_cast<const std::uint8_t*>(GlobalLock(dib));
  const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(p);
  EXPECT_EQ(info->biWidth, 3);
  EXPECT_EQ(info->biHeight, 2);
  EXPECT_EQ(info->biBitCount, 24);
  const std::uint8_t* bottom = p + 40;  // the bottom row comes first: black, white, 0x123456
  EXPECT_EQ(bottom[3], 0xFF);
  EXPECT_EQ(bottom[6], 0x56);
  EXPECT_EQ(bottom[12 + 2], 0xFF);  // the top row's red
  GlobalUnlock(dib);

  // A DIB alone gives a bitmap.
  HANDLE copy = GlobalAlloc(GMEM_MOVEABLE, GlobalSize(dib));
  std::memcpy(GlobalLock(copy), GlobalLock(dib), GlobalSize(dib));
  GlobalUnlock(copy);
  GlobalUnlock(dib);
  EmptyClipboard();
  EXPECT_EQ(handles::KindOf(b), handles::Kind::none);  // the clipboard deleted its bitmap
  SetClipboardData(CF_DIB, copy);
  HBITMAP back = GetClipboardData(CF_BITMAP);
  ASSERT_NE(back, 0);
  EXPECT_EQ(gdi::BitmapOf(back)->surface.pixels,
            (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x123456}));
  EmptyClipboard();
  CloseClipboard();
}

}  // namespace
