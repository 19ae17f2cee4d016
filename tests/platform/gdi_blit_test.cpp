// Block transfers: all 256 ternary raster operations from their codes, the
// named ones against their formulas, monochrome and colour conversions,
// stretching and mirroring.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "gdi/gdi_color.h"
#include "gdi_testing.h"

namespace {

using namespace win;
using gditest::Canvas;
using gditest::Picture;

// A monochrome 8x8 pattern brush whose column x is white when bit x of `bits` is set.
HBRUSH ColumnBrush(std::uint8_t bits) {
  HBITMAP b = CreateBitmap(8, 8, 1, 1, nullptr);
  std::uint8_t rows[16] = {};
  std::uint8_t row = 0;
  for (int x = 0; x < 8; ++x) row = static_cast<std::uint8_t>(row | (((bits >> x) & 1) << (7 - x)));
  for (int y = 0; y < 8; ++y) rows[y * 2] = row;
  SetBitmapBits(b, sizeof rows, rows);
  HBRUSH brush = CreatePatternBrush(b);
  DeleteObject(b);
  return brush;
}

TEST(GdiBlit, EveryTernaryCodeIsItsTruthTable) {
  // Column x holds the pattern, source and destination bits of index x.
  Canvas src(8, 1, 1), dst(8, 1, 1);
  for (int x = 0; x < 8; ++x) src.Surface().pixels[x] = ((x >> 1) & 1) ? 0xFFFFFF : 0;
  HBRUSH brush = ColumnBrush(0xF0);
  SelectObject(dst.dc, brush);
  for (int code = 0; code < 256; ++code) {
    for (int x = 0; x < 8; ++x) dst.Surface().pixels[x] = (x & 1) ? 0xFFFFFF : 0;
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, static_cast<DWORD>(code) << 16));
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(dst.At(x, 0), ((code >> x) & 1) ? 0xFFFFFFu : 0u) << "code " << code << " index " << x;
    }
  }
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(GdiBlit, NamedOperationsFollowTheirFormulas) {
  using F = std::function<std::uint32_t(std::uint32_t, std::uint32_t, std::uint32_t)>;
  struct Case {
    DWORD rop;
    F f;
  } cases[] = {
      {SRCCOPY, [](auto, auto s, auto) { return s; }},
      {SRCPAINT, [](auto, auto s, auto d) { return s | d; }},
      {SRCAND, [](auto, auto s, auto d) { return s & d; }},
      {SRCINVERT, [](auto, auto s, auto d) { return s ^ d; }},
      {SRCERASE, [](auto, auto s, auto d) { return s & ~d; }},
      {NOTSRCCOPY, [](auto, auto s, auto) { return ~s; }},
      {NOTSRCERASE, [](auto, auto s, auto d) { return ~(s | d); }},
      {MERGECOPY, [](auto p, auto s, auto) { return p & s; }},
      {MERGEPAINT, [](auto, auto s, auto d) { return ~s | d; }},
      {PATCOPY, [](auto p, auto, auto) { return p; }},
      {PATPAINT, [](auto p, auto s, auto d) { return p | ~s | d; }},
      {PATINVERT, [](auto p, auto, auto d) { return p ^ d; }},
      {DSTINVERT, [](auto, auto, auto d) { return ~d; }},
      {BLACKNESS, [](auto, auto, auto) { return 0u; }},
      {WHITENESS, [](auto, auto, auto) { return 0xFFFFFFu; }},
      {0x00220326, [](auto, auto s, auto d) { return d & ~s; }},              // DSna: masks out
      {0x00E20746, [](auto p, auto s, auto d) { return (s & p) | (~s & d); }},  // brush where the source is 1
  };
  const std::uint32_t colors[] = {0x000000, 0xFFFFFF, 0x3C5A96, 0xC30F81};
  for (const Case& k : cases) {
    for (std::uint32_t p : colors) {
      HBRUSH brush = CreateSolidBrush(gdi::ColorOf(p));
      for (std::uint32_t s : colors) {
        Canvas src(4, 1), dst(4, 1);
        src.Surface().pixels.assign(4, s);
        for (int i = 0; i < 4; ++i) dst.Surface().pixels[i] = colors[i];
        SelectObject(dst.dc, brush);
        BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, k.rop);
        for (int i = 0; i < 4; ++i) {
          EXPECT_EQ(dst.At(i, 0), k.f(p, s, colors[i]) & 0xFFFFFF) << std::hex << k.rop << " p" << p << " s" << s;
        }
        SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
      }
      DeleteObject(brush);
    }
  }
}

TEST(GdiBlit, MonochromeAndColourConvertThroughTheDCColours) {
  Canvas mono(4, 1, 1), colour(4, 1);
  mono.Surface().pixels = {0, 0xFFFFFF, 0, 0xFFFFFF};
  SetTextColor(colour.dc, RGB(255, 0, 0));
  SetBkColor(colour.dc, RGB(0, 0, 255));
  BitBlt(colour.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(colour.Surface().pixels, (std::vector<std::uint32_t>{0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF}));

  // To monochrome: the source's background colour becomes white, all else black.
  colour.Surface().pixels = {0xFF00FF, 0x123456, 0xFF00FF, 0xFFFFFF};
  SetBkColor(colour.dc, RGB(255, 0, 255));
  BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(mono.Surface().pixels, (std::vector<std::uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0}));
}

TEST(GdiBlit, StretchingMirroringAndShrinkModes) {
  Canvas src(4, 1);
  src.Surface().pixels = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x808080};
  Canvas big(8, 1);
  StretchBlt(big.dc, 0, 0, 8, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
  EXPECT_EQ(big.Text(), "##....oo\n");
  StretchBlt(big.dc, 0, 0, 8, 1, src.dc, 3, 0, -4, 1, SRCCOPY);  // mirrored: source pixels 3 down to 0
  EXPECT_EQ(big.Text(), "oo....##\n");
  Canvas flip(4, 1);
  StretchBlt(flip.dc, 3, 0, -4, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
  EXPECT_EQ(flip.Text(), "o..#\n");

  // Shrinking 4 to 2: AND keeps black, OR keeps white, deleting keeps one.
  src.Surface().pixels = {0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF};
  struct Case {
    int mode;
    const char* want;
  } cases[] = {{BLACKONWHITE, "##\n"}, {WHITEONBLACK, "..\n"}, {COLORONCOLOR, ".#\n"}};
  for (const Case& k : cases) {
    Canvas small(2, 1);
    SetStretchBltMode(small.dc, k.mode);
    StretchBlt(small.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(small.Text(), k.want) << k.mode;
  }
}

TEST(GdiBlit, OneToOneTransfersReadOnlyTheSourceAndMayOverlap) {
  Canvas src(2, 2), dst(4, 4);
  src.Surface().pixels.assign(4, 0);
  BitBlt(dst.dc, 0, 0, 4, 4, src.dc, -1, -1, SRCCOPY);  // the source covers (1,1)-(3,3) only
  EXPECT_EQ(dst.Text(), Picture({"....", ".##.", ".##.", "...."}));
  // Scrolling within one bitmap.
  BitBlt(dst.dc, 1, 0, 3, 4, dst.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.Text(), Picture({"....", "..##", "..##", "...."}));
  EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 1, 4, BLACKNESS));
  EXPECT_TRUE(PatBlt(dst.dc, 4, 4, -2, -2, DSTINVERT));  // negative sizes reach back
  EXPECT_EQ(dst.Text(), Picture({"#...", "#.##", "#...", "#.##"}));
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, 0, 0, 0, SRCCOPY));
}

}  // namespace

namespace {

TEST(GdiBlit, ASourceFarLargerThanItsSurfaceReadsItsEdges) {
  // Within one bitmap (the source copied first), and from a run-length DIB:
  // offsets beyond the surface read its edge pixels, nothing the size of the
  // rectangle is made.
  Canvas c(4, 4);
  c.Surface().pixels = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x808080, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0xFF0000};
  SetStretchBltMode(c.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(c.dc, 0, 0, 4, 4, c.dc, 0, 0, 32000, 32000, SRCCOPY));
  // Pixel (u, v) reads offset (8000 u, 8000 v): the corner, else an edge.
  const std::uint32_t B = 0x0000FF, R = 0xFF0000, G = 0x808080;
  EXPECT_EQ(c.Surface().pixels, (std::vector<std::uint32_t>{0, G, G, G, B, R, R, R, B, R, R, R, B, R, R, R}));

  std::vector<std::uint8_t> info(40 + 2 * 4, 0);
  const std::uint8_t data[] = {1, 1, 0, 0, 0, 1};  // one red pixel, then the end
  BITMAPINFOHEADER h{40, 2, 1, 1, 8, BI_RLE8, sizeof data, 0, 0, 2, 0};
  std::memcpy(info.data(), &h, 40);
  const std::uint8_t table[8] = {0, 0, 0, 0, 0, 0, 255, 0};
  std::memcpy(info.data() + 40, table, 8);
  Canvas d(2, 2);
  SetStretchBltMode(d.dc, COLORONCOLOR);
  StretchDIBits(d.dc, 0, 0, 2, 2, 0, 0, 30000, 30000, data, reinterpret_cast<BITMAPINFO*>(info.data()),
                DIB_RGB_COLORS, SRCCOPY);
  // Both rows read the picture's one row: at x 0 (red), and past its right
  // edge, a skipped pixel (left white).
  EXPECT_EQ(d.Surface().pixels, (std::vector<std::uint32_t>{0xFF0000, 0xFFFFFF, 0xFF0000, 0xFFFFFF}));
}

}  // namespace
