// Window-engine services that the DDE, DDEML and VBX statements call, in the
// least form they need until the window engine's steps, events, window
// map and window loading are built (see docs/architecture.md, "Waiting for
// their issue"). Names and arguments are those of the window engine.
#pragma once

#include <cstdint>

#include "vazovar/fen_attente.h"
#include "win/types.h"

namespace kv {

// --- steps ---
struct RUN_Etape;
// A step function: the window on whose stack it runs, its record, the code
// the previous step answered; it answers 0 to be called again, 3 when done,
// 4 on failure.
using RUN_FonctionEtape = std::int16_t (*)(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
constexpr int RUN_PARAMETRES = 16;
#pragma pack(push, 1)
struct RUN_Etape {
  RUN_FonctionEtape pfn;
  std::int16_t nRetour;
  std::int16_t nPhase;
  std::uint8_t parametres[RUN_PARAMETRES];
  FEN_Contexte* pFenetreRetour;
};
#pragma pack(pop)

// Prepares the step that the driver runs once the built-in call in
// progress has returned (its status word set to 2): at most 16 bytes of
// parameters, copied. Answers 2, or 4 for more than 16 bytes.
std::int16_t nRUN_PrepareEtape(RUN_FonctionEtape fn, std::int16_t phase, const void* params, std::uint16_t size);
// The current window's message loop, once, without waiting.
std::int16_t bRUN_BoucleMessages();

// --- code ---
// Resolves a procedure reference ("window.field..process", or a process of
// the current window); here: the name of a procedure of the project. TRUE
// with the window (none here) and the procedure; else FALSE with the
// message id (2104: no such procedure).
std::int16_t bEVE_AnalyseTraitement(const char* reference, FEN_Contexte** window, void** process,
                                    std::uint16_t* message);
// Runs a procedure in its window at once, with every step its statements
// prepare, and comes back when it has ended; 3 when it ended normally, 4
// after a run-time error.
std::int16_t nEVE_LanceProcedure(FEN_Contexte* window, std::int16_t zero, void* process);
// Marks the current window so that the next focus change does not
// validate its fields (no window here).
std::int16_t nFEN_SansValidationDDE();

// --- the window-handle map ---
std::int16_t bFEN_AjouteHandle(win::HWND hwnd, win::SEL segment, const void* record);
std::int16_t bFEN_RetireHandle(win::HWND hwnd);
// Makes the client data segment recorded for the handle current and
// answers its record; null when the handle is not in the map.
void* pstFEN_RecordDeHandle(win::HWND hwnd);

// --- controls by name ---
// The window handle of a control by its name (upper case); 0 after message
// 2085 for a name unknown.
win::HWND hFEN_HandleDeNom(const char* name);
// Until window loading makes VBX controls: the window handle of a control
// name, entered by the program that made the control (0: forgotten).
void vFEN_NommeObjetAttente(const char* name, win::HWND hwnd);

}  // namespace kv
