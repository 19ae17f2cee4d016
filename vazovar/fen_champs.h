// The current and next field of a window as the window functions and the
// host commands move and read them.
//
// Built here for fields outside tables and selectors: the indices of
// tables and selectors come with those controls.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

// Makes the control the window's next field; a window other than the
// current one gets the events that bring the focus to it.
void vFEN_ChangeChampCourant(FEN_Contexte* window, FEN_Objet* control);
// The control becomes its window's next field by code; with `post` the
// focus event is posted for it.
void vFEN_PlaceChampCourant(FEN_Objet* control, std::int16_t post);
// The control's name (`name` 21 bytes) and index (instance + 1); "" and -1
// for none or the window's ring head.
std::int16_t nFEN_IndiceChamp(FEN_Contexte* window, const FEN_Objet* control, std::int16_t row, char* name);
std::int16_t nFEN_IndiceCourant(FEN_Contexte* window, std::int16_t row, char* name);
std::int16_t nFEN_IndiceSuivant(FEN_Contexte* window, std::int16_t row, char* name);

}  // namespace kv
