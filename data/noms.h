// Name tables of the statements of data access: two texts per statement,
// French then English, in index order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

// Every statement has both names: a missing row would leave a null pair.
template <std::size_t N>
constexpr bool bNomsComplets(const char* const (&noms)[N]) {
  for (const char* n : noms)
    if (!n) return false;
  return true;
}

// Text i (1..N) of a table; null outside.
template <std::size_t N>
const char* pszNomDe(const char* const (&noms)[N], std::int16_t i) {
  return i >= 1 && static_cast<std::size_t>(i) <= N ? noms[i - 1] : nullptr;
}

}  // namespace kv
