// Logical font objects: what a font handle holds.
//
// CreateFontIndirect keeps the LOGFONT as given; a DC realises it (font_face.h)
// when it is selected and at the DC's scale. The stock fonts are logical
// fonts made once and never deleted.
#pragma once

#include "win/font.h"

namespace win::gdi {

// The logical font of a font handle, null for anything else.
const LOGFONT* LogFontOf(HFONT font);
// Frees a font handle (DeleteObject; stock fonts are kept): true when it
// was a font.
bool DeleteFont(HFONT font);
// A stock font (GetStockObject's OEM_FIXED_FONT 10 ... SYSTEM_FIXED_FONT 16),
// 0 for other numbers.
HFONT StockFont(int index);
bool IsStockFont(HFONT font);

}  // namespace win::gdi
