// Printing and DDE services that the runtime core calls, in the least form
// its callers need until that subsystem is built (see docs/architecture.md,
// "Waiting for their issue").
#pragma once

#include <cstdint>

namespace kv {

std::int16_t bIMP_Init();
std::int16_t nIMP_Fin();
std::int16_t bDDE_Init();
std::int16_t nDDE_Fin();

}  // namespace kv
