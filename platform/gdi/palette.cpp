// Palettes and the system palette of an 8-bit screen (see win/palette.h).
#include "win/palette.h"

#include <cstring>
#include <vector>

#include "gdi/gdi_color.h"
#include "gdi/gdi_dc.h"
#include "gdi/gdi_objects.h"
#include "gdi/surface.h"
#include "gdi/window_dc.h"
#include "win/dc.h"
#include "win/gdiobj.h"

namespace win {
namespace gdi {
namespace {

static_assert(sizeof(PaletteEntry) == sizeof(PALETTEENTRY));

bool PaletteScreen() { return gfx::Screen().bitsPixel == 8; }

// A free system entry between the static ones, -1 when none is left.
int FreeEntry(SystemPaletteState& s) {
  for (int n = 0; n < 236; ++n) {
    int i = 10 + (s.next - 10 + n) % 236;
    if (!s.used[static_cast<std::size_t>(i)]) {
      s.next = i + 1 > 245 ? 10 : i + 1;
      return i;
    }
  }
  return -1;
}

int NearestSystem(const SystemPaletteState& s, std::uint32_t p) {
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < 256; ++i) {
    if (!s.used[static_cast<std::size_t>(i)]) continue;
    long d = PixelDistance(PixelOfEntry(s.entries[static_cast<std::size_t>(i)]), p);
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// The palette realized last in the foreground: realized so again, it keeps
// the system palette as it stands.
HPALETTE g_foreground = 0;

void (*g_paletteChanged)(HWND) = nullptr;

// An entry's place in the system palette: a colour already there (for an
// entry that must have its own, only the one it had), else a free entry it
// takes, else the nearest.
std::uint8_t Place(SystemPaletteState& s, const PaletteEntry& e, int had) {
  if (e.flags & PC_EXPLICIT) return static_cast<std::uint8_t>(e.red);
  std::uint32_t p = PixelOfEntry(e);
  bool own = e.flags & (PC_RESERVED | PC_NOCOLLAPSE);
  if (own && had >= 0 && s.used[static_cast<std::size_t>(had)] &&
      PixelOfEntry(s.entries[static_cast<std::size_t>(had)]) == p)
    return static_cast<std::uint8_t>(had);
  int at = NearestSystem(s, p);
  if (!own && PixelOfEntry(s.entries[static_cast<std::size_t>(at)]) == p) return static_cast<std::uint8_t>(at);
  int slot = FreeEntry(s);
  if (slot < 0) return static_cast<std::uint8_t>(at);
  s.entries[static_cast<std::size_t>(slot)] = {e.red, e.green, e.blue, 0};
  s.used[static_cast<std::size_t>(slot)] = true;
  return static_cast<std::uint8_t>(slot);
}

// Maps every entry of a palette to the system palette (a foreground palette
// new to the foreground empties its free entries first). Answers how many
// entries map elsewhere than at the last realization (every one the first
// time); `systemChanged` says whether the system palette changed.
UINT Realize(HPALETTE handle, Palette& pal, bool background, bool* systemChanged) {
  SystemPaletteState& s = SystemPalette();
  const SystemPaletteState was = s;
  if (!background && (handle != g_foreground || pal.mapping.empty())) {
    ResetSystemPalette();
    g_foreground = handle;
  }
  std::vector<std::uint8_t> mapping(pal.entries.size(), 0);
  const bool before = pal.mapping.size() == mapping.size();
  UINT moved = 0;
  for (std::size_t i = 0; i < pal.entries.size(); ++i) {
    mapping[i] = Place(s, pal.entries[i], before ? pal.mapping[i] : -1);
    if (!before || pal.mapping[i] != mapping[i]) ++moved;
  }
  pal.mapping = std::move(mapping);
  *systemChanged = was.used != s.used ||
                   std::memcmp(was.entries.data(), s.entries.data(), sizeof(PaletteEntry) * s.entries.size()) != 0;
  return moved;
}

}  // namespace

void SetPaletteChangedHook(void (*hook)(HWND changer)) { g_paletteChanged = hook; }

HPALETTE DefaultPalette() {
  auto* p = new Palette;
  const SystemPaletteState s = StaticSystemPalette();
  for (int i = 0; i < 256; ++i) {
    if (i < 10 || i >= 246) p->entries.push_back(s.entries[static_cast<std::size_t>(i)]);
  }
  return AddObject(handles::Kind::palette, p);
}

}  // namespace gdi

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return 0;
  auto* p = new gdi::Palette;
  p->entries.resize(lp->palNumEntries);
  std::memcpy(p->entries.data(), lp->palPalEntry, lp->palNumEntries * sizeof(PALETTEENTRY));
  return gdi::AddObject(handles::Kind::palette, p);
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL background) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc || !gdi::PaletteOf(palette)) return 0;
  if (gdi::Recorded(*dc, gdi::StateCall::selectPalette, {palette})) return palette;
  HPALETTE old = dc->s.palette;
  gdi::Hold(palette);
  gdi::Release(old);
  dc->s.palette = palette;
  dc->s.paletteBackground = background != FALSE;
  return old;
}

UINT RealizePalette(HDC hdc) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc) return 0;
  if (gdi::Recorded(*dc, gdi::StateCall::realizePalette, {})) return 0;
  gdi::Palette* pal = gdi::PaletteOf(dc->s.palette);
  if (!pal || !gdi::PaletteScreen()) return 0;
  // The default palette is the static colours: nothing to realize.
  if (dc->s.palette == GetStockObject(DEFAULT_PALETTE)) return 0;
  bool systemChanged = false;
  UINT moved = gdi::Realize(dc->s.palette, *pal, dc->s.paletteBackground, &systemChanged);
  if (systemChanged && gdi::g_paletteChanged) gdi::g_paletteChanged(gdi::WindowOfDC(hdc));
  return moved;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  const gdi::Palette* pal = gdi::PaletteOf(palette);
  if (!pal) return 0xFFFF;
  std::uint32_t p = gdi::PixelOf(color & 0xFFFFFF);
  UINT best = 0;
  long bestD = -1;
  for (std::size_t i = 0; i < pal->entries.size(); ++i) {
    long d = gdi::PixelDistance(gdi::PixelOfEntry(pal->entries[i]), p);
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = static_cast<UINT>(i);
    }
  }
  return best;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc) return CLR_INVALID;
  return gdi::ColorOf(gdi::PenPixel(*dc, color));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const gdi::Palette* pal = gdi::PaletteOf(palette);
  if (!pal) return 0;
  if (!entries) return static_cast<UINT>(pal->entries.size());
  UINT n = 0;
  for (; n < count && start + n < pal->entries.size(); ++n) {
    std::memcpy(&entries[n], &pal->entries[start + n], sizeof(PALETTEENTRY));
  }
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  gdi::Palette* pal = gdi::PaletteOf(palette);
  if (!pal || !entries) return 0;
  UINT n = 0;
  for (; n < count && start + n < pal->entries.size(); ++n) {
    std::memcpy(&pal->entries[start + n], &entries[n], sizeof(PALETTEENTRY));
  }
  pal->mapping.clear();  // realized anew at the next RealizePalette
  return n;
}

void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  gdi::Palette* pal = gdi::PaletteOf(palette);
  if (!pal || !entries) return;
  gdi::SystemPaletteState& sys = gdi::SystemPalette();
  gfx::Surface& screen = gfx::Screen();
  for (UINT n = 0; n < count && start + n < pal->entries.size(); ++n) {
    gdi::PaletteEntry& e = pal->entries[start + n];
    if (!(e.flags & PC_RESERVED)) continue;
    std::uint32_t before = gdi::PixelOfEntry(e);
    e = {entries[n].peRed, entries[n].peGreen, entries[n].peBlue, e.flags};
    if (start + n >= pal->mapping.size() || !gdi::PaletteScreen()) continue;
    // The hardware shows the entry's new colour wherever the old one was.
    std::size_t slot = pal->mapping[start + n];
    sys.entries[slot] = {e.red, e.green, e.blue, 0};
    std::uint32_t after = gdi::PixelOfEntry(e);
    for (std::uint32_t& px : screen.pixels) {
      if (px == before) px = after;
    }
    screen.Touch({0, 0, screen.width, screen.height});
  }
}

BOOL ResizePalette(HPALETTE palette, UINT count) {
  gdi::Palette* pal = gdi::PaletteOf(palette);
  if (!pal || count == 0 || count > 1024) return FALSE;
  pal->entries.resize(count, gdi::PaletteEntry{0, 0, 0, 0});
  pal->mapping.clear();
  return TRUE;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries) {
  if (!gdi::DCOf(hdc) || !gdi::PaletteScreen()) return 0;
  if (!entries) return 256;
  const gdi::SystemPaletteState& s = gdi::SystemPalette();
  UINT n = 0;
  for (; n < count && start + n < 256; ++n) std::memcpy(&entries[n], &s.entries[start + n], sizeof(PALETTEENTRY));
  return n;
}

UINT GetSystemPaletteUse(HDC hdc) { return gdi::DCOf(hdc) ? SYSPAL_STATIC : 0; }

}  // namespace win
