// Controls moved, sized and limited by code: the window layer's moves and
// the size and limit routines of the object runtime.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

// Moves the control to (x, y) of its window's client area with every window
// it owns there (an input field's zone, a selector's options, a table's
// parts), redrawn; the record keeps the new place. 0 without a window.
std::int16_t bRUN_DeplaceObjet(FEN_Objet* control, std::int16_t x, std::int16_t y);
// The control's own window hidden, moved without repainting and shown
// again, that rectangle of the owner window redrawn at once; the record
// keeps the new place and size. 1.
std::int16_t bRUN_PlaceControle(FEN_Contexte* window, FEN_Objet* control, std::int16_t x, std::int16_t y,
                                std::int16_t width, std::int16_t height);
// A new height or width for labels, buttons, scroll bars, lists, images and
// picture buttons whose size options allow it (its position kept); a
// column of a table takes the width only. 1 done, 0 refused.
std::int16_t bRUN_FixeTaille(FEN_Objet* control, std::int16_t size, std::int16_t height);
std::int16_t bRUN_FixeHauteur(FEN_Objet* control, std::int16_t height);
std::int16_t bRUN_FixeLargeur(FEN_Objet* control, std::int16_t width);
// An input field's maximum length (0 or less: 32,767), a longer text cut
// to it; other kinds unchanged. 1.
std::int16_t bRUN_FixeLimite(FEN_Objet* control, std::int16_t limit);
// The size limit a program reads: an input field's maximum length, a combo
// box's edit part's, a table's column count; 0 for other kinds.
std::int16_t nRUN_Limite(const FEN_Objet* control);

}  // namespace kv
