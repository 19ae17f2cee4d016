// Style sheets: the style file KV.STY and a project's own sheet read into
// memory (vazovar/sty_format.h), the style a control names, and the
// rectangles and aspects of its description block computed from its style,
// caption and size.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"
#include "controls/des.h"

namespace kv {

// Loads a sheet (the folder and the name joined); a missing file is fatal
// (1080 with 2132), one that is no container fatal 1357.
void vSTY_ChargeStyles(const char* folder, const char* name);
void vSTY_RazStyles();
void vSTY_LibereStyles();
// TRUE while no sheet is loaded and the next window load must read KV.STY.
std::int16_t bSTY_ACharger();
void vSTY_ModeColonne(std::int16_t on);
// The list position of the style of an index in a kind's member (-1 none).
std::int16_t nSTY_ChercheStyle(int member, std::uint16_t index);
// The record of a style (index 1 when unknown or undefined); null without
// a sheet.
const std::uint8_t* pSTY_Style(int member, std::uint16_t index, std::uint16_t* size);
std::int16_t nSTY_HauteurLigne(const DES_Cote* side);

// Kind routines: the caption, the style index, the control's size (in and
// out: -1 asks for it to be computed), the description block.
void vSTY_DecritLibelle(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                        CHP_DescLibelle* block);
void vSTY_DecritSaisie(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                       std::int16_t length, std::int16_t lines, std::int16_t text, CHP_DescSaisie* block);
void vSTY_DecritBouton(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                       CHP_DescBouton* block);
// Lists: the block's columns, rows and flags (set by window loading) are
// kept; a height of -1 with no rows leaves the height at -1.
void vSTY_DecritListe(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                      CHP_DescListe* block);

// A picture button of the picture-button style (member BTNGRA), laid out
// as a text button.
void vSTY_DecritBoutonGraphique(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                                CHP_DescBouton* block);
// The stored frame and brush encodings of a style record, for the kind
// routines kept in files of their own (vazovar/sty_image.cpp).
DES_DescCadre stSTY_LitCadre(const std::uint8_t* record, std::uint16_t size, std::uint16_t at);
GDI_Fond stSTY_LitBrosse(const std::uint8_t* record, std::uint16_t size, std::uint16_t at);
// A combo box: its flags (CHP_COMBO_SIMPLE: no drop-down button) set
// before; the caption, frame and window rectangles (vazovar/sty_combo.cpp).
void vSTY_DecritCombo(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                      CHP_DescCombo* block);

}  // namespace kv
