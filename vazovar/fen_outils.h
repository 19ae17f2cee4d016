// Window tool helpers: the hourglass, the free space of the system's heaps,
// the runtime's folder, the message bar's place, the selection wrappers of
// edit controls, the message boxes of the window functions with their
// pending title, and the help texts of controls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vazovar/fen.h"
#include "win/types.h"

namespace kv {

// A client's start: no hourglass level, no pending title, no stop code.
void vFEN_InitOutils();
// Hourglass: one level more (the wait cursor, the active runtime window
// capturing the mouse on the first level), one level less, every level.
std::int16_t nFEN_Sablier();
std::int16_t nFEN_FinSablier();
std::int16_t nFEN_AnnuleSablier();
std::int16_t nFEN_NiveauSablier();

// Free space of the USER (low word) and GDI (high word) heaps.
std::uint32_t dwFEN_TasLibres();
// What GetWinFlags answers: 0x7000 for the systems of the new look.
std::uint32_t dwFEN_GetWinFlags();
// The free system resources in bytes: the lower of the USER and GDI heaps'
// free space, which the windows, menus and drawing objects in use take
// (the runtime's own data lives in global blocks, so its local heap never
// fills). Window loading stops making controls below 3,000.
std::uint16_t nFEN_RessourcesLibres();
// The length of a module's folder (up to its last backslash) in `out`.
std::int16_t nFEN_RepertoireModule(const char* module, char* out, std::uint16_t size);
void vFEN_PlaceBarreMessage(FEN_Contexte* window);
std::int16_t nSTY_HauteurZone(std::int16_t lineHeight);

// Selection of an edit control or of a combo box's edit part.
std::int32_t lRUN_LitSelection(win::HWND hwnd, std::int16_t combo);
std::int32_t lRUN_FixeSelection(win::HWND hwnd, std::int16_t combo, std::int16_t start, std::int16_t end);
std::int32_t lRUN_SelectionTotale(win::HWND hwnd, std::int16_t combo);

// Drawing wrappers (the Win32 build has their Ex forms): the previous point
// or size packed as y (height) high and x (width) low.
std::int32_t lGDI_DeplaceVers(win::HDC dc, int x, int y);
std::int32_t lGDI_OrigineVue(win::HDC dc, int x, int y);
std::int32_t lGDI_EtendueVue(win::HDC dc, int x, int y);
std::int32_t lGDI_EtendueFenetre(win::HDC dc, int x, int y);
void vGDI_OrigineFenetre(win::HDC dc, int x, int y);
std::int32_t lGDI_LitOrigineFenetre(win::HDC dc);
// A metafile over the global block the bits start (the block becomes the
// metafile); 0 when they start no block or make no metafile.
win::HMETAFILE hGDI_MetaFichier(const void* bits);
// A scroll bar's page: only systems with proportional scroll boxes set it.
void vFEN_FixePageAscenseur(win::HWND window, int bar, int page, win::BOOL redraw);

// Boxes with the pending title (consumed by the next box): information,
// error, yes/no (TRUE for yes), yes/no/cancel (1, 0, 2).
std::int16_t nFEN_Info(const char* text);
std::int16_t nFEN_Erreur(const char* text);
std::int16_t bFEN_OuiNon(const char* text, std::int16_t secondDefault);
std::int16_t nFEN_Confirmer(const char* text, std::int16_t mode);
void vFEN_FixeTitreBoite(const char* title);
void vFEN_RazTitreBoite();
// The pending title into `out` (emptied), 0 when there is none.
std::int16_t bFEN_PrendTitreBoite(char* out, std::size_t size);
// The next box's title: the pending one, else `title` when not empty, else
// the current window's caption, else the product's name.
void vFEN_TitreBoite(char* out, std::size_t size, const char* title);
// An information box titled `title` unless a title is pending.
std::int16_t nFEN_InfoTitre(const char* text, const char* title);

// A control's message-bar help, shown when it takes the focus (its help
// box: fen_aide.h).
void vFEN_AfficheAideChamp(FEN_Objet* object);

// The stop code of a client's step machine (9: an abrupt stop asked by the
// client program, a stop request of the debugger in test mode).
void vFEN_FixeCodeArret(std::int16_t code);
std::int16_t nFEN_CodeArret();

}  // namespace kv
