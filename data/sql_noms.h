// Names of the SQL statements (family 4 of the built-ins), as the SQL
// functions keep them: two texts per statement, French then English, in
// index order.
#pragma once

#include <cstdint>

namespace kv {

constexpr std::int16_t SQL_NB_FONCTIONS = 66;

// Text i (1..132): the French name of statement k at 2k - 1, its English
// name at 2k; null outside.
const char* pszSQL_NomFonction(std::int16_t i);

}  // namespace kv
