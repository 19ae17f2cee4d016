// Tasks that run at once: each client task a cooperative fiber.
//
// Several client programs of one process run their message loops side by
// side as Windows 3.1 ran its tasks: a task runs until it waits for a
// message (GetMessage, WaitMessage), finds none (PeekMessage without
// PM_NOYIELD) or yields (Yield); then the next task that has something to do
// runs. The process's first task runs on the main stack; a spawned task runs
// on a stack of its own. When every task waits, the process sleeps until the
// next timer or, with a display, its next input.
#pragma once

#include "win/types.h"

namespace win {

using TaskMain = void (*)(void* arg);

// Starts a client task (as TaskStart) whose program is `main(arg)`, to run
// the next time the current task lets others run; the caller stays the
// current task. When `main` returns, the task's windows are destroyed and
// the task ends. 0 when no fiber could be made.
HTASK TaskSpawn(const char* moduleName, DWORD dataBytes, TaskMain main, void* arg);

// What the process does when every task waits: wait up to `ms`
// milliseconds (-1: without end) for outside input, given through
// win::inject. Displays set it; without one, a wait with no timer ahead is
// a program that would hang, and ends the process (FatalAppExit).
using IdleWait = void (*)(long ms);
void SetIdleWait(IdleWait wait);

}  // namespace win
