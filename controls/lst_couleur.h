// Colour attributes of list and table elements.
//
// The attribute part of an element (controls/lst.h) starts with a fixed
// part whose first word counts the colour entries that follow it, in
// ascending order of column (-1, the whole row, first):
//
//   | offset | width | field                                              |
//   |  0     |  8    | flags: 0x01 set through the table object,          |
//   |        |       |   0x02 background, 0x04 text colour, 0x08 line     |
//   |        |       |   style, 0x10 second style given                   |
//   |  1     |  8    | high nibble: line style under the row (1 none,     |
//   |        |       |   2 dotted, 3 solid); low nibble: second style     |
//   |  2     | 16    | column number, -1 the whole row                    |
//   |  4     | 32    | background colour                                  |
//   |  8     | 32    | text colour                                        |
//
// A colour is an RGB value, LST_COULEUR_T (black when drawn) or
// LST_COULEUR_S (the button face for a background, the window text for a
// text). Texts set colours by escape codes, one after the other: ESC "F"
// colour (background), ESC "T" colour (text), ESC "S" "B" d (line style),
// ESC "S" "R" d or ESC "S" "D" d (second style), d a digit 0 to 3; a colour
// is "RGB(r,g,b)", "RVB(r,g,b)" or one colour letter.
#pragma once

#include <cstdint>

#include "controls/lst.h"

namespace kv {

#pragma pack(push, 1)
struct LST_Couleur {
  std::uint8_t cFlags;     // LST_COUL_* given fields
  std::uint8_t cStyles;    // line style << 4 | second style
  std::int16_t nColonne;   // column, -1 the whole row
  std::uint32_t dwFond;    // background
  std::uint32_t dwTexte;   // text colour
};
#pragma pack(pop)
static_assert(sizeof(LST_Couleur) == 12);

constexpr std::uint8_t LST_COUL_TABLE = 0x01;
constexpr std::uint8_t LST_COUL_FOND = 0x02;
constexpr std::uint8_t LST_COUL_TEXTE = 0x04;
constexpr std::uint8_t LST_COUL_LIGNE = 0x08;
constexpr std::uint8_t LST_COUL_STYLE2 = 0x10;

constexpr std::uint32_t LST_COULEUR_T = 0x01000000;
constexpr std::uint32_t LST_COULEUR_S = 0x02000000;
constexpr std::int16_t LST_LIGNE = -1;          // the whole row's entry
constexpr std::int16_t LST_TOUTES = -2;         // every entry of the row

// Reads the codes at the start of `text` into the entry (only the fields
// given change); true when at least one code was read.
bool bLST_ParseCouleurs(const char* text, LST_Couleur* entry);
// The text behind the codes that begin it.
const char* pszLST_ApresCouleurs(const char* text);
// The same, the codes read into the entry (only the fields given change).
const char* pszLST_ApresCouleurs(const char* text, LST_Couleur* entry);
// Stores, merges or removes the entry of `column` (LST_LIGNE the whole row,
// LST_TOUTES every entry removed) in the element: codes that read nothing
// remove the column's entry. 1, or 0 when the element is missing or no
// entry existed and nothing was read.
std::int16_t nLST_FixeAttributLigne(LST_StockElements* store, LST_RefElement ref, std::int16_t column,
                                    const char* codes, bool byTable);
// The entry that applies to a column of the element (LST_LIGNE: the
// table itself): its own, else the whole row's; false for none.
bool bLST_AttributColonne(const LST_StockElements* store, LST_RefElement ref, std::int16_t column,
                          LST_Couleur* out);
// Removes every colour entry of the element; 1, or 0 when it is missing.
std::int16_t lLST_VideAttributs(LST_StockElements* store, LST_RefElement ref);
// The escape text of a numeric colour: -1 "T", -2 "S", -3 "D", else an
// RVB colour, after ESC "T" (text colour) or ESC "F" (background). `out`
// holds 24 bytes.
char* pszLST_CodeCouleur(char* out, std::int32_t value, bool text);
// The line style under a row: the table's flag word (0x0008 solid, 0x0004
// dotted), replaced by the row's own entry when it gives one.
std::int16_t nLST_StyleLigne(std::uint16_t tableFlags, const LST_Couleur* rowEntry);
// The colour to draw for a stored value.
std::uint32_t dwLST_CouleurDessin(std::uint32_t value, bool background);

}  // namespace kv
