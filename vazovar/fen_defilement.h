// Scrollable windows and scroll-bar fields: a window whose description asks
// for scroll bars scrolls its objects itself; scroll-bar fields move their
// position.
//
// The least form: the client's guard flag (docs/architecture.md, "Waiting
// for their issue").
#pragma once

#include <cstdint>

namespace kv {

// Clears the guard flag set while scroll bars are adjusted (client start).
void vFEN_InitDefilement();

}  // namespace kv
