// The drawing and selection wrappers of the window engine in the Win32
// build, where the 16-bit calls they stand for have Ex forms, and the
// proportional scroll boxes, which only a system with SetScrollInfo draws.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

// A text's extent; a length of 65,535 means the whole text; both 0 when
// the text cannot be measured.
void vGDI_TailleTexte(win::HDC dc, const char* text, std::uint16_t length, std::int16_t* width, std::int16_t* height);
// The previous point or size, packed as y (height) high and x (width) low;
// 0 when the call fails.
std::int32_t lGDI_DeplaceVers(win::HDC dc, int x, int y);
std::int32_t lGDI_OrigineVue(win::HDC dc, int x, int y);
std::int32_t lGDI_EtendueVue(win::HDC dc, int x, int y);
std::int32_t lGDI_EtendueFenetre(win::HDC dc, int x, int y);
void vGDI_OrigineFenetre(win::HDC dc, int x, int y);
std::int32_t lGDI_LitOrigineFenetre(win::HDC dc);
// A metafile over bits held in a global block (its whole size); 0 when the
// bits lie in no block or make no metafile.
win::HMETAFILE hGDI_MetaFichier(const void* bits);

// The selection of an edit control, or of a combo box's edit part.
std::int32_t lRUN_LitSelection(win::HWND control, std::int16_t combo);
std::int32_t lRUN_FixeSelection(win::HWND control, std::int16_t combo, std::int16_t start, std::int16_t end);
std::int32_t lRUN_SelectionTotale(win::HWND control, std::int16_t combo);

// The scroll-information entry, bound at the window layer's start and
// freed at its end; without it the page of a bar is not set.
std::int16_t bFEN_LieInfoAscenseur();
void vFEN_DelieInfoAscenseur();
void vFEN_FixePageAscenseur(win::HWND window, int bar, int page, win::BOOL redraw);

}  // namespace kv
