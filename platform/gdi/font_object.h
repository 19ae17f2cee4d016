// Logical font objects: what a font handle holds.
//
// CreateFontIndirect keeps the LOGFONT as given; a DC realises it
// (font_face.h) at the DC's scale when it draws or measures. Font handles
// enter GDI's object rules (a selected font is not deleted, GetObject gives
// the LOGFONT) and the stock fonts GetStockObject's table.
#pragma once

#include "win/font.h"

namespace win::gdi {

// The logical font of a font handle, null for anything else.
const LOGFONT* LogFontOf(HFONT font);

}  // namespace win::gdi
