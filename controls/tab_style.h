// Built-in table looks: five presets that fill a table description, its
// aspect description (the frame round the table and the margins of its
// rows) and its three fonts (caption, header, cells).
#pragma once

#include <cstdint>

#include "controls/tab_desc.h"
#include "vazovar/gdi.h"

namespace kv {

constexpr std::int16_t TAB_STYLE_MAX = 4;
constexpr std::int16_t TAB_LARGEUR_STYLE_MIN = 310;  // a preset never makes a table narrower

#pragma pack(push, 1)
// The aspect description of a table (93 bytes). The margins place the
// row area inside the table's window (the caption band and the header lie
// in the top margin); the frame round the table is a sunken edge then a
// line in the window-frame colour, of the two widths, unless cSansCadre.
struct TAB_Aspect {
  TAB_Placement stMarges;     // 0: left, top, right, bottom
  std::uint8_t cSansCadre;    // 8: set: a flat table, no frame
  std::int16_t nBord;         // 9: width of the sunken edge
  std::int16_t nTrait;        // 11: width of the line inside it
  std::uint8_t cLibre13[42];
  GDI_Couleur stOmbre;        // 55: shadow of relief separators
  GDI_Couleur stClair;        // 60: highlight of relief separators
  std::uint8_t cLibre65[28];
};
// What a preset fills besides the description: the aspect it names and
// the font descriptions its three font pointers name (in one block of the
// caller's, so that far pointers reach them until the table is made).
struct TAB_Style {
  TAB_Aspect stAspect;
  GDI_Police stPoliceLibelle;
  GDI_Police stPoliceEntete;
  GDI_Police stPoliceCellule;
};
#pragma pack(pop)
static_assert(sizeof(TAB_Aspect) == 93);
static_assert(offsetof(TAB_Aspect, stOmbre) == 55 && offsetof(TAB_Aspect, stClair) == 60);

// Fills `d` and `style` from the preset `style` (0 to 4; others take 0):
// the templates copied, the width raised to 310 pixels, style and aspect
// stored, then the preset's fonts, caption height (at 174), separator, aspect and the three placement records (a table
// without a caption, and every table of style 4, has its caption band
// closed). The caller then sets the flag word from its own options (style
// 4 keeps the 3-D header bit).
void vTAB_StyleTableau(TAB_Tableau* d, TAB_Style* style, std::int16_t* width, bool caption, std::int16_t number);

// The aspect of a table, null for a table described without one.
const TAB_Aspect* pstTAB_Aspect(const TAB_Tableau* t);
// The header's cells in the table's window, from their top to their
// bottom: under the frame's line, down to the rows, without an aspect; with
// one, at the caption record's top and bottom offsets (a 3-D header down
// to the rows).
std::int16_t nTAB_HautEntete(const TAB_Tableau* t);
std::int16_t nTAB_BasEntete(const TAB_Tableau* t);
// The pixels a table of style 2 to 4 takes off its height once its
// columns are made (widths and objects filled, in creation order): styles 2
// and 4 its aspect's bottom margin, one more when a column is hidden and
// the shown ones fit the row area; style 3 one when the shown columns fit
// and a hidden one would pass the row area's right edge.
std::int16_t nTAB_RognureStyle(const TAB_Tableau* t, std::int16_t separator);

}  // namespace kv
