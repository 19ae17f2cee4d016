// Interpreter services that the runtime core calls, in the least form its
// callers need until they are built (see docs/architecture.md, "Waiting for
// their issue").
#pragma once

#include <cstdint>

namespace kv {

// The debugger link: never connected.
std::int16_t bDBG_InitLien();
void vDBG_Quitte();

}  // namespace kv
