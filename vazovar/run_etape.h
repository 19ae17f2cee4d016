// The step machine: every long operation of the window engine (opening and
// closing windows, message loops, focus moves, event code, timed waits, the
// host's commands) is a step on the step stack of a window record; one
// driver runs the top step of the current window until a step suspends,
// hands control back to the host program, or no step is left.
//
// A step function is called again and again with its step record, keeps its
// state in the record's phase and parameters, and answers a code:
//
//   0  not allowed: fatal 3771, which ends the client and the driver
//   1  suspend: the step goes back on the current window, marked pending;
//      the driver returns 1
//   2  run the prepared step (the current one is pushed back under it)
//   3  finished: the step below is called with 0
//   4  finished in error: the step below is called with 4
//   5  call the same step again with 5
//   6  finished: the step below is called with 6
//   7  finished, back to the host program (the steps below stay for the
//      host's next ECRA,SAI); the driver returns 7
//   8  unwind: as 2, the current step being dropped
//   9+ call the same step again with that code
//
// A step with return state 3 goes on, when it finishes, with its return
// window when that window is still registered.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kv/lien.h"
#include "vazovar/fen.h"

namespace kv {

struct RUN_Etape;
// A step function: the window on whose stack it runs, its record, the code
// of the previous step; answers the next code.
using RUN_FonctionEtape = std::int16_t (*)(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);

constexpr int RUN_PARAMETRES = 16;

#pragma pack(push, 1)
struct RUN_Etape {
  RUN_FonctionEtape pfn;            // the step function (a native entry); null: a barrier
  std::int16_t nRetour;             // 0 normally; 3: go on with wFenetreRetour when finished
  std::int16_t nPhase;              // the step's own state
  std::uint8_t parametres[RUN_PARAMETRES];  // the step's own data, copied at preparation
  Lien<FEN_Contexte> pFenetreRetour;        // with nRetour 3
};
#pragma pack(pop)
static_assert(sizeof(RUN_Etape) == 32);

constexpr std::int16_t RUN_CAP_INITIALE = 20;

// Fills the prepared step (function, phase, parameters copied, return state
// 0; its return window is kept); answers 2, or 4 after the fatal 3769 for
// more than 16 bytes of parameters.
std::int16_t nRUN_PrepareEtape(RUN_FonctionEtape fn, std::int16_t phase, const void* params,
                               std::uint16_t size);
void vRUN_EtapeRetour(FEN_Contexte* window, std::int16_t state);
// The prepared step (its parameters are the callers' to read back).
RUN_Etape* pstRUN_EtapePreparee();
std::int16_t bRUN_EmpileEtape(FEN_Contexte* window, const RUN_Etape* step);
std::int16_t bRUN_EmpileEtapePreparee(FEN_Contexte* window);
std::int16_t bRUN_EmpileBarriere(FEN_Contexte* window);
std::int16_t bRUN_DepileEtape(FEN_Contexte* window, RUN_Etape* out, std::int16_t caller);
// The driver: runs the steps of the current window; answers the last code.
std::int16_t nRUN_ExecutePile();
// Runs a step prepared by the caller (code 2) at once on a window, above a
// barrier, and comes back; TRUE unless the run ended with 4.
std::int16_t bRUN_ExecuteEtape(FEN_Contexte* window, std::int16_t code, std::int16_t direct);
void vRUN_MarqueEtapeEnAttente(FEN_Contexte* window, std::int16_t on);
std::int16_t bRUN_EtapeEnAttente(const FEN_Contexte* window);
FEN_Contexte* pstRUN_FenetreEtape();
void vRUN_RazFenetreEtape();
std::int16_t bRUN_PileVide(const FEN_Contexte* window);
// Frees a window's steps (its record is being destroyed).
void vRUN_LibereEtapes(FEN_Contexte* window);
// Makes a window's step stack (capacity 20); FALSE without memory.
std::int16_t bRUN_InitEtapes(FEN_Contexte* window);
// The parameter block of a step read as, and written from, a record of the
// step's own (at most 16 bytes).
template <class T>
T stRUN_Parametres(const RUN_Etape* step) {
  static_assert(sizeof(T) <= RUN_PARAMETRES && std::is_trivially_copyable_v<T>);
  T out;
  std::memcpy(&out, step->parametres, sizeof out);
  return out;
}
template <class T>
void vRUN_FixeParametres(RUN_Etape* step, const T& value) {
  static_assert(sizeof(T) <= RUN_PARAMETRES && std::is_trivially_copyable_v<T>);
  std::memcpy(step->parametres, &value, sizeof value);
}

}  // namespace kv
