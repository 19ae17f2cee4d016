// Tabs of the older kind: panes (object type 22, O_ONGLET) named
// "_ONGLET" and their number, each the owner of the controls of its page
// (its member ring). A pane's controls are made when it is first shown
// (window loading makes those of pages 0 and 1); showing a pane hides the
// other panes of the window and their controls.
#pragma once

#include <cstdint>

namespace kv {

struct FEN_Contexte;
struct FEN_Objet;

constexpr std::int16_t ONG_MAX_VOLETS = 20;

// The pane object of that name in the window, made (invisible, its member
// ring holding only itself) when there is none yet; null when memory is
// short.
FEN_Objet* pstONG_Volet(FEN_Contexte* window, const char* name);
// A pane going: its members outlive it while the window is destroyed.
void vONG_LibereVolet(FEN_Objet* pane);
// A display state applied to a pane: shown (0), the window's other shown
// panes are hidden first; its members take it (invisible, or their own
// bits). 0 for an object of another type.
std::int16_t nONG_ChangeOngletAncien(FEN_Objet* pane, std::uint8_t state);
std::int16_t nONG_EtatMembres(FEN_Objet* pane, std::uint8_t state);
// The application gives pane `number` (1 to 20) of the window a state: the
// step that makes its controls the first time (message 4021 when the page
// has none), runs their initialisation code and applies the state is
// prepared (2); with `host` it ends back at the host program. A number
// outside 1..20 is a run-time error (4053) and changes nothing (3).
std::int16_t nONG_LanceChangement(FEN_Contexte* window, std::int16_t number, std::uint8_t state, std::int16_t host);

}  // namespace kv
