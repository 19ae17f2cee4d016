// Data-access services that the runtime core calls, in the least form its
// callers need until data access is built (see docs/architecture.md,
// "Waiting for their issue").
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

void vQF_InitGlue();
std::int16_t nQF_Termine();
// Shares a caller's buffer as the record buffer of a data file (the eleven
// words of WSIPPARTAGE); 0 when shared.
std::int16_t nQF_PartageBuffer(const std::uint16_t words[11]);
void vSQL_FinSurFaute();
// The entry of the database statements (family 2): 0 when done, else the
// kind of failure the interpreter reports with the statement's French name
// (3: no analysis is open, status 32).
std::int16_t nQF_AppelFonction(std::int16_t count, win::FARPTR* values, std::uint8_t* types,
                               std::uint16_t* sizes, char* flags, std::uint8_t index, std::uint16_t* status);

}  // namespace kv
