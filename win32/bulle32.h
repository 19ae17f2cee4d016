// The tooltip settings of the Win32 build: the tooltip's colours and font
// from the current user's settings in the registry, which the tooltip
// manager reads when it starts (in place of WIN.INI's [COLOR] values).
#pragma once

#include <cstdint>

#include "win/font.h"

namespace kv {

// "InfoWindow" and "InfoText" of the key "Control Panel\Colors": three
// decimal components separated by blanks. A value not found leaves its
// colour as it was; answers how many were found.
std::int16_t nBUL_LitCouleursRegistre(std::uint32_t* background, std::uint32_t* text);
// "StatusFont" of "Control Panel\desktop\WindowMetrics": a Win32 LOGFONT
// whose height is logical units already. FALSE (the font as it was) when
// the key or value is missing or short.
std::int16_t bBUL_LitPoliceRegistre(win::LOGFONT* font);

}  // namespace kv
