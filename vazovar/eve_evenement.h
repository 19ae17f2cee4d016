// The runtime event step: one taken event (vazovar/eve_file.h) turned into
// the focus machine, an object's or a window's event code, a field
// operation, or the window-level steps of opening and closing.
#pragma once

#include <cstdint>

#include "vazovar/eve_file.h"
#include "vazovar/fen.h"

namespace kv {

struct RUN_Etape;

std::int16_t nEVE_PrepareEvenement(const EVE_Evenement* event, FEN_Contexte* window, std::int16_t host,
                                   std::int16_t ownLoop);
std::int16_t nEVE_TraiteEvenement(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
std::int16_t nEVE_OperationEdition(FEN_Objet* object, std::int16_t kind);

}  // namespace kv
