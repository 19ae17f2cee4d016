// Names of the database statements (family 2 of the built-ins), as the
// data-access glue keeps them: two texts per statement, French then
// English, in index order.
#pragma once

#include <cstdint>

namespace kv {

constexpr std::int16_t QF_NB_FONCTIONS = 111;

// Text i (1..222): the French name of statement k at 2k - 1, its English
// name at 2k; null outside.
const char* pszQF_NomFonction(std::int16_t i);

}  // namespace kv
