// Scrollable windows and scroll-bar fields: a window whose description asks
// for scroll bars has a logical size (its description's client size) and
// shows bars while its client area is smaller, moving its objects itself
// when it is scrolled; scroll-bar fields move their position.
#pragma once

#include <cstdint>

#include "vazovar/fen_forme.h"
#include "win/types.h"

namespace kv {

struct FEN_Contexte;
struct FEN_Objet;

// Clears the guard flag set while scroll bars are adjusted (client start).
void vFEN_InitDefilement();

// Non-zero when the window's description asks for scroll bars.
std::int16_t bFEN_AvecAscenseurs(const FEN_Contexte* window);
// The creation style with WS_HSCROLL and WS_VSCROLL added for such a window.
std::uint32_t lFEN_StyleAscenseurs(const FEN_Contexte* window, std::uint32_t style);
// WM_CREATE of such a window: its logical size taken from the description,
// both bars hidden and its outer size held to the screen.
void vFEN_LimiteTailleEcran(FEN_Contexte* window);
// Every WM_SIZE: the objects back at scroll position 0, then each bar shown
// while the logical size exceeds the client area (at most three passes:
// one bar takes room from the other).
void vFEN_AjusteAscenseurs(FEN_Contexte* window);
// The window's own WM_HSCROLL or WM_VSCROLL: lines of 10 pixels, pages of
// 200; 1 (handled).
std::int16_t nFEN_DefileFenetre(FEN_Contexte* window, fen::UINT message, std::uint16_t code, std::int16_t position);
// Moves every object of the window (not its bars) by (dx, dy): the record's
// position and the windows it owns.
void vFEN_DeplaceObjets(FEN_Contexte* window, std::int16_t dx, std::int16_t dy);
// Scrolls the window just enough to show the object's rectangle whole
// (its top-left corner first when it is larger than the client area).
void vFEN_MontreObjet(FEN_Contexte* window, const FEN_Objet* object);

// An input field without a frame of its own: a one-pixel line of `colour`
// (its background) left of and above its edit window `control`, painted in
// the window that holds the edit and in the field's own frame window.
void vFEN_CadreControle(const FEN_Objet* object, win::HWND control, std::uint32_t colour);

// A scroll-bar field's WM_HSCROLL or WM_VSCROLL (`code` SB_*, `position`
// for the thumb codes): the new position within the range, stored and
// shown; a change the user made runs the modification code at once for a
// field of the immediate kind (no code running), else signals the
// modification. 1 when the position changed.
std::int16_t nFEN_DefileAscenseur(FEN_Objet* field, std::uint16_t code, std::int16_t position);
// A position given by code: moved as the thumb would be, without
// signalling a modification.
std::int16_t nFEN_FixeAscenseur(FEN_Objet* field, std::int16_t position);

}  // namespace kv
