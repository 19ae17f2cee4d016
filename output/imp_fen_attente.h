// Window-engine services that printing needs, in the least form it needs
// until the window engine is built (see docs/architecture.md, "Waiting for
// their issue"): the shared window-handle map, the message-loop step and
// the instance under which the runtime registers its classes.
#pragma once

#include <cstdint>

#include "vazovar/fen_attente.h"
#include "win/types.h"

namespace kv {

// The record the print windows are entered with: none, but not null.
FEN_Contexte* pstFEN_SansRecord();

// Enters or updates a window in the shared map with the client's data
// segment; FALSE when the map cannot grow.
std::int16_t bFEN_AjouteHandle(win::HWND hwnd, win::SEL segment, FEN_Contexte* record);
std::int16_t bFEN_RetireHandle(win::HWND hwnd);
// Makes the client data recorded for the window current and answers its
// record; null when the window is not in the map.
FEN_Contexte* pstFEN_RecordDeHandle(win::HWND hwnd);
// Runs the message loop once without waiting: every message waiting is
// translated and dispatched.
std::int16_t bRUN_BoucleMessages();
win::HINSTANCE hFEN_InstanceDLL();

}  // namespace kv
