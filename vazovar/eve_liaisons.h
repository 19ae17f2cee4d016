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
// Lists are sorted by message (the newest binding of a message first), two
// bindings in place and a block beyond two. Every binding has a row
// {identifier, target window handle, target flags} in the client's binding
// table, which names the holder again; removing the row removes the
// binding. The bound procedure reads the message through the _EVE
// variables and answers through _EVE.RETOUR.
#pragma once

#include <cstdint>

#include "kv/lien.h"
#include "win/types.h"

namespace kv {

struct FEN_Contexte;
struct FEN_Objet;
struct WR_RefVariable;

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

// An identifier table: rows {identifier, first value, second value} sorted
// by identifier (unsigned), handed out from base + 1. A table of kind 1
// keeps both values and calls its callback for every row it removes.
using EVE_RappelIdentifiant = void (*)(std::uint16_t id, std::uint16_t first, std::uint16_t second);
struct EVE_TableIdentifiants {
  win::FARPTR lpLignes;          // rows of 3 words
  std::uint16_t wGenre;          // 1: values kept, callback on removal
  std::uint16_t wCapacite;
  std::uint16_t wNombre;
  std::uint16_t wBase;
  EVE_RappelIdentifiant pfnRappel;
};
// A binding to add: its list (after), its identifier row's two values and
// the holder.
struct EVE_DemandeLiaison {
  std::int16_t bApres;
  win::HWND hCible;              // the target's window handle
  std::uint16_t wCible;          // EVE_CIBLE_* flags
  EVE_Liaisons* pHolder;
  EVE_Liaison stLiaison;
};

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
// Removes, from every holder, the bindings to procedures of the module in
// the slot (before the module is unloaded).
void vEVE_RetireLiaisonsModule(std::int16_t slot);
// Adds a binding (its identifier row first); 0 when the list or the table
// cannot grow. The global form adds to the client's holder for every window
// (everyWindow 1) or for every control.
std::int16_t bEVE_AjouteLiaison(const EVE_DemandeLiaison* request);
std::int16_t bEVE_AjouteLiaisonGlobale(std::int16_t everyWindow, const EVE_DemandeLiaison* request);
// Removes the bindings bearing the identifier from the list that (window
// handle, target flags) names (the binding table's callback).
void vEVE_RetireLiaisonsId(std::uint16_t id, std::uint16_t hwnd, std::uint16_t flags);
// Ends a binding by its identifier: 1 when rows were removed.
std::int16_t nEVE_FinLiaison(std::uint16_t id);
// Bindings held by the lists of every client; 0 answers every offer.
std::uint32_t nEVE_NbLiaisons();
EVE_TableIdentifiants* pstEVE_TableLiaisons();
EVE_TableIdentifiants* pstEVE_TableIdentifiants();
std::uint16_t nEVE_IdentifiantLibre(const EVE_TableIdentifiants* table);
std::int16_t bEVE_AjouteIdentifiant(EVE_TableIdentifiants* table, std::uint16_t id, std::uint16_t first,
                                    std::uint16_t second);
std::int16_t bEVE_RetireIdentifiant(EVE_TableIdentifiants* table, std::uint16_t id);
std::int16_t bEVE_InitIdentifiants(EVE_TableIdentifiants* table, EVE_RappelIdentifiant callback,
                                   std::uint16_t kind, std::uint16_t base, std::uint16_t capacity);
std::int16_t bEVE_LibereIdentifiants(EVE_TableIdentifiants* table);
// The descriptor of an event variable ("_EVE", "RETOUR"): 0, or 4025 for an
// unknown group or name.
std::int16_t nEVE_ChercheMessage(const char* group, const char* name, WR_RefVariable* out);
// Client start and end.
void vEVE_InitLiaisons();
void vEVE_FinLiaisons();

}  // namespace kv
