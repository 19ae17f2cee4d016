// The focus and validation machine: one step per move of the focus from
// one control of a window to another. The control left passes its checks
// and runs its exit code, the control reached runs its entry code (or, for
// a click, its click code), each code may move the focus again, and a loop
// guard stops a chain of codes that keeps sending the focus back and forth.
//
// Phases: 0 leave the current control, 1 after its exit code, 2 enter the
// requested control, 3 after its entry or click code, 4 a table's row exit,
// 5 after it, 6 the row change (a file table's through its browse machine,
// at once) and its row entry, 7 after it, 8 validation (the start of kind
// 8), 9 after a validation click.
// A table column left for another row or outside its table runs its exit
// code, then its table's row exit; a table entered runs its entry code, its
// row's entry code, then its column's entry code.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

struct RUN_Etape;

enum : std::int16_t { EVE_FOCUS_NORMAL = 0, EVE_FOCUS_CLIC = 1, EVE_FOCUS_RESTE = 4, EVE_FOCUS_VALIDATION = 8 };

std::int16_t nEVE_PrepareFocus(FEN_Contexte* window, std::int16_t kind, std::int16_t browse, std::int16_t row);
std::int16_t nEVE_LanceFocus(FEN_Contexte* window, std::int16_t kind);
std::int16_t nEVE_MachineFocus(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
// Frees what a focus step keeps (its loop list); its window goes away.
void vEVE_LibereEtapeFocus(RUN_Etape* step);
// Posts a validation (event 22) for the control; flag 1 clears its
// keep-focus bit, 0 sets it.
std::int16_t nEVE_PosteValidation(FEN_Objet* object, std::int16_t flag);
// The field checks: 1 when the check failed (the box was shown).
std::int16_t bEVE_ControleObligatoire(FEN_Objet* object);
std::int16_t bEVE_ControleBornes(FEN_Objet* object);
std::int16_t bEVE_ControleDate(FEN_Objet* object);
// The validation button's walk of a window: the first control that fails
// its checks becomes the requested one; 1 when one was found.
std::int16_t bEVE_ValideChamps(FEN_Contexte* window);
std::int16_t nEVE_FinFocus(FEN_Objet* object, std::int16_t validation);
FEN_Objet* pstRUN_TableDeColonne(FEN_Objet* object);
// Marks the focus as moved by code (window bit FEN_FOCUS_CODE).
void vFEN_MarqueFocusForce(FEN_Contexte* window);

}  // namespace kv
