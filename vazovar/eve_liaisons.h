// Sarbo event bindings: a Windows message bound to a procedure of the
// program, for a control, a window, every control of a window, every window
// or every control, and the identifier tables that number bindings, menu
// commands and image timers.
//
// Every window procedure of the runtime offers each message twice, before
// and after its own processing:
//
//   if (bEVE_ExisteEvenement(record, level, msg, 0) &&
//       bEVE_AppelleEvenement(name, hwnd, msg, wParam, lParam))
//     return lEVE_ValeurRetour();
//
// The lists themselves (sorted, in place for two bindings, in a block
// beyond), the identifier tables and the _EVE variables come with the
// bindings' own module; until then no binding exists, so every offer
// answers "none" and a window record's holders stay empty.
#pragma once

#include <cstdint>

#include "kv/lien.h"
#include "win/types.h"

namespace kv {

struct FEN_Contexte;
struct FEN_Objet;

#pragma pack(push, 1)
// EVE_Liaison, one binding (16 bytes).
struct EVE_Liaison {
  std::uint16_t wMessage;        // message number, the sort key; 0 any message
  std::uint16_t wIdentifiant;    // binding identifier (binding table)
  win::FARPTR lpCode;            // code address of the bound procedure
  Lien<FEN_Contexte> pFenetre;   // window in whose context it runs
  Lien<FEN_Objet> pObjet;        // control handed to its run, or 0
};
// A list: two bindings in place, a block of them beyond two.
struct EVE_ListeLiaisons {
  std::uint16_t wNombre;         // bindings in the list
  EVE_Liaison stEnPlace[2];      // the first two (not read once a block holds them)
  win::FARPTR lpBloc;            // block of wNombre bindings once above 2
};
// A holder: the "before" list (mode 0) and the "after" list.
struct EVE_Liaisons {
  EVE_ListeLiaisons stAvant;     // offered before the runtime's own processing
  EVE_ListeLiaisons stApres;     // offered after it
};
#pragma pack(pop)
static_assert(sizeof(EVE_Liaison) == 16 && sizeof(EVE_ListeLiaisons) == 38 && sizeof(EVE_Liaisons) == 76);

// Target flags of a binding's identifier row.
constexpr std::uint16_t EVE_CIBLE_OBJET = 0x01;
constexpr std::uint16_t EVE_CIBLE_FENETRE = 0x02;
constexpr std::uint16_t EVE_CIBLE_AVANT = 0x04;
constexpr std::uint16_t EVE_CIBLE_TOUTES_FENETRES = 0x10;
constexpr std::uint16_t EVE_CIBLE_TOUS_OBJETS = 0x20;
constexpr std::uint16_t EVE_CIBLE_OBJETS_FENETRE = 0x40;

// 1 when a binding applies to the message for this pass (after = 0 before
// the runtime's processing, 1 after); `record` is a window record when
// `fenetre` is 1, else a control record.
std::int16_t bEVE_ExisteEvenement(const void* record, std::int16_t fenetre, win::UINT message,
                                  std::int16_t after);
// Runs the binding the last successful bEVE_ExisteEvenement found; 1 when
// the procedure set a return value.
std::int16_t bEVE_AppelleEvenement(const char* name, win::HWND hwnd, win::UINT message,
                                   std::uint32_t wParam, win::LPARAM lParam);
// The return value of the last bound procedure, as a number.
std::int32_t lEVE_ValeurRetour();
// Releases a holder's bindings (a control or a window goes away).
void vEVE_LibereLiaisons(EVE_Liaisons* holder);
// Removes the client holders' bindings that run in the window or for the
// control.
void vEVE_RetireLiaisonsDe(const FEN_Contexte* window, const FEN_Objet* control);
// Client start and end.
void vEVE_InitLiaisons();
void vEVE_FinLiaisons();

}  // namespace kv
