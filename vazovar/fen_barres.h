// Message bars, icon bars and groups of icons of a window: their class procedures and
// painting, the texts of a message bar's panes, the progress gauge drawn in
// it, and their places along the client area's edges. The records and the
// creators are controls/chp_barres.h; the window's bars are its lists of
// bars with their current indices (FEN_Contexte).
#pragma once

#include <cstdint>

#include "kv/export.h"
#include "vazovar/fen.h"
#include "vazovar/fen_forme.h"

namespace kv {

// The current message bar and icon bar of a window, null without one.
FEN_Objet* pstFEN_BarreCourante(const FEN_Contexte* window);
FEN_Objet* pstFEN_BarIconeCourante(const FEN_Contexte* window);
// The message bar of index `bar`, null outside the window's bars.
FEN_Objet* pstFEN_BarreMessage(const FEN_Contexte* window, std::int16_t bar);

// Every WM_SIZE that is not a minimise: the current message bar along the
// bottom, one pixel beyond the left, right and bottom edges, its panes laid
// out again; the current icon bar as wide as the client area plus two.
void vFEN_PlaceBarres(FEN_Contexte* window);
// After the controls are made: the push buttons lying over the current icon
// bar become its children (they stay controls of the window).
void vFEN_AdopteBoutonsBarIcone(FEN_Contexte* window);

// WM_MENUSELECT: the help text of the menu option (of the window's menu or
// of its active daughter's, which its frame shows) in message bar 0.
void vFEN_AideMenu(FEN_Contexte* window, std::uint16_t item, std::uint16_t flags);
// The text of pane `pane` of the window's current message bar (empty when
// null); the bar redrawn. 0 without bar or outside its panes.
std::int16_t nFEN_TexteVolet(FEN_Contexte* window, std::int16_t pane, const char* text);

// Draws the gauge into its rectangle on `dc`: the part done on the first
// colour with the text in the second, the rest the other way round.
void vGDI_DessineJauge(win::HDC dc, const FEN_Jauge* gauge);
// The gauge's rectangle in a message bar (inside its first pane).
void vFEN_RectJauge(const FEN_Objet* bar, win::RECT* out);

}  // namespace kv

#if KV_WIN32
KV_EXPORT win::LRESULT lRUN_TraiteBarMess(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                          win::LPARAM lParam);
KV_EXPORT win::LRESULT lRUN_TraiteBarIcon(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                          win::LPARAM lParam);
KV_EXPORT win::LRESULT lRUN_TraiteGroupIcon(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                            win::LPARAM lParam);
#define LRUN_TRAITEBARMESS lRUN_TraiteBarMess
#define LRUN_TRAITEBARICON lRUN_TraiteBarIcon
#define LRUN_TRAITEGROUPICON lRUN_TraiteGroupIcon
#else
KV_EXPORT win::LRESULT LRUN_TRAITEBARMESS(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                          win::LPARAM lParam);
KV_EXPORT win::LRESULT LRUN_TRAITEBARICON(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                          win::LPARAM lParam);
KV_EXPORT win::LRESULT LRUN_TRAITEGROUPICON(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                            win::LPARAM lParam);
#endif
