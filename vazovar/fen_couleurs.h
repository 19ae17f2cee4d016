// Colours given to whole controls by code: a numeric colour of a control
// (its text colour, or the background of those without text), and the
// selection colours of lists, combo boxes and tables.
#pragma once

#include <cstdint>

#include "controls/chp_objet.h"

namespace kv {

// A control's colour: an RGB value, -1 (a background: absent), -2 (the
// style's own colour), -3 (the control's initial one). Labels, input
// fields, buttons, lists, combo boxes, selectors and table columns (a
// table: all its columns) take it as their text colour; scroll bars and
// images as their background. The control is drawn again. 1, or 0 for a
// type without colours.
std::int16_t bRUN_FixeCouleurs(FEN_Objet* object, std::int32_t colour);

// The selection colours of a list, a combo box or a table (a column: its
// table) from escape codes (controls/lst_couleur.h; "" is ESC "FS" ESC
// "TS"): a background "T" takes them off (the selection is drawn in the
// system's colours), "S" is the system's selection colour. The selection is
// drawn again. 1, or 0 for another type or codes that read nothing.
std::int16_t bRUN_CouleursSelection(FEN_Objet* object, const char* codes);

}  // namespace kv
