// Window menus: the client's list of window menus, one bar record per bar
// or pop-up, option records built from a window description's MENU space.
//
// The least form: the client's list is kept and cleared at client start;
// menus themselves are built when their loading lands (docs/architecture.md,
// "Waiting for their issue").
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

// Clears the client's menu list (client start).
void vMNU_Init();
// Destroys a window's menu records; TRUE when it had none left.
std::int16_t bMNU_DetruitMenu(win::HWND window);

}  // namespace kv
