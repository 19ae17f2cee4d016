// The masks of a table's input columns: a cell holds its value, shown and
// typed through the column's mask.
#pragma once

#include "controls/chp_desc.h"

namespace kv {

struct FEN_Objet;

// The column's description when it has a mask text, else null.
const CHP_DescSaisie* pstTAB_MasqueColonne(const FEN_Objet* column);
// A cell's value as the column shows it (`out` holds TAB_CELLULE_MAX + 1
// bytes); a column without a mask shows the value itself.
void vTAB_TexteCellule(const FEN_Objet* column, const char* value, char* out);
// A screen text back to the value the cell stores.
void vTAB_ValeurCellule(const FEN_Objet* column, const char* text, char* out);

}  // namespace kv
