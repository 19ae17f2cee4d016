// Combo boxes: a COMBOBOX over its caption's STATIC, owner-drawn, its
// elements' texts in the element store of its description (each element's
// reference is the Windows list's item data). A drop-down list (flag
// CHP_COMBO_LISTE) shows the selected element on its face; a drop-down
// combo has an edit part (the record's second window, flag
// OBJ_COMBO_SAISIE), subclassed by LRUN_TRAITEEDITCOMBO; a simple one
// always shows its list.
//
// A choice made by the user (a click in the list, a key) signals the
// combo's modification once, when the selection differs from the one last
// made known; typing in the edit part signals it too. Choices made by code
// signal nothing.
#pragma once

#include <cstdint>

#include "controls/chp_elements.h"
#include "win/types.h"

namespace kv {

struct FEN_Contexte;
struct FEN_Objet;

FEN_Objet* pstCHP_CreeCombo(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
// The drop-down as high as its elements need, within its configured rows
// (at least one): the combo window resized when the row count changes.
std::int32_t lCHP_AjusteHauteurCombo(win::HWND combo, FEN_Objet* object);
// The initial elements copied behind the caption, in the record's block
// (which may move); false, the record destroyed, when it cannot grow.
bool bCHP_CopieContenuCombo(FEN_Contexte* window, FEN_Objet** object);
// The elements of a combo, for the element routines.
CHP_Elements stCHP_ElementsCombo(FEN_Objet* object);
// The element the Windows list has selected (-1 none).
std::int16_t nCHP_SelectionCombo(const FEN_Objet* object);
// A text put in the edit part by the runtime (no modification signalled).
void vCHP_TexteEditCombo(FEN_Objet* object, const char* text);
// The selection shown and made known without a modification (by code);
// -1 none.
void vCHP_SelectionneCombo(FEN_Objet* object, std::int16_t index);
// WM_DRAWITEM of a combo's element or face: 1 when drawn.
std::int16_t nCHP_DessineElementCombo(const void* drawItem);
// WM_COMMAND notifications (CBN_*) of a combo: 1 when handled.
std::int16_t nCHP_NotifCombo(FEN_Contexte* window, FEN_Objet* object, std::uint16_t notification);
// The open drop-downs of a window's combo boxes closed (a window closed, a
// press on its frame, a menu browsed).
void vCHP_FermeListesCombos(FEN_Contexte* window);
// What the combo holds, released with it (its store).
void vCHP_LibereCombo(FEN_Objet* object);

}  // namespace kv
