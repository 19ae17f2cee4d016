// Colours on devices: what a COLORREF becomes on a surface of some depth.
//
// Surfaces hold 0x00RRGGBB pixels whatever their depth; the depth decides
// which of them drawing may produce: black and white on a monochrome
// surface, the 16 colours of the standard 4-bit palette, the system
// palette's colours on an 8-bit screen (20 static colours and what
// palettes realized), anything on 24 bits. Pens, text and pixels take the
// nearest such colour; solid brushes that the device cannot show exactly
// are dithered with an 8x8 ordered (Bayer) matrix, aligned to the brush
// origin: a grey between the neighbouring greys of the device (black, dark
// grey, light grey, white), any other colour channel by channel between
// fully off and fully on (the eight pure colours); on monochrome, the
// brightness between black and white.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gdi/gdi_objects.h"
#include "win/types.h"

namespace win::gdi {

struct DC;

constexpr std::uint32_t PixelOf(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ColorOf(std::uint32_t p) { return PixelOf(p); }  // the swap is its own inverse

// The 16 colours of the 4-bit device, in the order of its palette.
const std::array<std::uint32_t, 16>& Vga16();
// The system palette of an 8-bit screen: the 20 static colours at 0-9 and
// 246-255, the entries between given by realized palettes.
struct SystemPaletteState {
  std::array<PaletteEntry, 256> entries;
  std::array<bool, 256> used;  // an entry a palette realized (or a static one)
  int next = 10;               // where the next free entry is looked for
};
SystemPaletteState& SystemPalette();
// The system palette with only its static colours.
SystemPaletteState StaticSystemPalette();
// Empties the system palette back to its static colours.
void ResetSystemPalette();

// A palette entry's RGB as stored, and the colour it stands for: a
// PC_EXPLICIT entry names a system palette entry by its low word.
std::uint32_t PixelOfEntry(const PaletteEntry& e);
std::uint32_t ColorOfEntry(const PaletteEntry& e);

// The squared distance of two 0x00RRGGBB pixels.
int PixelDistance(std::uint32_t a, std::uint32_t b);
// The index of the colour of `colors` (n of them) nearest to `p`, the first
// of equals.
int NearestIndexOf(const std::uint32_t* colors, std::size_t n, std::uint32_t p);

// The nearest colour a surface of `depth` shows.
std::uint32_t NearestPixel(int depth, std::uint32_t pixel);
// The dithered colour of `pixel` at pattern cell (x & 7, y & 7).
std::uint32_t DitherPixel(int depth, std::uint32_t pixel, int x, int y);
// A COLORREF's RGB (palette forms through the DC's palette), before depth.
std::uint32_t ResolveColor(const DC& dc, COLORREF color);
// What a pen or text of `color` draws on the DC's surface.
std::uint32_t PenPixel(const DC& dc, COLORREF color);
// True when `color` names a palette entry (PALETTEINDEX) on a palette device:
// brushes of such colours are solid, never dithered.
bool IsPaletteForm(COLORREF color);
// The depth the DC's device draws at.
int DepthOf(const DC& dc);

}  // namespace win::gdi
