// The column ring of a table: horizontal scrolling by columns, columns
// moved and fixed. The fixed columns form one block in the ring, placed
// just before the first scrolled column, so that painting from the first
// column shown (the first fixed column, when there is one) shows the
// fixed columns at the left and the scrolled ones behind them. Each
// operation recomputes the positions (vTAB_CalculePositions); the
// painting and the messages to the application are the table control's.
#pragma once

#include <cstdint>

#include "controls/tab_desc.h"

namespace kv {

// The column of a number (the ring head for the number of columns), null
// outside the array.
TAB_Colonne* pTAB_Colonne(const TAB_Tableau* t, std::int16_t number);
// A WM_HSCROLL code (the offset in pixels for the thumb): the first
// scrolled column changes; true when it did.
bool bTAB_DefilementHoriz(TAB_Tableau* t, std::uint16_t code, std::int32_t offset, std::int16_t separator);
// The scrolled offset in pixels (the first scrolled column's start among
// the non-fixed columns) and their total width.
std::int32_t lTAB_DecalageHoriz(const TAB_Tableau* t, std::int16_t separator, std::int32_t* total);
// Mode 1 moves the column behind `target` (null: to the front of its
// group); other modes only answer. The column's place (from 1) in display
// order before the move; -1 not a column of the table, -2 the two differ
// in fixed state, -3 nothing to move.
std::int16_t nTAB_DeplaceColonne(TAB_Tableau* t, TAB_Colonne* column, TAB_Colonne* target, std::int16_t mode,
                                 std::int16_t separator);
// Mode 1 fixes the column (it goes to the end of the fixed block), 2 frees
// it (to the front of the other columns), 0 only answers: whether it was
// fixed; -1 not a column of the table.
std::int16_t nTAB_FigeColonne(TAB_Tableau* t, TAB_Colonne* column, std::int16_t mode, std::int16_t separator);
// The ring in column order, the columns whose options mark them fixed
// first (they get the fixed flag, the others lose it); the first of the
// ring is the first column shown; positions recomputed. Used when the
// table is made and when its columns are put back.
void vTAB_AnneauInitial(TAB_Tableau* t, std::int16_t separator);
// A column about to be shown or hidden (from the layout before the
// change): the current column and the first column shown stay valid. A
// column shown when no other is wholly in view becomes current; shown at
// the head of the fixed block, or as the only fixed column, or before the
// first column shown while nothing overflows, it becomes the first shown.
// A current column hidden gives way to the next usable column of the ring;
// the first column shown hidden, to the next column wholly in view, else
// the one before. 0 when the table is left without a usable current
// column or without a column to show first; the caller lays out again.
std::int16_t nTAB_ColonneVisibleAjustee(TAB_Tableau* t, TAB_Colonne* column, bool shown);

}  // namespace kv
