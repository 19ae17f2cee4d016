// The debugger's window form: a top-level window with the stopped
// element's source and its current line marked, the call stack, a list of
// watched variables, and buttons and keys for each way to go on.
#pragma once

#include "echange.h"

namespace kvdbg {

// Runs the window until the program ends or the person leaves; the
// process's exit status (1 when the runtime vanished).
int Fenetre(Echange& x);

}  // namespace kvdbg
