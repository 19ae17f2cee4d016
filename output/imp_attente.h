// DDE services that the runtime core calls, in the least form its callers
// need until DDE is built (see docs/architecture.md, "Waiting for their
// issue").
#pragma once

#include <cstdint>

namespace kv {

std::int16_t bDDE_Init();
std::int16_t nDDE_Fin();

}  // namespace kv
