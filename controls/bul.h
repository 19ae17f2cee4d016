// Tooltips: one tooltip window per client that shows the tooltip text of
// the control under the pointer after a delay. The window and the reaction
// to the pointer come with the tooltips; the window layer starts and ends
// the client's record.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

struct FEN_Objet;

// The client's tooltip record, with its show and track delays (ms).
std::int16_t nBUL_InitBulle(win::HINSTANCE instance, std::uint16_t showDelay, std::uint16_t trackDelay);
void vBUL_FinBulle();
// A destroyed control is forgotten.
void vBUL_OublieObjet(const FEN_Objet* object);
// The reaction to a mouse message over a control.
std::int16_t nBUL_TraiteSouris(win::UINT message, FEN_Objet* object);

}  // namespace kv
