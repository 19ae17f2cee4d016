// Character codes to Unicode for the three character sets of fonts.
//
// ANSI fonts take code page 1252; OEM fonts code page 850, whose control
// codes show as the PC's pictures (smileys, arrows, notes); symbol fonts
// the symbol encoding (Greek letters, mathematics, arrows). The font file
// behind a face is then asked for the Unicode character's glyph.
#pragma once

#include <cstdint>

#include "gdi/font_map.h"

namespace win::gdi {

// 0 for a code with no character in the set.
char32_t UnicodeOf(CodePage set, std::uint8_t code);

}  // namespace win::gdi
