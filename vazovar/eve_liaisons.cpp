// Sarbo event bindings, in the least form of the first windows: no
// binding is ever made (the Sarbo function that makes them comes with the
// bindings' issue), so every offer answers that none applies and the
// holders of windows and controls stay empty.
#include "vazovar/eve_liaisons.h"

#include <cstring>

namespace kv {

std::int16_t bEVE_ExisteEvenement(const void*, std::int16_t, win::UINT, std::int16_t) { return 0; }

std::int16_t bEVE_AppelleEvenement(const char*, win::HWND, win::UINT, std::uint32_t, win::LPARAM) { return 0; }

std::int32_t lEVE_ValeurRetour() { return 0; }

void vEVE_LibereLiaisons(EVE_Liaisons* holder) { std::memset(holder, 0, sizeof *holder); }

void vEVE_RetireLiaisonsDe(const FEN_Contexte*, const FEN_Objet*) {}

void vEVE_InitLiaisons() {}

void vEVE_FinLiaisons() {}

}  // namespace kv
