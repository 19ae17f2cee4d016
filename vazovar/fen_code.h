// Named code and the steps the window functions and host commands share:
// a process name ("window.field..process") split and turned into compiled
// code, the step that runs it, the step that resets every control of a
// window, the timed wait that processes messages, and the time of day.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

// Splits a process name: window part (261 bytes), name (`size` bytes),
// process (4 bytes: its first three letters, empty without one); a leading
// '@' sets `silent`. FALSE when the name does not split.
std::int16_t bFEN_DecoupeTraitement(const char* name, char* window, char* control, std::int16_t size,
                                    char* process, std::int16_t* silent);
// The far address of the code a process name designates, 0 without; a
// failure sets `message` (2107, 2081, 2111 or 2104; 0 when silent or when
// a control has no code for the process). Never reports.
win::FARPTR bEVE_AnalyseTraitement(const char* name, FEN_Contexte** window, FEN_Objet** control,
                                   std::uint16_t* message);
// Prepares the code-run step: 2, or 4 for no code. Mode 0 runs it in the
// target window, 1 goes back to the host afterwards, 2 as 0 without
// changing windows.
// TRUE when the code address is one of the procedures of the module in
// the slot (bindings and timers hold such addresses).
std::int16_t bEVE_CodeDuModule(std::int16_t slot, win::FARPTR code);
std::int16_t nEVE_LanceCode(FEN_Contexte* window, FEN_Objet* control, win::FARPTR code, std::int16_t mode);
std::int16_t nEVE_EtapeCode(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);

// Resets every control of the window (operation 80; `value` 0 clears).
std::int16_t nFEN_LanceRaz(FEN_Contexte* window, std::int16_t value);
std::int16_t nFEN_EtapeRaz(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
// Runs the window's opening again from its controls' initialisation codes,
// its controls reset first when asked.
std::int16_t nFEN_LanceInit(FEN_Contexte* window, std::int16_t reset);
std::int16_t nFEN_EtapeInit(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
// Waits `duration` hundredths of a second while messages are processed;
// the second mode locks the input of the window's controls.
std::int16_t nFEN_LanceAttente(std::int32_t duration, std::int16_t second, std::int16_t variant);
std::int16_t nFEN_EtapeAttente(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
// The time of day in hundredths of a second.
std::int32_t lFEN_HeureCentiemes();

}  // namespace kv
