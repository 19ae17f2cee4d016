// The debugger link: in debug mode the interpreter stops where the stepping
// asks, shows the location in the outside debugger program and obeys its
// command. Both sides talk through one exchange block of shared memory by
// short texts "KEY=value".
#pragma once

#include <cstdint>

namespace kv {

// Client start: not connected. Client end: QUIT sent, the block freed.
std::int16_t bDBG_InitLien();
void vDBG_Quitte();
// Interpreter start: no stepping, no module sent.
std::int16_t bDBG_Reinitialise();
// The stop-request word: non-zero stops at the next instruction run in
// debug mode (1 when a project starts under the debugger).
void vDBG_FixeDemandeArret(std::int16_t value);
std::int16_t nDBG_DemandeArret();
// Hook of the interpreter's loop in debug mode, before the instruction at
// `ip` of the running module.
void vDBG_PointArret(const std::uint8_t* ip);
// Called by the return instructions before the frame goes.
void vDBG_RetourProcedure();
// Shows line `line` of the running module in the debugger and waits for
// its command, copied into `answer` ("G" when it cannot be shown).
void vDBG_EnvoieLigne(std::uint16_t line, char* answer, std::uint16_t length);
// The message loop is idle again: the debugger is told once.
void vDBG_SignaleRepos();

}  // namespace kv
