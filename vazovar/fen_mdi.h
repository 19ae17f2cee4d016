// MDI mothers and daughters: a mother is a frame whose client area is an
// MDICLIENT window of the platform; its daughters live inside it. The
// client is subclassed so that it paints the mother's own background, and
// is laid out between the mother's icon bar and message bar.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"
#include "kv/export.h"
#include "vazovar/fen_forme.h"

namespace kv {

constexpr std::int16_t MDI_MERE = 1, MDI_FILLE = 2;
constexpr std::uint16_t MDI_PREMIER_ID = 1000;  // first id of the daughters in the window menu

std::int16_t MDI_bMereMDI(const FEN_Contexte* w);
std::int16_t bMDI_FilleMDI(const FEN_Contexte* w);
// The MDI client of a mother, or the mother's for a daughter; 0 otherwise.
win::HWND hMDI_Client(const FEN_Contexte* w);
// Checks made when a window of MDI kind `kind` is made with `parent` as its
// opener; 1, or a fatal message with `name`.
std::int16_t bMDI_VerifieOuverture(std::int16_t kind, const FEN_Contexte* parent, const char* name);
// A daughter opened modal: message 4312, 0.
std::int16_t bMDI_VerifieDrapeaux(std::int16_t kind, std::uint16_t openFlags, const char* name);
// WM_CREATE of a mother: its MDI client; 1, or message 4311.
std::int16_t bMDI_CreeClient(win::HWND mother, FEN_Contexte* w);
// A daughter's window made by its mother's client, 0 without one.
win::HWND hMDI_CreeFille(const char* cls, FEN_Contexte* daughter, std::int16_t x, std::int16_t y, std::int16_t cx,
                         std::int16_t cy);
// Lays a mother's client out between its bars (every WM_SIZE).
void vMDI_PlaceClient(FEN_Contexte* mother);
// Arrangement by three-letter code (CAS, TIL/MOS, ARR, CLO/FER, MIN/ICO, RES).
void vMDI_Commande(FEN_Contexte* mother, const char* code);
FEN_Contexte* pstMDI_FilleActive(const FEN_Contexte* mother);
// Ctrl+F4 and Ctrl+F6 for a window inside an MDI client; true when taken.
bool bMDI_Accelerateur(fen::MSG* msg);
// Sends a message to every child of an MDI client; 0.
std::int16_t nMDI_EnvoieFilles(win::HWND client, fen::UINT m, fen::WPARAM wp, win::LPARAM l);
// The sub-menu of a window's own bar that lists the daughters (the first
// bar option whose description flag is set), 0 none.
win::HMENU hMDI_MenuFenetres(win::HWND window);
// The mother's frame shows its own menu again, its Window menu listing the
// daughters.
void vMDI_MenuPropre(FEN_Contexte* mother);
// A window's bar built: a mother's frame shows it, and so does the frame of
// the active daughter's mother.
void vMDI_SuitMenu(FEN_Contexte* w);
// WM_MDIACTIVATE (either runtime's form): the frame's menu follows the
// active daughter (its own, or the mother's without one); the activation
// bookkeeping of a daughter with the other window of the change.
void vMDI_Activation(win::HWND h, FEN_Contexte* w, fen::WPARAM wp, win::LPARAM l);
// WM_DESTROY of a daughter: the last one gives the mother its menu back.
void vMDI_Detruite(FEN_Contexte* w);
// A daughter's palette (hIMG_PaletteFenetre) realised in its window, in the
// foreground for WM_QUERYNEWPALETTE, else in the background; the window
// holding the picture is redrawn when colours changed. The count.
std::int16_t nMDI_RealisePalette(win::HWND h, const FEN_Contexte* w, fen::UINT m);
// WM_QUERYNEWPALETTE and WM_PALETTECHANGED by MDI kind: a mother asks its
// active daughter and passes changes on to every daughter, a daughter
// realises its own palette, a plain window the palette of its pictures.
// True when answered (in *out); false for default processing.
bool bMDI_Palette(win::HWND h, const FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l, win::LRESULT* out);
// Default processing by MDI kind.
win::LRESULT lMDI_Defaut(win::HWND h, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l);

}  // namespace kv

#if KV_WIN32
KV_EXPORT win::LRESULT lMDI_TraiteClient(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                         win::LPARAM lParam);
#define WNDMDICLIENT lMDI_TraiteClient
#else
KV_EXPORT win::LRESULT WNDMDICLIENT(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam, win::LPARAM lParam);
#endif
