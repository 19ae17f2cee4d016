// Host commands while their parser is being built.
#pragma once

#include <cstdint>

namespace kv {

void vCMD_InitMotsCles();
std::int16_t nCMD_ExecuteCommande();

}  // namespace kv
