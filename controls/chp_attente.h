// Control services that the runtime core calls, in the least form its
// callers need until the controls are built (see docs/architecture.md,
// "Waiting for their issue").
#pragma once

#include <cstdint>

namespace kv {

void vCHP_CreeMenuEdition();
std::int16_t nCHP_DetruitMenuEdition();
void vCHP_FixeModeLiaison(std::int16_t mode);

}  // namespace kv
