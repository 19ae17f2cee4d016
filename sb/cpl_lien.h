// The compiler link: the outside compiler library bound by the names of its
// entries, and the compilation of procedure sets at run time (Compile).
#pragma once

#include <cstdint>

namespace kv {

// Loads the library and binds its 15 entries; a missing entry frees it.
std::int16_t bCPL_Lie(const char* library);
// Binds, then makes a compiler instance; 0 (the library freed) when none.
std::uint32_t hCPL_Ouvre(const char* library);
// Deletes the instance and frees the library; 1 when none is loaded.
std::int16_t nCPL_Ferme(std::uint32_t instance);
void vCPL_Delie();

// Compiles `source` as the procedure set `name` with the client's instance
// (opened on first use) and registers it: the empty text on success, the
// compiler's message, or "ERR". `out` holds at least 1,001 bytes.
void vCPL_Compile(const char* name, const char* source, char* out);
// Library stop: closes the client's instance and frees the library.
void vCPL_Arrete();

}  // namespace kv
