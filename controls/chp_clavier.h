// The keyboard of the controls: every control procedure and the runtime
// window procedure hand their keyboard messages to bCHP_TraiteClavier
// before the Windows class sees them. Built here: Tab and Shift+Tab move to
// the next and previous field, Enter clicks a push button or validates
// through the window's validation button (or moves on), Escape reaches the
// cancel button, the space bar runs a push button, Up and Down move between
// fields and buttons; characters typed into an input field that has a mask
// (a mask text or a character filter) go through it instead of the EDIT's
// own editing, Delete and Backspace too, and pasting (Shift+Insert,
// Ctrl+V) types the clipboard's text through it. Alt with a letter or digit
// is a mnemonic, Alt with another key takes the key table's Alt column:
// the code is offered to the window's shortcut table, then its parents';
// repeated presses cycle among the controls sharing a key (a button is
// clicked, another control gets the focus). Menu accelerators and the help
// key are still to come.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"
#include "vazovar/fen.h"
#include "vazovar/fen_forme.h"

namespace kv {

// 1 when the key was consumed (the caller returns 0 without passing it on).
std::int16_t bCHP_TraiteClavier(FEN_Contexte* window, FEN_Objet* object, win::HWND control, fen::UINT message,
                                fen::WPARAM key);
void vCHP_InitClavier();
// A character, Delete or a paste typed into `control` through the mask of
// `mask` (a table's cell editor through its column's); `object` hears the
// change. 1 when consumed.
std::int16_t bCHP_ClavierMasque(FEN_Contexte* window, FEN_Objet* object, const CHP_DescSaisie* mask,
                                win::HWND control, fen::UINT message, fen::WPARAM key);
// EN_CHANGE and EN_MAXTEXT of an input field.
std::int16_t nCHP_NotifEdit(FEN_Contexte* window, FEN_Objet* object, std::uint16_t notification);
// Marks the runtime's own change of a field's text (its EN_CHANGE is not
// the user's); answers the previous setting.
std::int16_t bCHP_ChangementInterne(std::int16_t on);

}  // namespace kv
