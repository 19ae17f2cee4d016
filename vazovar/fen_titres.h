// Window titles, message bars, the gauge and redraw services.
//
// The least form of the command line: test mode's (docs/architecture.md,
// "Waiting for their issue").
#pragma once

#include <cstdint>

#include "vazovar/fen.h"
#include "vazovar/gdi.h"

namespace kv {

// The window's title: plain text, or after the byte 4 a formatted title (a
// caption with escape codes, at most 600 characters) that the runtime draws
// in the caption bar (an empty one clears it), or after ESC a background
// colour (ESC F and a colour, ESC D n ESC before it for the colour's kind)
// or picture (ESC, a mode letter : N M C E S H and a file).
std::int16_t nFEN_FixeTitre(FEN_Contexte* window, const char* text);
// The background cell of a colour: -1 none, -2 the kind 6, else the RGB.
void vFEN_CouleurTitre(GDI_Fond* out, std::int32_t colour);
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
