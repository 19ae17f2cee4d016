// Combo columns of tables: a column whose cells hold element numbers of
// the column's own drop-down list. The list is a LISTBOX of the window,
// owner-drawn, its texts in the column's element store (as a combo box
// keeps them), hidden until the current cell's drop-down is opened by a
// click on the cell or Alt+Down; a click or Enter in it writes the chosen
// element's number into the cell, Escape closes it unchanged. The cells
// show the element's text, with a drop-down button on the current row
// (combo flag 0x0100) or on every row (0x0200) in cell mode; flag 0x0400
// keeps the drop-down shut.
#pragma once

#include <cstdint>

#include "controls/chp_elements.h"
#include "controls/tab_dessin.h"
#include "kv/export.h"
#include "vazovar/fen_forme.h"
#include "win/types.h"

namespace kv {

struct CHP_Operation;
struct FEN_Contexte;
struct FEN_Objet;

FEN_Objet* pstTAB_CreeColonneCombo(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
bool bTAB_EstColonneCombo(const FEN_Objet* column);
// The colours of the open list: those of the current row's cell.
TAB_CouleursCellule stTAB_CouleursListeCombo(const FEN_Objet* column);
// The column's list, font and row height taken from its table once laid out.
void vTAB_PrepareListeCombo(FEN_Objet* column, win::HFONT font, std::int16_t rowHeight);
// The text a combo cell holding `value` shows (empty beyond the list).
void vTAB_TexteCombo(const FEN_Objet* table, const FEN_Objet* column, const char* value, char* out, std::uint16_t size);
// The sort's text of a combo cell (controls/tab_tri.h's TAB_TexteCombo,
// the table's record as context): the element its number names.
const char* pszTAB_TexteTriCombo(void* table, win::FARPTR column, std::int32_t number, char* buffer);
// Whether the cell of a row shows the drop-down button, and the button.
bool bTAB_BoutonCombo(const FEN_Objet* column, bool currentRow, std::int16_t cellWidth);
void vTAB_DessineBoutonCombo(win::HDC dc, const win::RECT& cell);
constexpr std::int16_t TAB_LARGEUR_BOUTON_COMBO = 17;
// The current cell's drop-down opened or closed; an open one closed.
void vTAB_BasculeListeCombo(FEN_Objet* table);
void vTAB_FermeListeCombo(FEN_Objet* table);
bool bTAB_ListeComboOuverte(const FEN_Objet* table);
// The notifications of a combo column's list (WM_COMMAND): a selection
// moved by the keys writes its number into the current cell at once (the
// list's release or Enter closes it).
void vTAB_NotifListeCombo(FEN_Objet* column, std::uint16_t code);
std::int16_t nTAB_ManipColonneCombo(FEN_Objet* column, CHP_Operation* op, std::int16_t host);

}  // namespace kv

#if KV_WIN32
KV_EXPORT win::LRESULT lRUN_TraiteCbnTable(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                           win::LPARAM lParam);
#define LRUN_TRAITECBNTABLE lRUN_TraiteCbnTable
#else
KV_EXPORT win::LRESULT LRUN_TRAITECBNTABLE(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                           win::LPARAM lParam);
#endif
