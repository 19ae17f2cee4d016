// Window titles, message bars, the gauge and redraw services.
//
// The least form: plain titles, the command line of test mode; windows have
// no message bars yet, so a text for one finds no bar (docs/architecture.md,
// "Waiting for their issue").
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

// The window's title: plain text (a formatted title, byte 4 first, and
// background changes, ESC first, come with captions and pictures).
std::int16_t nFEN_FixeTitre(FEN_Contexte* window, const char* text);
// 0 when the window has no such bar.
std::int16_t nFEN_TexteBarreMessage(FEN_Contexte* window, std::int16_t bar, std::int16_t mode, const char* text);
// The program's command line (`buffer` n + 1 bytes); its length.
std::int16_t nFEN_LigneCommande(char* buffer, std::int16_t n);

}  // namespace kv
