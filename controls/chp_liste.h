// Lists: the LISTBOX of a list control over its element store.
//
// Every element text lives in the list's element store (controls/lst.h),
// behind an attribute part that holds its colours; the LISTBOX, owner drawn
// with fixed rows, keeps the texts too (for its sorting and its searching
// by typed characters) and holds each element's reference as its item
// data. Colour codes at the start of an element text (ESC "F" colour,
// ESC "T" colour) become the element's whole-row colours and are not kept
// in its text. Elements are drawn cell by cell: their texts are cut at TAB
// characters into the columns laid out from the first element added (a
// cell beginning with the character 4 is right-aligned).
#pragma once

#include <cstdint>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "kv/export.h"
#include "vazovar/fen_forme.h"

namespace kv {

// Option bit of an operation whose value is an index list of nIndice
// 16-bit indices (vCHP_DebutListeIndices).
constexpr std::uint16_t CHP_OPT_INDICES = 0x0040;

FEN_Objet* pstCHP_CreeListe(FEN_Contexte* window, const win::RECT* rect, void* description, const void* frame);
// The store's blocks and the fonts of a list going away.
void vCHP_LibereListe(FEN_Objet* object);
// The field operations of lists: 3 when done, 0 for the codes the common
// handler takes (the display state).
std::int16_t nCHP_ManipListe(FEN_Objet* object, CHP_Operation* op, std::int16_t host);
// An element added (`atEnd`) or inserted before `index`: the new index, or
// -1 when the store or the LISTBOX refused it.
std::int16_t nCHP_InsereElement(FEN_Objet* object, const char* text, std::int16_t index, std::int16_t atEnd);
// An index list in `buffer` (a block's far-addressable memory) for
// operations 21 to 23; lCHP_AjouteIndice adds one (0 when `room` indices
// are there already).
void vCHP_DebutListeIndices(CHP_Operation* op, void* buffer);
std::int16_t lCHP_AjouteIndice(CHP_Operation* op, std::int16_t index, std::int16_t room);
// WM_DRAWITEM of a list's element; 1 when drawn.
std::int16_t nCHP_DessineListe(const void* drawItem);
// The list notifications the window receives (WM_COMMAND): a selection
// changed by the user signals the modification (once the mouse button is
// up), a double click posts the double-click event.
void vCHP_NotifListe(FEN_Contexte* window, FEN_Objet* object, std::uint16_t code);

}  // namespace kv

#if KV_WIN32
KV_EXPORT win::LRESULT lRUN_TraiteListe(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                        win::LPARAM lParam);
#define LRUN_TRAITELISTE lRUN_TraiteListe
#else
KV_EXPORT win::LRESULT LRUN_TRAITELISTE(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                        win::LPARAM lParam);
#endif
