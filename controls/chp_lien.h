// Controls linked to data items or variables: the client's link mode (1 at
// client start; 2 keeps string items untouched by the "O"/"N" conversion of
// check boxes). The links themselves come with the bound controls.
#pragma once

#include <cstdint>

namespace kv {

void vCHP_FixeModeLiaison(std::int16_t mode);
std::int16_t nCHP_ModeLiaison();

}  // namespace kv
