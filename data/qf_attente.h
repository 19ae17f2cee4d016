// Data-access services that the runtime core calls, in the least form its
// callers need until data access is built (see docs/architecture.md,
// "Waiting for their issue").
#pragma once

#include <cstdint>

namespace kv {

void vQF_InitGlue();
std::int16_t nQF_Termine();
// Shares a caller's buffer as the record buffer of a data file (the eleven
// words of WSIPPARTAGE); 0 when shared.
std::int16_t nQF_PartageBuffer(const std::uint16_t words[11]);
void vSQL_FinSurFaute();

}  // namespace kv
