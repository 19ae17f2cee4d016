// Window titles, message bars, the gauge and redraw services.
//
// The least form of the command line: test mode's (docs/architecture.md,
// "Waiting for their issue").
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

// The window's title: plain text, or after the byte 4 a formatted title (a
// caption with escape codes, at most 600 characters) that the runtime draws
// in the caption bar (an empty one clears it); background changes (ESC
// first) are not built.
std::int16_t nFEN_FixeTitre(FEN_Contexte* window, const char* text);
// Paints the formatted title into the caption bar of a window that has one
// and a caption; 1 when drawn.
std::int16_t nFEN_DessineTitre(FEN_Contexte* window);
// The text of message bar `bar` (its first pane), the bar made current and
// the gauge put away; an MDI daughter without that bar hands the call to
// its mother. 0 when there is no such bar.
std::int16_t nFEN_TexteBarreMessage(FEN_Contexte* window, std::int16_t bar, std::int16_t mode, const char* text);
// The progress gauge in the current message bar (a daughter's: its
// mother's), drawn at once unless it shows the same already. 0 without bar.
std::int16_t bFEN_AfficheJauge(FEN_Contexte* window, std::int16_t percent, const char* text, std::uint32_t first,
                               std::uint32_t second);
// The gauge put away and the bar's text shown again; 0 without bar.
std::int16_t vFEN_EffaceJauge(FEN_Contexte* window);
// The program's command line (`buffer` n + 1 bytes); its length.
std::int16_t nFEN_LigneCommande(char* buffer, std::int16_t n);

}  // namespace kv
