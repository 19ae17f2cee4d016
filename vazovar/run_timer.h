// The management timer (id 10, every 100 ms: closes the active box after a
// delay Sarbo code set, suspended while a menu is open) and the language
// timers (procedures Sarbo code runs every so many milliseconds, a ring of
// RUN_TimerCode records behind a head record, run as steps by the message
// loop).
#pragma once

#include <cstdint>

#include "kv/export.h"
#include "kv/lien.h"
#include "vazovar/fen.h"

namespace kv {

struct RUN_Etape;

#pragma pack(push, 1)
struct RUN_TimerCode {
  std::int16_t nNumero;            // from 1
  std::int16_t nValeur;            // fourth value given by the code, -1 none
  std::uint32_t dwPeriode;         // milliseconds
  win::FARPTR lpCode;              // code address of the procedure
  Lien<FEN_Contexte> pFenetre;     // window in which it runs
  std::uint8_t cEtat;              // 0 waiting, 1 due, 2 its code runs
  std::uint8_t bRetire;            // 1: to be removed
  std::uint32_t dwDernier;         // time of the last firing
  Lien<RUN_TimerCode> pSuivant;    // ring through the head record
  Lien<RUN_TimerCode> pPrecedent;
};
#pragma pack(pop)

// The window layer's start and end of the timer ring.
std::int16_t bRUN_InitTimers();
void vRUN_LibereTimers();
// Management timer.
void vRUN_LanceTimerGestion(std::int16_t plainBox);
void vRUN_ArreteTimerGestion();
void vRUN_FixeFermetureAuto(std::int16_t on, std::uint32_t delay);
// Language timers.
std::int16_t nRUN_AjouteTimer(const RUN_TimerCode* record);
std::int16_t bRUN_RetireTimer(RUN_TimerCode* record);
std::int16_t nRUN_FinTimer(std::int16_t number);
RUN_TimerCode* pstRUN_TimerCourant();
std::int16_t bRUN_TimersEchus();
// TRUE while the ring holds a timer (the message loop then polls).
std::int16_t bRUN_TimersEnAttente();
void vRUN_RetireTimersFenetre(const FEN_Contexte* window);
// Ends the timers running procedures of the module in the slot (before the
// module is unloaded); one whose code runs now is removed once it returns.
void vRUN_FinTimersModule(std::int16_t slot);
std::int16_t nRUN_PrepareTimers(FEN_Contexte* window);
std::int16_t nRUN_EtapeTimers(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);

}  // namespace kv

#if KV_WIN32
KV_EXPORT void WndGereTimer(win::HWND hwnd, std::uint32_t message, std::uintptr_t id, win::DWORD time);
#else
KV_EXPORT void WNDGERETIMER(win::HWND hwnd, win::UINT message, win::UINT id, win::DWORD time);
#endif
