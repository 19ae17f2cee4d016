// Palettes and the system palette of an 8-bit screen (see win/palette.h).
#include "gdi_color.h"
#include "gdi_objects.h"

namespace win::gdi {

HPALETTE DefaultPalette() {
  auto* p = new Palette;
  const SystemPaletteState& s = SystemPalette();
  for (int i = 0; i < 256; ++i) {
    if (i < 10 || i >= 246) p->entries.push_back(s.entries[static_cast<std::size_t>(i)]);
  }
  return AddObject(handles::Kind::palette, p);
}

}  // namespace win::gdi
