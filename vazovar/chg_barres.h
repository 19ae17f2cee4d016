// Window loading of the bars: the message bar a window description asks
// for, made right after the window itself, and the icon bar's buttons taken
// into it once the controls are made.
#pragma once

#include <cstdint>

#include "controls/chp_barres.h"
#include "vazovar/fen.h"

namespace kv {

// The message bar's block from its built-in aspect: a bold 14-pixel font,
// three panes (the first 480 pixels wide), margins of 2, the height of a
// text line with its edges and margins.
void vSTY_DecritBarreMessage(CHP_DescBarMess* d);
// When the description (the FENETRE root, `size` bytes) asks for a message
// bar, it is made for the window; the bar's object (its window) and flag
// are kept in the description, -1 and -1 without one.
void vCHG_CreeBarreMessage(FEN_Contexte* window, std::uint8_t* description, std::uint16_t size);
// After the control pass: the bars placed along the client area and the
// buttons over the icon bar made its children.
void vCHG_FinBarres(FEN_Contexte* window);

}  // namespace kv
