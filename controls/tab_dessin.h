// Table display: the colours of each cell.
#pragma once

#include <cstdint>

#include "controls/lst.h"
#include "controls/tab_desc.h"
#include "vazovar/gdi.h"

namespace kv {

struct TAB_CouleursCellule {
  std::uint32_t dwFond;   // background, RGB
  std::uint32_t dwTexte;  // text, RGB
};

// The colours of a cell, background and text chosen apart, the first rule
// that gives one: the table's selection colours for a highlighted cell;
// the row's colour entry for the column (its own, else the whole row's);
// the column object's own colours (`column`, may be null); the row colour
// of the table (record row mod period of the row-colour array; `row`
// counts from the first row shown in a file table); else the window's.
TAB_CouleursCellule stTAB_CouleursCellule(const TAB_Tableau* t, bool highlighted, std::int16_t row,
                                          const LST_StockElements* store, LST_RefElement ref, std::int16_t columnNumber,
                                          const GDI_Couleurs* column);

}  // namespace kv
