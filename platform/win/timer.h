// Timers (USER): WM_TIMER messages or TIMERPROC callbacks.
//
// A timer is due `elapse` milliseconds after it was set or last fired. A due
// timer makes one WM_TIMER at a time when its task looks for messages and
// nothing else waits (it never piles up); several due timers come in the
// order they fell due. With a TIMERPROC, DispatchMessage calls it instead
// of the window procedure.
#pragma once

#include "win/types.h"

namespace win {

using TIMERPROC = void (*)(HWND, UINT msg, UINT idEvent, DWORD time);

// With a window: the timer `id` of that window (set again: restarted);
// answers `id`. Without: a new timer of the task, whose id it answers.
// 0 on failure.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

namespace w32 {
using TIMERPROC = void (*)(HWND, std::uint32_t msg, std::uintptr_t idEvent, DWORD time);
std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, std::uintptr_t id);
}  // namespace w32

}  // namespace win
