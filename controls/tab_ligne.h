// Table rows: one text per row in the element store of the table's hidden
// list, its cells separated by TAB. Cell k is the k-th field whatever the
// order in which the columns are shown; missing cells read as empty.
#pragma once

#include <cstdint>

#include "controls/lst.h"
#include "controls/tab_tri.h"
#include "win/types.h"

namespace kv {

constexpr std::uint16_t TAB_CELLULE_MAX = 600;  // characters of one cell

// The reference kept by item `row` of the list box, 0 when it has none.
LST_RefElement lTAB_RefLigne(win::HWND listBox, std::int16_t row);
// Cell `cell` of a row text into `buffer` (TAB_CELLULE_MAX + 1 bytes).
char* pszTAB_TexteCellule(char* buffer, const char* row, std::int16_t cell);
// Replaces cell `cell` of a table of `cells` cells in the element; 1, or 0
// when the reference names no element. The value is cut at its first TAB.
// A changed row clears the table's sort keys and mode (`tri`, may be null).
std::int16_t nTAB_ModifieCellule(TAB_Tri* tri, LST_StockElements* store, LST_RefElement ref, std::int16_t cell,
                                 std::int16_t cells, const char* value);
// Replaces the whole row text; 1, or 0 when the reference names no element.
std::int16_t nTAB_ModifieLigne(TAB_Tri* tri, LST_StockElements* store, LST_RefElement ref, const char* text);
// The first row from `start` whose cell `cell` equals `value` (up to its
// end or TAB), or begins with it when `prefix`, ASCII letters compared
// without case: the row + 1, or -1. Rows are the list box's items.
std::int32_t nTAB_ChercheLigne(const LST_StockElements* store, win::HWND listBox, std::int32_t start,
                               std::int16_t cell, const char* value, bool prefix);
// Removes the blanks that end each TAB-separated field, in place (done to
// new cells and rows in the no-trailing-blank mode of field values).
void vTAB_SansEspaceFin(char* text);

}  // namespace kv
