// Menu option states and labels as the window functions and the host
// commands change and read them, by option text or number.
//
// The least form: windows have no menus before menu loading lands, and
// these answer for a window without a menu.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

// State letter '+', '-', 'M', 'D' or 'I' for an option; 0 when the window
// has no menu.
std::int16_t bFEN_EtatOptionMenu(FEN_Contexte* window, char letter, const char* option);
// -1 no menu or no such option; with `mark` the mark bit, else 1 greyed,
// 2 invisible, 0 normal.
std::int16_t nFEN_LitEtatOptionMenu(FEN_Contexte* window, std::int16_t mark, const char* option);
// The option's label (`out`, `max` characters); -2 when the window has no
// menu.
std::int16_t nFEN_LibelleOptionMenu(FEN_Contexte* window, std::int16_t number, const char* label, char* out,
                                    std::int16_t max);

}  // namespace kv
