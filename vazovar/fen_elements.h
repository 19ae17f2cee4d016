// What the runtime window answers for the items of its lists and combo
// boxes when their controls ask their parent: the item a typed character
// goes to, and the order of two items.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"
#include "win/controls.h"

namespace kv {

// The result for "not one of the window's lists or combo boxes": the
// message goes on to its default processing.
constexpr win::LRESULT FEN_ELEMENT_DEFAUT = -2;

// A character typed in a list or combo box: the index of the first item
// after `current` (wrapping once to the start) whose text, past leading
// blanks and non-breaking spaces, begins with the character, both
// upper-cased through the runtime's character table; -1 when none.
win::LRESULT lFEN_CaractereElement(FEN_Contexte* window, win::HWND control, std::uint8_t character,
                                   std::int16_t current);
// Two items of a list or combo box in order: -1, 0 or 1 by their texts
// through the runtime's character order (the item data are the items'
// references in the control's element store).
win::LRESULT lFEN_CompareElements(FEN_Contexte* window, const win::COMPAREITEMSTRUCT* items);

}  // namespace kv
