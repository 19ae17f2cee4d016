// Palettes, and the system palette of an 8-bit screen.
//
// On an 8-bit screen ([Display] Bits=8) the device shows 256 colours at a
// time: the system palette, whose 20 static colours sit at 0-9 and 246-255.
// Realizing a logical palette puts its colours into the free entries
// between (a foreground palette first empties them, unless it is already
// the foreground one); what does not fit is shown by the nearest entry.
// When the system palette changes, every top-level window hears
// WM_PALETTECHANGED with the window that realized; a window being activated
// is asked WM_QUERYNEWPALETTE first, on palette screens only. Colours are given as RGB, PALETTEINDEX (an
// entry of the DC's palette) or PALETTERGB (the nearest entry of the DC's
// palette on a palette device, the RGB elsewhere). Other screens have no
// palette to realize: RealizePalette answers 0 there.
#pragma once

#include "win/types.h"

namespace win {

#pragma pack(push, 1)
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;  // PC_*
};
struct LOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
#pragma pack(pop)
static_assert(sizeof(PALETTEENTRY) == 4 && sizeof(LOGPALETTE) == 8);

constexpr BYTE PC_RESERVED = 0x01;    // animated: never shared with another entry
constexpr BYTE PC_EXPLICIT = 0x02;    // the low word is a system palette index
constexpr BYTE PC_NOCOLLAPSE = 0x04;  // takes a free entry even if the colour is there

constexpr UINT SYSPAL_STATIC = 1;

constexpr COLORREF PALETTEINDEX(WORD index) { return 0x01000000u | index; }
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }

HPALETTE CreatePalette(const LOGPALETTE* palette);  // 1 to 1024 entries
// The previous palette; `background` realizes it without taking entries
// from the foreground palette.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// How many entries of the palette map to other system palette entries than
// at its last realization (every entry the first time): 0 when realizing
// it again changes nothing.
UINT RealizePalette(HDC dc);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
// The colour the DC's device shows for `color`.
COLORREF GetNearestColor(HDC dc, COLORREF color);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// Changes PC_RESERVED entries in place: what the screen shows in their
// system palette entries changes at once.
void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL ResizePalette(HPALETTE palette, UINT count);
// Entries of the system palette (0 on screens without one).
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);
UINT GetSystemPaletteUse(HDC dc);

}  // namespace win
