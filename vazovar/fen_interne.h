// What the files of the window records share among themselves and nothing
// outside them calls.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

// Context table (fen_contexte.cpp).
void vFEN_RetireHandleObjet(FEN_Contexte* window, win::HWND hwnd);
void vFEN_LibereLigne(std::int16_t number);
std::int16_t nFEN_HautContextes();
void vFEN_RazContextes();

}  // namespace kv
