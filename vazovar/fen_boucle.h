// The message-loop step and the window layer's start and end.
//
// There is no message loop outside the step machine: the loop is a step on
// a window's stack that first hands the runtime's own events to the event
// step, then waits for or polls Windows messages and runs the language
// timers. Mode bits: 0x01 one pass, 0x02 the host's input loop (an end asked
// by an event returns to the host), 0x04 take runtime events, 0x10 not the
// activation events, 0x20 no language timers.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"
#include "win/types.h"

namespace kv {

struct RUN_Etape;

constexpr std::uint16_t FEN_BOUCLE_UNE_PASSE = 0x01, FEN_BOUCLE_HOTE = 0x02, FEN_BOUCLE_EVENEMENTS = 0x04;
constexpr std::uint16_t FEN_BOUCLE_SANS_ACTIVATION = 0x10, FEN_BOUCLE_SANS_TIMERS = 0x20;

// The file and message layers and the window layer of a client (the result
// length is kept for the results of the host commands).
std::int16_t bFEN_Initialise(win::HINSTANCE task, std::uint16_t resultMax);
std::int16_t bFEN_InitCouche(win::HINSTANCE task);
std::int16_t bFEN_Termine(std::int16_t postQuit);
std::int16_t bFEN_LibereCouche();
void vFEN_FixeResolution(std::int16_t x, std::int16_t y);

std::int16_t nFEN_PrepareBoucle(std::uint16_t mode, std::uint16_t poll);
std::int16_t nFEN_BoucleMessages(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
// One pass of the current window's message loop without waiting, its input
// swallowed (DDE, printing and OLE waits); without a current window the
// waiting messages are dispatched and 0 answered.
std::int16_t bRUN_BoucleMessages();
// In test mode, a stop request of 9 (cleared) ends the loop.
std::int16_t bFEN_EchapTest();
// The look of Windows 95 and NT (GetWinFlags 0x7000, version 3.95 or above).
std::int16_t bFEN_Version4();
std::uint16_t wFEN_LongueurResultat();

}  // namespace kv
