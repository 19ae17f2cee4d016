// Colours on devices (see gdi_color.h).
#include "gdi/gdi_color.h"

#include <climits>

#include "gdi/gdi_dc.h"

namespace win::gdi {
namespace {

// The classic 8x8 ordered dither matrix, thresholds 0..63.
constexpr std::uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

constexpr std::uint32_t kStatic[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

std::uint32_t NearestVga(std::uint32_t pixel) {
  std::uint32_t best = 0;
  int bestD = INT_MAX;
  for (std::uint32_t c : Vga16()) {
    int d = PixelDistance(c, pixel);
    if (d < bestD) {
      bestD = d;
      best = c;
    }
  }
  return best;
}

bool Luminous(std::uint32_t p) {
  int lum = 30 * static_cast<int>((p >> 16) & 0xFF) + 59 * static_cast<int>((p >> 8) & 0xFF) +
            11 * static_cast<int>(p & 0xFF);
  return lum >= 128 * 100;
}

// A grey dithered between the device's greys (black, dark grey, light grey, white).
std::uint32_t DitherGrey(int v, int t) {
  static constexpr int kLevels[] = {0, 128, 192, 255};
  for (int i = 0; i < 3; ++i) {
    int lo = kLevels[i], hi = kLevels[i + 1];
    if (v > hi) continue;
    auto level = static_cast<std::uint32_t>((v - lo) * 64 / (hi - lo) > t ? hi : lo);
    return (level << 16) | (level << 8) | level;
  }
  return 0xFFFFFF;
}

}  // namespace

int PixelDistance(std::uint32_t a, std::uint32_t b) {
  int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

int NearestIndexOf(const std::uint32_t* colors, std::size_t n, std::uint32_t p) {
  int best = 0;
  int bestD = INT_MAX;
  for (std::size_t i = 0; i < n && bestD > 0; ++i) {
    int d = PixelDistance(colors[i], p);
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

const std::array<std::uint32_t, 16>& Vga16() {
  static const std::array<std::uint32_t, 16> v = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
  };
  return v;
}

std::uint32_t PixelOfEntry(const PaletteEntry& e) {
  return (std::uint32_t{e.red} << 16) | (std::uint32_t{e.green} << 8) | e.blue;
}

std::uint32_t ColorOfEntry(const PaletteEntry& e) {
  if (!(e.flags & 0x02)) return PixelOfEntry(e);  // PC_EXPLICIT
  return PixelOfEntry(SystemPalette().entries[e.red]);
}

SystemPaletteState StaticSystemPalette() {
  SystemPaletteState s{};
  for (int i = 0; i < 20; ++i) {
    int at = i < 10 ? i : 236 + i;
    std::uint32_t c = kStatic[i];
    s.entries[at] = {static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0};
    s.used[at] = true;
  }
  return s;
}

SystemPaletteState& SystemPalette() {
  static SystemPaletteState s = StaticSystemPalette();
  return s;
}

void ResetSystemPalette() { SystemPalette() = StaticSystemPalette(); }

std::uint32_t NearestPixel(int depth, std::uint32_t pixel) {
  pixel &= 0xFFFFFF;
  switch (depth) {
    case 1: return Luminous(pixel) ? 0xFFFFFF : 0x000000;
    case 4: return NearestVga(pixel);
    case 8: {
      const SystemPaletteState& s = SystemPalette();
      std::uint32_t best = 0;
      int bestD = INT_MAX;
      for (int i = 0; i < 256; ++i) {
        if (!s.used[i]) continue;
        std::uint32_t c = PixelOfEntry(s.entries[i]);
        int d = PixelDistance(c, pixel);
        if (d < bestD) {
          bestD = d;
          best = c;
        }
      }
      return best;
    }
    default: return pixel;
  }
}

std::uint32_t DitherPixel(int depth, std::uint32_t pixel, int x, int y) {
  pixel &= 0xFFFFFF;
  if (depth > 8 || NearestPixel(depth, pixel) == pixel) return pixel;
  int t = kBayer[y & 7][x & 7];
  if (depth == 1) {
    int lum = (30 * static_cast<int>((pixel >> 16) & 0xFF) + 59 * static_cast<int>((pixel >> 8) & 0xFF) +
               11 * static_cast<int>(pixel & 0xFF)) / 100;
    return lum * 64 / 256 > t ? 0xFFFFFF : 0x000000;
  }
  int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
      b = static_cast<int>(pixel & 0xFF);
  if (r == g && g == b) return DitherGrey(r, t);
  // Colours mix the eight pure ones: each channel fully on or off.
  auto on = [t](int v) { return static_cast<std::uint32_t>(v * 64 / 255 > t ? 0xFF : 0); };
  return (on(r) << 16) | (on(g) << 8) | on(b);
}

bool IsPaletteForm(COLORREF color) { return (color >> 24) == 1; }

std::uint32_t ResolveColor(const DC& dc, COLORREF color) {
  // An RGB colour needs no palette (the usual case, looked at first).
  if ((color >> 24) != 1 && (color >> 24) != 2) return PixelOf(color & 0xFFFFFF);
  const Palette* pal = PaletteOf(dc.s.palette);
  if ((color >> 24) == 1) {  // PALETTEINDEX
    if (!pal || pal->entries.empty()) return 0;
    std::size_t i = color & 0xFFFF;
    return ColorOfEntry(pal->entries[i < pal->entries.size() ? i : 0]);
  }
  // PALETTERGB: the nearest entry on a palette device.
  std::uint32_t p = PixelOf(color & 0xFFFFFF);
  if (DepthOf(dc) != 8 || !pal || pal->entries.empty()) return p;
  std::uint32_t best = 0;
  int bestD = INT_MAX;
  for (const PaletteEntry& e : pal->entries) {
    int d = PixelDistance(ColorOfEntry(e), p);
    if (d < bestD) {
      bestD = d;
      best = ColorOfEntry(e);
    }
  }
  return best;
}

int DepthOf(const DC& dc) { return dc.surface ? dc.surface->bitsPixel : 24; }

std::uint32_t PenPixel(const DC& dc, COLORREF color) { return NearestPixel(DepthOf(dc), ResolveColor(dc, color)); }

}  // namespace win::gdi
