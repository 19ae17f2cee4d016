// Scrollable windows and scroll-bar fields: a window whose description asks
// for scroll bars scrolls its objects itself; scroll-bar fields move their
// position.
//
// The window's own scrolling is still the least form: the client's guard
// flag (docs/architecture.md, "Waiting for their issue").
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

struct FEN_Objet;

// Clears the guard flag set while scroll bars are adjusted (client start).
void vFEN_InitDefilement();
// A scroll-bar field's WM_HSCROLL or WM_VSCROLL (`code` SB_*, `position`
// for the thumb codes): the new position within the range, stored and
// shown; a change the user made signals the field's modification. 1 when
// the position changed.
std::int16_t nFEN_DefileAscenseur(FEN_Objet* field, std::uint16_t code, std::int16_t position);
// A position given by code: moved as the thumb would be, without
// signalling a modification.
std::int16_t nFEN_FixeAscenseur(FEN_Objet* field, std::int16_t position);

}  // namespace kv
