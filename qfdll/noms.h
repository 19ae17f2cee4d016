// The library-name table (module kvnames) as the engine uses it: the
// client's table of names and versions is kept there, per instance. Weak,
// so that the engine still links while the table is not built; the runtime
// is then named by the engine's own default.
#pragma once

#include <cstdint>

namespace kv {

struct INS_TableVersions;

[[gnu::weak]] void vINS_FixeTableVersions(INS_TableVersions* table);
[[gnu::weak]] const char* pszINS_NomDll(std::int16_t index);
[[gnu::weak]] const char* pszINS_FixeVersionDll(std::int16_t index, const char* text);

}  // namespace kv
