// Error texts of the engine and its error log in KV.INI.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "win/format.h"

namespace kv::qf {

// Size of the text buffer that WSIPERR fills (the runtime's per-client
// error text), its NUL included.
constexpr std::uint16_t QF_TAILLE_TEXTE_ERREUR = 505;

// Text of a runtime message fetched through the runtime's KVRECUPDIRECT;
// empty when the runtime cannot be loaded or has no such entry.
std::string sQFF_TexteRuntime(std::uint16_t id);

// Composes the message of a public status into `out` (at most `size` bytes
// with the NUL); returns its length.
int nQFF_TexteErreur(std::uint16_t code, const char* file, const char* extra, char* out,
                     std::size_t size);

// Logs the first failure after a success into KV.INI [DURAREDAZ].
void vQFF_Trace(int trace, int line, const char* module, const char* detailFormat,
                std::initializer_list<win::FmtArg> args);
#define QFF_TRACE(n, ...) ::kv::qf::vQFF_Trace((n), __LINE__, __FILE__, __VA_ARGS__)

// A key as the log shows it: each byte in lower-case hexadecimal without
// leading zeros and a blank, at most 511 characters.
std::string sQFF_CleHexa(const std::uint8_t* key, std::size_t length);

// Clears the log when this instance wrote one.
void vQFF_EffaceJournal();
// Deletes the log section, whoever wrote it (library start).
void vQFF_EffaceSectionJournal();

}  // namespace kv::qf
