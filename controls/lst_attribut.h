// Colours given to the elements of a table by code: a row, or one cell of
// it through a column, takes escape codes (controls/lst_couleur.h) or a
// numeric colour.
#pragma once

#include <cstdint>

#include "controls/chp_objet.h"

namespace kv {

// Object kinds of nLST_AttributElement: the object, every member of its
// group ring, every member of its tab-member ring.
constexpr std::int16_t LST_OBJET = 4, LST_GROUPE = 6, LST_ONGLET = 7;

// Colours for row `row` of a table (n >= 1 the row n - 1, 0 the first)
// through the table (the whole row) or one of its columns (that cell):
// `text` is escape codes, 0x1F "C" and codes, or a decimal colour (-1 "T",
// -2 "S", -3 the default colours; `textColour` chooses the text colour,
// else the background). A negative row is the current row for codes; for
// a number it is the whole object (any control outside tables too), -3 on
// a table taking every colour off every row. 0x1F "B" and codes are the
// selection colours of a list, combo box or table. 1, or 0 when no entry
// could be stored.
std::int16_t nLST_AttributElement(std::int16_t kind, FEN_Objet* object, std::int16_t row, const char* text,
                                  bool textColour);

}  // namespace kv
