// The demonstration's interpreter step (needs a registered client).
#pragma once

#include <string>

// The assembler text of the demonstration's procedures, placed in its
// project by the fixture toolkit.
std::string DemoSarboSource();
// Runs FIBO, found by name in the open project, as a function; false
// (after saying why) when it cannot run or answers wrong.
bool DemoSarbo();
