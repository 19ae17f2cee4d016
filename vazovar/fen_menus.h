// Menu option states and labels as the window functions and the host
// commands change and read them, by option text or number (the option
// records are vazovar/mnu.h's).
#pragma once

#include <cstdint>

#include "vazovar/fen.h"
#include "vazovar/mnu.h"

namespace kv {

// The option of a window whose label equals the name, else (a number
// given) the option of that number; depth first, in menu order.
MNU_Option* pFEN_ChercheOption(win::HWND window, const char* name, std::uint16_t number);
// State letter '+', '-' (or 'G'), 'M', 'D' or 'I' for an option ("*": every
// option by number from 1); 0 when the window has no menu.
std::int16_t bFEN_EtatOptionMenu(FEN_Contexte* window, char letter, const char* option);
// -1 no menu or no such option; with `mark` the mark bit, else 1 greyed,
// 2 invisible, 0 normal.
std::int16_t nFEN_LitEtatOptionMenu(FEN_Contexte* window, std::int16_t mark, const char* option);
// The option's label before the change (`out`, `max` characters), the
// label replaced when one is given; the option number, -2 when the window
// has no menu.
std::int16_t nFEN_LibelleOptionMenu(FEN_Contexte* window, std::int16_t number, const char* label, char* out,
                                    std::int16_t max);

// The hidden object through which a chosen option runs (an image button of
// 1 x 1 out of sight, its click the option's); made once per window.
void vFEN_CreeObjetMenu(FEN_Contexte* window);
// A chosen option (by its command identifier, else by the runtime's key
// number of its shortcut) posts validation for the window's menu object:
// its code runs as the object's click, or the host is told the option
// number and the path of its mnemonic letters. 1 when posted; 0 when the
// window has no menu object or no such active option.
std::int16_t bFEN_CommandeMenu(FEN_Contexte* window, std::uint16_t id, std::uint16_t shortcut = 0);
// A new text ("label" or "label:help") for the option of that number in
// the window's MENU description: nMNU_FixeLibelle's answer; -2 without a
// menu description, -3 no entry of that number, -4 a separator.
std::int16_t nMNU_LibelleParNumero(const FEN_Contexte* window, std::uint16_t number, const char* text);
// The code object of the option of that number (entry word 39) in the
// window's MENU description, its name copied out (21 bytes); null none.
const void* pszMNU_CodeOption(const FEN_Contexte* window, std::uint16_t number, char* name);

}  // namespace kv
