// The keyboard of the controls: every control procedure and the runtime
// window procedure hand their keyboard messages to bCHP_TraiteClavier
// before the Windows class sees them. Built here: Tab and Shift+Tab move to
// the next and previous field, Enter clicks a push button or validates
// through the window's validation button (or moves on), Escape reaches the
// cancel button, the space bar runs a push button, Up and Down move between
// fields and buttons. The key table, shortcuts, menus and typing through
// masks come with the masked fields.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"
#include "vazovar/fen_forme.h"

namespace kv {

// 1 when the key was consumed (the caller returns 0 without passing it on).
std::int16_t bCHP_TraiteClavier(FEN_Contexte* window, FEN_Objet* object, win::HWND control, fen::UINT message,
                                fen::WPARAM key);
void vCHP_InitClavier();
// EN_CHANGE and EN_MAXTEXT of an input field.
std::int16_t nCHP_NotifEdit(FEN_Contexte* window, FEN_Objet* object, std::uint16_t notification);
// Marks the runtime's own change of a field's text (its EN_CHANGE is not
// the user's); answers the previous setting.
std::int16_t bCHP_ChangementInterne(std::int16_t on);

}  // namespace kv
