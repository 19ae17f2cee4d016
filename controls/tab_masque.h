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
// The cell editor's text of a value: a value with caption codes shows its
// plain text, as the cell draws it (only the part between its two ESC V
// marks when it has them); any other value as the column shows it.
void vTAB_TexteEditeur(const FEN_Objet* column, const char* value, char* out);
// What the editor's text `typed` stores in a cell of value `value`: a
// value with ESC V marks keeps its codes round the part between them,
// which the typed text replaces; any other takes the typed text through
// the column's mask.
void vTAB_ValeurEditeur(const FEN_Objet* column, const char* value, const char* typed, char* out);

}  // namespace kv
